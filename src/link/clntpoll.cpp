// The measurement poll of the communication thread and the hand-over of its reading.
#include "app/commonvars.h"
#include "app/msgwu.h"
#include "link/clnttcpth.h"
#include "link/graphhist.h"
#include "link/linkvars.h"
#include "link/readingsink.h"
#include "platform/mainthread.h"

#include <QMutexLocker>
#include <algorithm>

TThreadReading ThrReading;

namespace {

constexpr int FullUpdateGapMs = 190;
// The poll's questions, as they go on the wire: fixed bytes, nothing to build or convert.
constexpr char PollQuery[] = "MEAS:ALL:INFO?\n";
constexpr char PollQueryWithMeter[] = "MEAS:ALL:INFO?;CONF:ALL?\n";
constexpr int PublishedUnitBytes = 4;
// Multimeter values at or below this are markers, never drawn.
constexpr double DmmGraphFloor = -1000;

TDmmSettings CurrentDmmSettings()
{
    TDmmSettings set;
    set.zero = ThrReading.dmmZero;
    set.ntcMode = NtcMode != 0;
    set.ntcA = NtcA;
    set.ntcB = NtcB;
    set.ntcC = NtcC;
    set.mul = DmmMathMul;
    set.add = DmmMathAdd;
    set.mathOn = DmmMathOn;
    set.mathUnit = DmmMathUnit.get();
    return set;
}

// The reading just published goes to the recording as it stands, whether or not the main thread
// ever shows it.
void HandOverThisReading()
{
    const TThreadReading &r = ThrReading;
    TLinkReading out;
    out.number = PsuReadingNo.load(std::memory_order_relaxed);
    out.tick = GetTickMs();
    out.volt = r.volt;
    out.curr = r.elec.shownCurr;
    out.dmm = r.dmm.value;
    out.status = static_cast<std::uint32_t>(r.status);
    Utf8PrefixInto(r.dmm.unit, out.unit, PublishedUnitBytes);
    HandOverReading(out);
}

} // namespace

void TClntTcpTh::Measure(std::int64_t pollStart)
{
    const std::int64_t elapsed = pollStart - LastPollMs;
    if (elapsed <= MeasPeriodMs) {
        WaitForNextDue(pollStart);
        return;
    }
    m_measureOwed = false;
    SendBytes(DmmPresent ? QByteArrayView(PollQueryWithMeter, sizeof PollQueryWithMeter - 1)
                         : QByteArrayView(PollQuery, sizeof PollQuery - 1));
    const bool plain = RecvPollReply(m_pollReply);
    const QString &reply = m_pollReply;
    if (reply.isEmpty())
        return; // nothing moves: the next pass polls again

    MeasWorkText(reply, m_pollWork, plain);
    const TMeasFields f = ParseMeasFields(m_pollWork);
    TThreadReading &r = ThrReading;
    r.volt = f.volt;
    r.curr = f.curr;
    r.powerReply = f.power;
    r.mode = f.mode;
    r.status = f.status;
    if (ReadingLog) {
        PendingLine =
            QString::number(LastErr) + QLatin1Char('\t') + reply + QLatin1Char(' ')
            + QString::asprintf("%.2f %.2f %.2f %d", r.volt, r.curr, r.powerReply, r.status);
    }
    const bool valid = IsValidReading(r.volt, r.curr) && TakeElectrical(elapsed);
    if (!valid) {
        LogWithErr(QStringLiteral("Reading Error: [") + reply + QLatin1Char(']'));
        if (r.volt == InvalidReading)
            PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::RepairDecimalSeparator, 0);
        RecvReply(); // takes a stray line off the wire
    }
    // The reading's notifications wake the main thread once, not once each.
    TMainThreadBatch batch;
    if (valid)
        MeasureValid(pollStart, f.rest, reply);
    CopyToGui();
    // A reading the display passes over (invalid) is never recorded either.
    if (valid)
        HandOverThisReading();
    Notify(pollStart, elapsed);
    LastPollMs = pollStart;
}

