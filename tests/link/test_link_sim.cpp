// The communication thread on the real serial port against the simulated supply over a
// pseudo-terminal: identification, the poll on the wire, faults of a real line.
#include "support/psusim.h"
#include "threadharness.h"

#include "app/commonvars.h"
#include "link/linkvars.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <time.h>

namespace {

double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Times of the received lines that equal text.
QList<qint64> TimesOf(const PsuSim &sim, const QString &text)
{
    QList<qint64> t;
    for (const PsuSim::LogLine &l : sim.Log()) {
        if (l.text == text)
            t << l.ms;
    }
    return t;
}

// The program starts a poll only after more than 80 ms (its own clock). The simulator stamps a
// line in whole milliseconds when it gets round to reading it, which adds up to a millisecond of
// rounding and a little scheduling jitter on a busy machine; on average the polls must still be
// at least 80 ms apart.
void ExpectPollSpacing(const QList<qint64> &polls)
{
    constexpr qint64 JitterMs = 5;
    for (int i = 1; i < polls.size(); ++i)
        EXPECT_GE(polls[i] - polls[i - 1], 80 - JitterMs) << "poll " << i;
    const double mean = double(polls.last() - polls.first()) / double(polls.size() - 1);
    EXPECT_GE(mean, 80.0);
}

class LinkSim : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RecvTimeoutMs = 1000;
        MeasPaused = false;
        ResetOnConnect = false;
        for (SharedText &s : InitStrs)
            s.set({});
        GraphPaused = false;
        link = std::make_unique<LinkHarness>();
    }
    void TearDown() override
    {
        EXPECT_TRUE(link->Stop());
        link.reset();
        RecvTimeoutMs = 1000;
    }
    QStringList Log() const { return link->comm.log; }
    // The setpoint line, as the communication window queues it; 5 V into the 10 ohm load.
    bool SwitchOn()
    {
        PutPendingCmd(tcSetpoints, "volt 5.000;curr 1.000;output 1");
        return PumpUntil([] { return PsuVolt > 4.9 && EnergyWh > 0; }, 3000);
    }

    std::unique_ptr<LinkHarness> link;
};

struct SupplyRow {
    const char *model;
    QString modelText;
    double volt, amp, power;
    bool dmm;
    QString poll;
};

TEST_F(LinkSim, IdentifiesPollsAndReturnsToLocal)
{
    const SupplyRow rows[] = {
        {"SPE3103", "SPE3103", 30, 10, 300, false, "MEAS:ALL:INFO?"},
        {"SPM3103", "SPM3103", 30, 10, 300, true, "MEAS:ALL:INFO?;CONF:ALL?"},
        {"XP9999", "XP9999 Unsupported", 10, 10, 100, false, "MEAS:ALL:INFO?"},
    };
    for (const SupplyRow &r : rows) {
        SCOPED_TRACE(r.model);
        PsuSim sim({"--model", r.model});
        ASSERT_TRUE(sim.Started()) << sim.Error().toStdString();
        link.reset();
        link = std::make_unique<LinkHarness>();
        link->Start(sim.Path(), 115200);
        ASSERT_TRUE(link->WaitLog("PSU Port: "));
        ASSERT_TRUE(SwitchOn());
        ASSERT_TRUE(sim.WaitForLineCount(5 + 12, 5000)); // a second of polls
        const QString port = sim.Path();
        const QStringList expected = {
            "Starting ... " + port + " at 115200",
            "Connected ...",
            "IDN: OWON," + QString(r.model) + ",24371986,FV:V5.2.0",
            "30.000",
            "10.000",
            "Limits: 30.00 V;  10.00 A",
            QString::asprintf("Max volt:%.2f Max_Amp:%.2f Max_Pow:%.2f", r.volt, r.amp, r.power),
            "Running ...",
            "PSU Port: " + port + " at 115200",
        };
        EXPECT_EQ(Log().mid(0, expected.size()).join('\n').toStdString(),
                  expected.join('\n').toStdString());
        EXPECT_EQ(ModelText.get(), r.modelText);
        EXPECT_EQ(DmmPresent.load(), r.dmm);
        EXPECT_EQ(MaxPower.load(), r.power);

        const QStringList lines = sim.Lines();
        EXPECT_EQ(lines.mid(0, 4).join('|'), "*IDN?|SYSTem:REMote|VOLT:LIM?|CURR:LIM?");
        EXPECT_EQ(lines.count("volt 5.000;curr 1.000;output 1"), 1);
        const QList<qint64> polls = TimesOf(sim, r.poll);
        ASSERT_GE(polls.size(), 10);
        ExpectPollSpacing(polls);
        EXPECT_EQ(polls.size(), int(lines.size()) - 5); // nothing else was sent
        EXPECT_NEAR(PsuCurr.load(), 0.5, 0.01);
        if (r.dmm)
            EXPECT_EQ(DmmUnit.get(), "V=");

        ASSERT_TRUE(link->Stop());
        ASSERT_TRUE(sim.WaitForLine("SYST:LOC", 3000));
        EXPECT_EQ(sim.Lines().last(), "SYST:LOC");
        EXPECT_EQ(Log().last(), "Ending...");
        EXPECT_EQ(link->comm.countLog("error"), 0) << Log().join('\n').toStdString();
    }
}

