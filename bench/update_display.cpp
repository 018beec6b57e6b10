// One display update of the main window, shown offscreen: the full update (readout texts
// rewritten) and the quick one, each with the statistics page shown, and the full one again
// with the repaint that follows it. Readings alternate so that texts and bars really change.
#include "benchmain.h"

#include "app/commonvars.h"
#include "panel/displaystate.h"
#include "panel/jxfront.h"
#include "support/windowaccess.h"
#include "ui_jxfront.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

TJUXfrontF *Window = nullptr;

void NextReading(std::int64_t k)
{
    const double v = 5.0 + 0.001 * static_cast<double>(k % 1000);
    const double i = 0.5 + 0.0005 * static_cast<double>(k % 997);
    PsuVolt = v;
    PsuCurr = i;
    PsuCurrFilt = i;
    PsuStatusWord = (k % 50 == 0) ? 0x41 : 0x40;
    DmmValue = 1.0 + 0.01 * static_cast<double>(k % 100);
}

void RunUpdates(benchmark::State &state, bool full, bool paint)
{
    std::int64_t k = 0;
    for (auto _ : state) {
        NextReading(++k);
        Window->UpdateDisplay(full, 85);
        if (paint)
            QApplication::processEvents();
    }
    QApplication::processEvents();
}

void BM_UpdateDisplayFull(benchmark::State &state)
{
    RunUpdates(state, true, false);
}
BENCHMARK(BM_UpdateDisplayFull)->Unit(benchmark::kMicrosecond);

void BM_UpdateDisplayQuick(benchmark::State &state)
{
    RunUpdates(state, false, false);
}
BENCHMARK(BM_UpdateDisplayQuick)->Unit(benchmark::kMicrosecond);

void BM_UpdateDisplayFullWithRepaint(benchmark::State &state)
{
    RunUpdates(state, true, true);
}
BENCHMARK(BM_UpdateDisplayFullWithRepaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    BenchApplication app(argc, argv);
    MaxVolt = 30;
    MaxAmp = 5;
    MaxPower = 150;
    DmmPresent = true;
    DmmRange = 20;
    DmmUnit = QStringLiteral("V");
    SaveMeasEvery = 1;
    TJUXfrontF window;
    Window = &window;
    window.show();
    FrontForm(window)->tabInfo->setCurrentWidget(FrontForm(window)->Tabstatistic);
    QApplication::processEvents();
    RunBenchmarks(argc, argv);
    return 0;
}