// A pass without a poll sleeps until the poll or the next program second is due, whichever
// comes first: then, and not later, the next pass polls or counts the second. Whatever else
// the loop reacts to (a command, a request of the main thread, the request to end) wakes it
// at once, so nothing waits longer than with a pass every IdleSleepMs, and an idle connection
// costs a wake-up per poll instead of one every few milliseconds.
// While no program runs, a second counts nothing and only moves the next one on; the poll's pass
// moves it just the same when it comes before the second after, so the thread does not wake
// for it then.
void TClntTcpTh::WaitForNextDue(std::int64_t now)
{
    const std::int64_t pollDue = LastPollMs + MeasPeriodMs + 1; // more than the period
    const bool secondCounts = ThrReading.programRunning || pollDue >= NextSecondMs + 1000;
    const std::int64_t until = secondCounts ? std::min(pollDue, NextSecondMs) : pollDue;
    if (until <= now)
        return;
    if (LinkWait)
        LinkWait(m_passWakes, now, until);
    else
        WaitForLinkWake(m_passWakes, until - now);
}

// Integration, current filter, power peak and resistance; false (nothing taken in) when the
// reading's values or what follows from them are not finite.
bool TClntTcpTh::TakeElectrical(std::int64_t elapsed)
{
    TThreadReading &r = ThrReading;
    double peak = PowerPeak;
    if (!ApplyElectrical(r.elec, r.volt, r.curr, elapsed, UseFiltCurr, CurrFiltA, CurrFiltB, peak))
        return false;
    PowerPeak = peak;
    return true;
}

void TClntTcpTh::MeasureValid(std::int64_t pollStart, QStringView rest, const QString &reply)
{
    TThreadReading &r = ThrReading;
    if (DmmPresent) {
        const QStringList logs = DecodeDmm(r.dmm, rest, reply, CurrentDmmSettings());
        for (const QString &line : logs)
            LogWithErr(line);
    }
    if (!GraphPaused && pollStart - LastGraphMs >= GraphAddMs)
        AddGraphSample(pollStart);
}

void TClntTcpTh::AddGraphSample(std::int64_t pollStart)
{
    TThreadReading &r = ThrReading;
    TGraphSample g;
    g.volt = r.volt;
    g.curr = r.elec.shownCurr;
    g.power = r.elec.power;
    g.res = r.elec.resist;
    if (r.dmm.value > DmmGraphFloor) {
        g.dmm = DmmUseFilt ? r.dmm.filt : r.dmm.value;
        r.dmmLastValid = g.dmm;
    } else {
        g.dmm = r.dmmLastValid;
    }
    g.time = m_dayClock.NowDays();
    PushGraphSample(g);
    if (!GraphDrawing)
        PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::GraphUpdate, 0);
    LastGraphMs = pollStart;
}

void TClntTcpTh::Notify(std::int64_t pollStart, std::int64_t elapsed)
{
    if (!DisplayBusy)
        PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::QuickUpdate, LParam(elapsed));
    if (pollStart > NextFullUpdateMs) {
        if (elapsed > 1)
            PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::FullUpdate, LParam(elapsed));
        NextFullUpdateMs = pollStart + FullUpdateGapMs;
    }
}

void TClntTcpTh::CopyToGui()
{
    TThreadReading &r = ThrReading;
    QMutexLocker lock(&CommLock);
    TakeMainRequests();
    ProgramSeconds = r.seconds;
    r.programRunning = ProgramRunning;
    r.dmmZero = DmmZero;

    PsuVolt = r.volt;
    PsuCurr = r.curr;
    PsuCurrFilt = r.elec.currFilt;

    DmmFilt = r.dmm.filt;
    DmmFunction = r.dmm.function;
    // Only this thread writes them, and each write takes a lock of its own: a supply without a
    // multimeter never changes them.
    if (!m_dmmTextsPublished || r.dmm.unit != m_publishedUnitOf) {
        DmmUnit = Utf8Prefix(r.dmm.unit, PublishedUnitBytes);
        m_publishedUnitOf = r.dmm.unit;
    }
    if (!m_dmmTextsPublished || r.dmm.raw != m_publishedRaw) {
        DmmRaw = r.dmm.raw;
        m_publishedRaw = r.dmm.raw;
    }
    m_dmmTextsPublished = true;
    DmmValue = r.dmm.value;
    DmmRange = r.dmm.range;
    DmmAuto = r.dmm.autoRange;

    EnergyWh = r.elec.energy;
    ChargeAh = r.elec.charge;
    PsuStatusWord = static_cast<std::uint32_t>(r.status);
    PsuReadingNo.fetch_add(1);
}
