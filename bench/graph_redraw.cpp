// One redraw of the graph with a full history (8193 samples, all five traces, the cursor and
// its readout), at the layout's width of 426 pixels and at 1600; goal: under 2 ms each, since
// the main thread redraws after every new sample. The "WithRepaint" runs add the image's own
// repaint that follows a redraw.
#include "benchmain.h"

#include "app/commonvars.h"
#include "link/graphhist.h"
#include "record/jxgraf.h"
#include "ui_jxgraf.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

TNgrafF *Graph = nullptr;

void FillHistory()
{
    ClearGraphHistory();
    for (int k = 0; k < GraphBufSize; ++k) {
        TGraphSample s;
        s.time = 45366.5 + k * 0.085 / 86400;
        s.volt = 5 + std::sin(k * 0.01);
        s.curr = 0.5 + 0.2 * std::sin(k * 0.013);
        s.power = s.volt * s.curr;
        s.res = s.volt / s.curr;
        s.dmm = 1.2 + 0.1 * std::cos(k * 0.02);
        PushGraphSample(s);
    }
}

void RunRedraws(benchmark::State &state, bool repaint)
{
    Graph->resize(int(state.range(0)), 368);
    QApplication::processEvents();
    CursorX = int(state.range(0)) / 2;
    for (auto _ : state) {
        Graph->Redraw();
        if (repaint)
            Graph->ui->GrafIM->repaint();
    }
    state.counters["width"] = double(Graph->ui->GrafIM->width());
    QApplication::processEvents();
}

void BM_GraphRedraw(benchmark::State &state)
{
    RunRedraws(state, false);
}
BENCHMARK(BM_GraphRedraw)->Arg(426)->Arg(1600)->Unit(benchmark::kMicrosecond);

void BM_GraphRedrawWithRepaint(benchmark::State &state)
{
    RunRedraws(state, true);
}
BENCHMARK(BM_GraphRedrawWithRepaint)->Arg(426)->Arg(1600)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    BenchApplication app(argc, argv);
    DmmPresent = true;
    DmmUnit = QStringLiteral("V");
    FillHistory();
    TNgrafF graph;
    Graph = &graph;
    graph.show();
    QApplication::processEvents();
    RunBenchmarks(argc, argv);
    return 0;
}
