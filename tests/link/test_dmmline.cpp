// The multimeter's line of a poll's reply on an in-memory port, on a clock the test moves: a line
// that comes late is waited for, within a bound; one that comes later still is never taken for
// the next poll's reply; a reading without it leaves the meter as it was; and a supply that no
// longer sends it costs the long wait only a few times.
#include "linkthread.h"

#include <QMutexLocker>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString SpmIdn = QStringLiteral("OWON,SPM3103,123,FV:1");

// Poll n of a multimeter model answers n volts on the supply and n millivolts on the meter, so a
// test sees which poll's lines went into a reading.
struct CountingSpm {
    std::shared_ptr<std::atomic<int>> polls = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<bool>> meterSends = std::make_shared<std::atomic<bool>>(true);

    FakeWire::Responder Responder() const
    {
        const FakeWire::Responder supply = Supply(SpmIdn);
        return [supply, polls = polls, meterSends = meterSends](const QString &line) {
            if (line != "MEAS:ALL:INFO?;CONF:ALL?")
                return supply(line);
            const int n = ++*polls;
            QStringList lines = {QString::asprintf("%d.000,0.100,0.100,OFF,OFF,OFF,1", n)};
            if (*meterSends)
                lines << QString::asprintf("VOLT:DC,+%d.000mV,MANUAL,200mV", n);
            return lines;
        };
    }
};

class DmmLine : public LinkThread
{
protected:
    void SetUp() override
    {
        LinkThread::SetUp();
        LinkHarness::UseTestClock();
    }
    // One poll; the time-out of each line read during it.
    QList<int> Poll()
    {
        const qsizetype reads = wire->recvTimeouts().size();
        if (!PollAfter(85))
            return {};
        return wire->recvTimeouts().mid(reads);
    }
    void ExpectReading(int supplyPoll, int meterPoll)
    {
        EXPECT_DOUBLE_EQ(PsuVolt.load(), supplyPoll);
        EXPECT_EQ(DmmFunction.load(), 0);
        EXPECT_EQ(DmmUnit.get().toStdString(), "V=");
        EXPECT_DOUBLE_EQ(DmmRange.load(), 0.2);
        EXPECT_DOUBLE_EQ(DmmValue.load(), meterPoll * 1e-3);
        EXPECT_EQ(DmmRaw.get().toStdString(),
                  QString::asprintf("VOLT:DC,+%d.000mV,MANUAL,200mV,", meterPoll).toStdString());
    }
    void ExpectNothingLogged() const
    {
        EXPECT_EQ(link->comm.countLog("Error"), 0) << Log().join('\n').toStdString();
        EXPECT_EQ(link->comm.countLog("error"), 0) << Log().join('\n').toStdString();
    }

    CountingSpm spm;
};

// A meter line that comes 100 ms after the supply's (past the old fixed 20 ms settle) still joins
// the reading it belongs to.
TEST_F(DmmLine, LineLaterThanTheSettleIsWaitedFor)
{
    wire->delayReplies("VOLT:DC", 100);
    Connect(spm.Responder());
    ASSERT_TRUE(link->WaitMain(MainNotify::DeviceInfo));
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const QList<int> reads = Poll();
        ASSERT_EQ(reads.size(), 2);
        EXPECT_GE(reads[1], 100); // the wait for the meter's line
        ExpectReading(n, n);
    }
    ExpectNothingLogged();
}

// A meter line later than the wait: the reading goes without it and leaves the meter as the last
// line left it; the line comes ahead of the next poll's reply and is not taken for that reply,
// but as the newest the meter has sent when that poll's own line is late too.
TEST_F(DmmLine, LinePastTheWaitIsNeverTakenForTheNextReply)
{
    Connect(spm.Responder());
    ASSERT_TRUE(link->WaitMain(MainNotify::DeviceInfo));
    ASSERT_EQ(Poll().size(), 2);
    ExpectReading(1, 1);

    wire->delayReplies("VOLT:DC", 1000000);
    ASSERT_FALSE(Poll().isEmpty());
    ExpectReading(2, 1);
    for (int n = 3; n <= 6; ++n) {
        SCOPED_TRACE(n);
        ASSERT_FALSE(Poll().isEmpty());
        ExpectReading(n, n - 1);
    }
    ExpectNothingLogged();
    EXPECT_EQ(link->main.count(MainNotify::QuickUpdate), 6);
}

// A supply that stops sending the meter's line: the poll waits for it the long while only a few
// times, then only the short settle, and the meter keeps its last reading meanwhile. A line that
// comes within the settle brings the long wait back.
TEST_F(DmmLine, SupplyThatStopsSendingTheLineSlowsThePollOnlyAFewTimes)
{
    Connect(spm.Responder());
    ASSERT_TRUE(link->WaitMain(MainNotify::DeviceInfo));
    ASSERT_EQ(Poll().size(), 2);
    ExpectReading(1, 1);

    *spm.meterSends = false;
    QList<int> meterWaits;
    for (int n = 2; n <= 7; ++n) {
        SCOPED_TRACE(n);
        const QList<int> reads = Poll();
        ASSERT_EQ(reads.size(), 2);
        meterWaits << reads[1];
        EXPECT_DOUBLE_EQ(PsuVolt.load(), n);
        EXPECT_DOUBLE_EQ(DmmValue.load(), 1e-3);
        EXPECT_EQ(DmmFunction.load(), 0);
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(meterWaits[i], 20) << "poll " << i + 2;
    EXPECT_EQ(meterWaits.mid(3), QList<int>({20, 20, 20}));

    *spm.meterSends = true;
    QList<int> reads = Poll();
    ASSERT_EQ(reads.size(), 2);
    EXPECT_EQ(reads[1], 20);
    ExpectReading(8, 8);
    reads = Poll();
    ASSERT_EQ(reads.size(), 2);
    EXPECT_GT(reads[1], 20);
    ExpectReading(9, 9);
    ExpectNothingLogged();
}

} // namespace
