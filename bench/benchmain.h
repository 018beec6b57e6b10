#pragma once
// What every benchmark with windows does before and after its own set-up in main:
//
//   BenchApplication app(argc, argv);   // private folders, offscreen, "." in numbers
//   ... windows and shared state the benchmarks use ...
//   RunBenchmarks(argc, argv);
#include "support/privatefolders.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <clocale>

// The QApplication of a benchmark: with private HOME and XDG folders (no real configuration or
// documents, no greeting to a copy the user runs), offscreen unless a platform is asked for.
class BenchApplication
{
public:
    BenchApplication(int &argc, char **argv) : app_(ChoosePlatform(argc), argv)
    {
        // Qt adopts the user's locale for the C library; numbers always use "." here.
        std::setlocale(LC_NUMERIC, "C");
        // Nobody answers a box offscreen: one that opens anyway answers itself (and says so on
        // stderr) rather than holding the benchmark for good.
        if (qEnvironmentVariableIsEmpty("JUX_TEST_DIALOG_ANSWER"))
            qputenv("JUX_TEST_DIALOG_ANSWER", "yes");
    }

private:
    // Runs before the application is made, which reads the platform; passes argc through.
    static int &ChoosePlatform(int &argc)
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return argc;
    }

    PrivateUserFolders folders_; // made before the application reads the environment
    QApplication app_;
};

// Runs the benchmarks the command line selects (all of them by default).
inline void RunBenchmarks(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
