// The measurement sampling: one record every SaveMeasEvery seconds while connected, and the timed
// and full-buffer hand-offs to the writer.
#include "record/jxmeasrec.h"

#include "app/commonvars.h"
#include "app/msgwu.h"
#include "app/programrun.h"
#include "link/dmmdecode.h"
#include "platform/datetime.h"
#include "platform/messagebox.h"
#include "record/readingqueue.h"
#include "record/recorder.h"

#include <QMessageBox>
#include <QPointer>
#include <climits>
#include <cstring>

namespace {

// While readings are not stored, a freed disk ends the loss within this time.
constexpr std::int64_t RetryWhileFullMs = 3000;
constexpr int UnitBytes = 4;

// The box that told that readings are not stored, while it is open: one at a time.
QPointer<QMessageBox> NotStoredBox;

void TellReadingsAreNotStored(int total, const QString &file)
{
    if (NotStoredBox || EndIsUnattended())
        return;
    NotStoredBox = ShowModelessWarningBoxAndGoOn(
        MainCaption.get(),
        QStringLiteral(
            "%1 measurement records not stored: the buffer is full, and its records have "
            "not reached the file:\n%2\nUntil they do, readings are not stored; the "
            "status bar counts them.")
            .arg(total)
            .arg(file));
}

void StoreRecord(TMeasRecord &rec, const TLinkReading &r, double days)
{
    rec.volt = r.volt;
    rec.curr = r.curr;
    rec.dmm = r.dmm;
    rec.status = r.status;
    static_assert(sizeof rec.unit == sizeof r.unit);
    std::memcpy(rec.unit, r.unit, sizeof rec.unit);
    rec.time = days;
}

constexpr double MsPerDay = 86400000.0;

} // namespace

// Tries one hand-off and returns its result for the status bar; the next timed attempt comes five
// minutes later whatever this one gave, the next one of a full buffer a few seconds later.
QString TRecorder::FlushMeasurements()
{
    m.NextFlushTick = GetTickMs() + FlushEveryMs;
    m.NextRetryTick = GetTickMs() + RetryWhileFullMs;
    return HandOffStatusText(StartSaveLog());
}

// The reading found the buffer full, and the hand-off did not empty it. The status bar gives the
// run's count when such readings begin and with each new attempt, not at every reading (which
// would wipe every other message off it).
QString TRecorder::NotStored(const QString &shown)
{
    const QString file = CurrentMeasSource().fileName;
    CountNotStored(1, file);
    const bool begins = !m.DroppingReadings;
    m.DroppingReadings = true;
    if (begins)
        TellReadingsAreNotStored(m.NotStoredTotal, file);
    if (!begins && shown.isEmpty())
        return {};
    return (shown.isEmpty() ? QStringLiteral(" Measurement buffer full") : shown)
           + QStringLiteral(", %1 records not stored").arg(m.NotStoredTotal);
}

QString TRecorder::TakeMeasurementRecord(double Volt, double Amp, double DmmValue,
                                         std::uint32_t Flag, const QString &DmmUnit,
                                         std::uint64_t ReadingNo)
{
    TLinkReading r;
    r.number = ReadingNo;
    r.tick = GetTickMs();
    r.volt = Volt;
    r.curr = Amp;
    r.dmm = DmmValue;
    r.status = Flag;
    Utf8PrefixInto(DmmUnit, r.unit, UnitBytes);
    return TakeMeasurementRecord(r, NowDays());
}

TTakenReadings TRecorder::TakeLinkReadings()
{
    TTakenReadings taken;
    TReadingQueue &queue = LinkReadings();
    // The clocks are read once a reading has come: most calls find none.
    std::int64_t nowTick = 0;
    double nowDays = 0;
    for (TLinkReading r; queue.Take(r);) {
        if (taken.count++ == 0) {
            nowTick = GetTickMs();
            nowDays = NowDays();
        }
        if (SaveMeasEvery < 0)
            continue;
        const QString shown = TakeMeasurementRecord(r, nowDays - (nowTick - r.tick) / MsPerDay);
        if (!shown.isEmpty())
            taken.shown = shown;
    }
    if (const std::uint64_t lost = queue.TakeLost(); lost > 0 && SaveMeasEvery >= 0) {
        CountNotStored(int(std::min<std::uint64_t>(lost, INT_MAX)), CurrentMeasSource().fileName);
        taken.shown = QStringLiteral(" Readings came faster than they were taken, %1 records not "
                                     "stored")
                          .arg(m.NotStoredTotal);
    }
    return taken;
}

QString TRecorder::TakeMeasurementRecord(const TLinkReading &reading, double days)
{
    // A reading is one record, however it reaches this step.
    if (reading.number == m.LastReadingNo)
        return {};
    if (reading.tick < m.LastMeasTick + std::int64_t(SaveMeasEvery) * 1000)
        return {};
    m.LastMeasTick = reading.tick;
    m.LastReadingNo = reading.number;
    QString shown;
    // A full buffer that could not be handed off is tried again within seconds (or at the timed
    // attempt), not at every reading: a writer that ends with everything written hands it off at
    // once itself. Meanwhile a new reading is not kept, but counted, and the 3601 older records
    // wait whole.
    if (m.MeasIdx >= MeasBufSize - 1
        && (GetTickMs() > m.NextFlushTick || GetTickMs() > m.NextRetryTick))
        shown = FlushMeasurements();
    if (m.MeasIdx >= MeasBufSize - 1)
        return NotStored(shown);
    m.DroppingReadings = false;
    ++m.MeasIdx;
    StoreRecord(m.MeasBuf[size_t(m.MeasIdx)], reading, days);
    if (GetTickMs() > m.NextFlushTick || m.MeasIdx == MeasBufSize - 1)
        shown = FlushMeasurements();
    return shown;
}
