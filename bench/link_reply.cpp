// One measurement reply of a multimeter model, as the communication thread handles it per poll:
// the joined lines normalised, the supply's fields and status word, the multimeter decoding, and
// the published unit text. Three typical multimeter parts are cycled.
#include "link/dmmdecode.h"
#include "link/measreply.h"

#include <QString>
#include <array>
#include <benchmark/benchmark.h>

namespace {

const std::array<QString, 3> Raw = {
    QStringLiteral("4.987,0.514,2.560,OFF,OFF,OFF,1,VOLT:DC,+0.0006V,AUTO,2V"),
    QStringLiteral("4.987,0.514,2.560,OFF,OFF,OFF,1,CURR:AC,+12.345mA,MANUAL,200mA"),
    QStringLiteral("12.002,1.250,15.003,OFF,ON,OFF,2,RES,+1.500MOhm,AUTO,2M Ohm"),
};

void BM_SpmReplyParseAndDecode(benchmark::State &state)
{
    TDmmState dmm;
    TDmmSettings set;
    TElecState elec;
    double peak = 0;
    std::size_t k = 0;
    for (auto _ : state) {
        const QString reply = NormaliseReply(Raw[k++ % Raw.size()]);
        const QString work = MeasWorkText(reply);
        const TMeasFields f = ParseMeasFields(work);
        if (IsValidReading(f.volt, f.curr))
            ApplyElectrical(elec, f.volt, f.curr, 85, false, 0.97, 0.03, peak);
        const QStringList logs = DecodeDmm(dmm, f.rest, reply, set);
        const QString unit = Utf8Prefix(dmm.unit, 4);
        benchmark::DoNotOptimize(f.status);
        benchmark::DoNotOptimize(logs.size());
        benchmark::DoNotOptimize(unit.size());
    }
    benchmark::DoNotOptimize(dmm.value);
}
BENCHMARK(BM_SpmReplyParseAndDecode);

} // namespace

BENCHMARK_MAIN();
