// Handing a full measurement buffer (3601 records) to the writer and writing it to the file.
// BM_HandOffMainThread times the main thread's share (StartSaveLog with its folder check, copy,
// thread start and log line; goal under 1 ms); BM_HandOffAndWrite the whole road until the writer
// is done (goal under 20 ms). Each iteration starts a new file in a private folder.
#include "benchmain.h"

#include "app/commonvars.h"
#include "link/vcomm.h"
#include "record/jxsavethu.h"
#include "support/recorderprobe.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cstring>

namespace {

QTemporaryDir *Docs = nullptr;

void FillBuffer()
{
    for (int i = 0; i < MeasBufSize; ++i) {
        TMeasRecord &r = Rec().MeasBuf[size_t(i)];
        r.time = 45366.5 + i / 86400.0;
        r.volt = 12.345 + i * 0.001;
        r.curr = 1.234;
        r.status = 0x41;
        r.dmm = 0.012345;
        std::strcpy(r.unit, "mV");
    }
    Rec().MeasIdx = MeasBufSize - 1;
}

void WaitForWriter()
{
    while (Rec().Batch.SaveBusy)
        QThread::yieldCurrentThread();
}

void NewFile()
{
    QDir(Docs->path() + "/Measured").removeRecursively();
    QApplication::processEvents(); // the log lines and the finished writers' deletion
}

void BM_HandOffMainThread(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        NewFile();
        FillBuffer();
        state.ResumeTiming();
        benchmark::DoNotOptimize(Recorder().StartSaveLog());
        state.PauseTiming();
        WaitForWriter();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HandOffMainThread)->Unit(benchmark::kMicrosecond);

void BM_HandOffAndWrite(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        NewFile();
        FillBuffer();
        state.ResumeTiming();
        Recorder().StartSaveLog();
        WaitForWriter();
    }
}
BENCHMARK(BM_HandOffAndWrite)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    BenchApplication app(argc, argv);
    QTemporaryDir docs;
    Docs = &docs;
    DocsDir = docs.path() + "/";
    AppStartTime = 45366.25;
    SaveMeasEvery = 0;
    DmmPresent = true;
    MainCaption = QStringLiteral("JUX Controller");
    IdnText = QStringLiteral("OWON,SPM3103,1,FV:V5.2.0");
    Tpsucomf comm; // the hand-off's log line goes to its traffic log
    psucomf = &comm;
    RunBenchmarks(argc, argv);
    psucomf = nullptr;
    return 0;
}