TEST_F(LinkSim, StartUpFailuresOnARealLine)
{
    const struct {
        QStringList options;
        QString lastLog;
    } rows[] = {
        {{"--maker", "RIGOL"}, "No Voltcraft or Owon PSU, exiting .... Connection closed!"},
        {{"--silent"}, "No data received .... Connection closed!"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.lastLog.toStdString());
        PsuSim sim(r.options);
        ASSERT_TRUE(sim.Started()) << sim.Error().toStdString();
        link.reset();
        link = std::make_unique<LinkHarness>();
        link->Start(sim.Path(), 9600);
        ASSERT_TRUE(PumpUntil([&] { return link->thread.isNull(); }, 5000));
        EXPECT_EQ(Log().value(1), "Connected ...");
        EXPECT_EQ(Log().last(), r.lastLog);
        EXPECT_EQ(link->comm.count(3), 1);
        EXPECT_FALSE(sim.Lines().contains("SYST:LOC"));
    }
}

TEST_F(LinkSim, MissingPortReportsTheSystemError)
{
    QTemporaryDir dir;
    link->Start(dir.path() + "/ttyNONE", 115200);
    ASSERT_TRUE(PumpUntil([&] { return link->thread.isNull(); }, 5000));
    ASSERT_EQ(Log().size(), 2);
    EXPECT_TRUE(Log()[1].startsWith("Connection error:2\r\n")) << Log()[1].toStdString();
    EXPECT_TRUE(Log()[1].endsWith(". Connection closed!"));
    EXPECT_EQ(LastConnectError.load(), 2);
    EXPECT_EQ(link->comm.count(3), 1);
}

TEST_F(LinkSim, SupplyFallingSilentIsDisconnectedOnTheEighthTimeOut)
{
    RecvTimeoutMs = 150;
    PsuSim sim;
    ASSERT_TRUE(sim.Started());
    link->Start(sim.Path(), 115200);
    ASSERT_TRUE(link->WaitMain(102, 2));
    ASSERT_TRUE(sim.Control("silent 1"));
    ASSERT_TRUE(PumpUntil([&] { return link->thread.isNull(); }, 8000));
    EXPECT_EQ(link->comm.count(3), 1);
    EXPECT_EQ(link->comm.countLog("Recv error: 9997\t"), 8);
    EXPECT_TRUE(sim.WaitForLine("SYST:LOC", 2000));
}

TEST_F(LinkSim, GarbageRepliesAreLoggedAndChangeNoTotal)
{
    RecvTimeoutMs = 150;
    PsuSim sim;
    ASSERT_TRUE(sim.Started());
    link->Start(sim.Path(), 115200);
    ASSERT_TRUE(link->WaitMain(102, 1));
    ASSERT_TRUE(SwitchOn());
    ASSERT_TRUE(sim.Control("garbage 1"));
    ASSERT_TRUE(link->WaitLog("Reading Error: [", 5000, 1));
    const double energy = EnergyWh, charge = ChargeAh, filt = PsuCurrFilt;
    ASSERT_TRUE(link->WaitLog("Reading Error: [", 5000, 3));
    EXPECT_GT(energy, 0);
    EXPECT_EQ(EnergyWh.load(), energy);
    EXPECT_EQ(ChargeAh.load(), charge);
    EXPECT_EQ(PsuCurrFilt.load(), filt);
    EXPECT_TRUE(link->comm.countLog("0\tReading Error: [?#%&@!~*"));
    EXPECT_TRUE(link->WaitMain(4096, 3));
}

TEST_F(LinkSim, PulledCableEndsInADisconnectWithoutSpinning)
{
    PsuSim sim;
    ASSERT_TRUE(sim.Started());
    link->disconnectOnRequest = false; // the window is slow to react: the thread must idle
    link->Start(sim.Path(), 115200);
    ASSERT_TRUE(link->WaitMain(102, 2));
    ASSERT_TRUE(sim.Control("hangup"));
    ASSERT_TRUE(PumpUntil([&] { return link->comm.count(3) >= 1; }, 5000));
    const double cpu0 = ProcessCpuSeconds();
    PumpFor(2000);
    const double cpu = ProcessCpuSeconds() - cpu0;
    EXPECT_LT(cpu, 0.5) << "CPU seconds in 2 s on the dead port";
    link->thread->requestInterruption();
    ASSERT_TRUE(PumpUntil([&] { return link->thread.isNull(); }, 5000));
    EXPECT_EQ(link->main.count(105), 1);
    EXPECT_EQ(Log().last(), "Ending...");
}

// The whole program, as a user starts it against the simulated supply.
TEST(ProgramOnSim, PollsTheSupplyAtMostEvery80Ms)
{
    PsuSim sim({"--model", "SPM3103"});
    ASSERT_TRUE(sim.Started());
    QProcess prog;
    prog.setProgram(DRALTO_PATH);
    prog.setArguments({"//address=" + sim.Path(), "/c"});
    prog.start();
    ASSERT_TRUE(prog.waitForStarted(5000));
    const bool polled = sim.WaitForLineCount(4 + 20, 10000);
    prog.terminate();
    if (!prog.waitForFinished(5000))
        prog.kill();
    ASSERT_TRUE(polled) << sim.Lines().join('|').toStdString();
    const QList<qint64> polls = TimesOf(sim, "MEAS:ALL:INFO?;CONF:ALL?");
    ASSERT_GE(polls.size(), 15);
    ExpectPollSpacing(polls);
    EXPECT_EQ(sim.Lines().mid(0, 2), QStringList({"*rst", "*IDN?"})); // reset on connect by default
}

} // namespace
