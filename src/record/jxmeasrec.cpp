// The measurement sampling: one record every SaveMeasEvery seconds while connected, and the timed
// and full-buffer hand-offs to the writer.
#include "record/jxmeasrec.h"

#include "app/commonvars.h"
#include "app/msgwu.h"
#include "link/dmmdecode.h"
#include "platform/datetime.h"
#include "record/jxsavethu.h"

#include <cstring>

std::int64_t LastMeasTick = 0;

namespace {

constexpr std::int64_t FlushEveryMs = 300000;
constexpr int UnitBytes = 4;

// Tries one hand-off and returns its result for the status bar; the next timed attempt comes five
// minutes later whatever this one gave.
QString FlushMeasurements()
{
    NextFlushTick = GetTickMs() + FlushEveryMs;
    const int r = StartSaveLog();
    return QStringLiteral(" Writing data to measurement file ") + QString::number(r);
}

void StoreRecord(TMeasRecord &rec, double volt, double amp, double dmm, std::uint32_t flag,
                 const QString &unit)
{
    rec.volt = volt;
    rec.curr = amp;
    rec.dmm = dmm;
    rec.status = flag;
    const QByteArray bytes = Utf8Prefix(unit, UnitBytes).toUtf8();
    std::memset(rec.unit, 0, sizeof rec.unit);
    std::memcpy(rec.unit, bytes.constData(), size_t(std::min<qsizetype>(bytes.size(), UnitBytes)));
    rec.time = NowDays();
}

} // namespace

QString TakeMeasurementRecord(double Volt, double Amp, double DmmValue, std::uint32_t Flag,
                              const QString &DmmUnit)
{
    if (GetTickMs() < LastMeasTick + std::int64_t(SaveMeasEvery) * 1000)
        return {};
    LastMeasTick = GetTickMs();
    QString shown;
    // A full buffer that could not be handed off waits for the timed attempt (or for a writer
    // that has written everything), not for every reading; meanwhile a new record is not kept,
    // but counted, and the 3601 older ones wait whole.
    if (MeasIdx >= MeasBufSize - 1 && GetTickMs() > NextFlushTick)
        shown = FlushMeasurements();
    if (MeasIdx >= MeasBufSize - 1) {
        ++NotStoredRecords;
        return shown;
    }
    ++MeasIdx;
    StoreRecord(MeasBuf[size_t(MeasIdx)], Volt, Amp, DmmValue, Flag, DmmUnit);
    if (GetTickMs() > NextFlushTick || MeasIdx == MeasBufSize - 1)
        shown = FlushMeasurements();
    return shown;
}
