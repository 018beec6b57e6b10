// One graph sample added to a full history, as the communication thread adds one after a valid
// reading (after every poll at the usual graph interval). The history is a ring, so a sample
// costs the writing of one record whatever the history holds; goal: under 1 us, next to nothing
// beside the poll itself.
#include "app/commonvars.h"
#include "link/graphhist.h"

#include <benchmark/benchmark.h>

namespace {

void BM_PushGraphSampleFullHistory(benchmark::State &state)
{
    ClearGraphHistory();
    TGraphSample s;
    for (int k = 0; k < GraphBufSize; ++k)
        PushGraphSample(s);
    for (auto _ : state) {
        s.time += 1e-6;
        PushGraphSample(s);
    }
    ClearGraphHistory();
}
BENCHMARK(BM_PushGraphSampleFullHistory)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
