// One evaluation of a U/I curve program of 999 steps: the walk alone, the main window's whole
// evaluation (grid cells, marks, labels, the step's setpoints) with the curve page shown, and
// the same with the repaint that follows it. The program second moves on by one second per
// evaluation, so the current step changes as it does while a program of 1 s steps runs.
// Goal: far below one tick of the main timer (100 ms), which is also about the time between two
// evaluations while the supply is read.
#include "benchmain.h"

#include "app/commonvars.h"
#include "panel/curverules.h"
#include "panel/jxfront.h"
#include "support/windowaccess.h"
#include "ui_jxfront.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

TJUXfrontF *Window = nullptr;

void FillProgram()
{
    for (int i = 1; i <= MaxCurveSteps; ++i) {
        CurveTab[i].Duration = 1 + i % 3;
        CurveTab[i].Volt = 0.01 * i;
        CurveTab[i].Ampere = 0.001 * i;
    }
}

void BM_WalkCurve999(benchmark::State &state)
{
    FillProgram();
    TRunMarks marks{};
    int second = 0;
    for (auto _ : state) {
        const TCurveWalk w = WalkCurve(CurveTab, marks, MaxCurveSteps, second, true, false);
        benchmark::DoNotOptimize(w.current);
        second = (second + 1) % 1990;
    }
}
BENCHMARK(BM_WalkCurve999)->Unit(benchmark::kMicrosecond);

void RunEvaluations(benchmark::State &state, bool paint)
{
    FillProgram();
    ProgramRunning = true;
    int second = 0;
    for (auto _ : state) {
        ProgramSeconds = second;
        Window->EvaluateCurve();
        if (paint)
            QApplication::processEvents();
        second = (second + 1) % 1990;
    }
    ProgramRunning = false;
    QApplication::processEvents();
}

void BM_EvaluateCurve999(benchmark::State &state)
{
    RunEvaluations(state, false);
}
BENCHMARK(BM_EvaluateCurve999)->Unit(benchmark::kMicrosecond);

void BM_EvaluateCurve999WithRepaint(benchmark::State &state)
{
    RunEvaluations(state, true);
}
BENCHMARK(BM_EvaluateCurve999WithRepaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    BenchApplication app(argc, argv);
    TJUXfrontF window;
    Window = &window;
    window.show();
    FrontForm(window)->vacurvesg->setRowCount(MaxCurveSteps);
    FrontForm(window)->tabInfo->setCurrentWidget(FrontForm(window)->Tabcurve);
    FillProgram();
    window.EvaluateCurve(); // the cells exist before the first measured evaluation
    QApplication::processEvents();
    RunBenchmarks(argc, argv);
    return 0;
}
