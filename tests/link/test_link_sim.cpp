// The communication thread on the real serial port against the simulated supply over a
// pseudo-terminal: identification, the poll on the wire, faults of a real line.
#include "support/childprocess.h"
#include "support/psusim.h"
#include "threadharness.h"

#include "app/commonvars.h"
#include "link/linkvars.h"

#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <pthread.h>
#include <time.h>

namespace {

// The communication thread names itself through its sleep, so that its own CPU time can be read.
std::atomic<pthread_t> LinkThreadId{};

void SleepAndNameThread(int ms)
{
    LinkThreadId = pthread_self();
    QThread::msleep(static_cast<unsigned long>(ms));
}

double ThreadCpuSeconds(pthread_t thread)
{
    clockid_t clock{};
    timespec ts{};
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &ts) != 0)
        return -1;
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The gap before each reading, as the thread measured it on its own clock (lParam of 102): the
// poll rule is checked where it is decided. On the wire only order and content are checked, as a
// busy machine stretches and squeezes the gaps the simulator sees.
void ExpectPollGapsOnTheProgramsClock(const WindowStandIn &main)
{
    int readings = 0;
    for (const WinMsg &m : main.msgs) {
        if (m.msg == WM_MAIN_NOTIFY && m.code<MainNotify>() == MainNotify::QuickUpdate) {
            EXPECT_GT(m.lParam, 80) << "reading " << readings;
            ++readings;
        }
    }
    EXPECT_GE(readings, 10);
}

class LinkSim : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RecvTimeoutMs = 1000;
        ResetSharedState();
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
        LinkCommands.Submit(tcSetpoints, "volt 5.000;curr 1.000;output 1");
        return PumpUntil([] { return PsuVolt > 4.9 && EnergyWh > 0; });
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
        ASSERT_TRUE(sim.WaitForLineCount(5 + 12, 20000)); // a second of polls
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
        const int polls = int(lines.count(r.poll));
        ASSERT_GE(polls, 10);
        EXPECT_EQ(polls, int(lines.size()) - 5); // nothing else was sent
        ASSERT_TRUE(link->WaitMain(MainNotify::QuickUpdate, 10));
        ExpectPollGapsOnTheProgramsClock(link->main);
        EXPECT_NEAR(PsuCurr.load(), 0.5, 0.01);
        if (r.dmm) {
            EXPECT_EQ(DmmUnit.get(), "V=");
        }

        ASSERT_TRUE(link->Stop());
        ASSERT_TRUE(sim.WaitForLine("SYST:LOC", 20000));
        EXPECT_EQ(sim.Lines().last(), "SYST:LOC");
        EXPECT_EQ(Log().last(), "Ending...");
        EXPECT_EQ(link->comm.countLog("error"), 0) << Log().join('\n').toStdString();
    }
}

// The meter's line late on a real line, past the old fixed 20 ms settle and past the poll's wait
// for it: no reading is an error, no late line is taken for the next reply, and the meter goes
// on showing its function, range and value. The first line of a reply may wait behind a late
// one, so the read time-out is long: a busy machine must not make this a time-out.
TEST_F(LinkSim, LateMultimeterLineIsNeitherLostNorAnError)
{
    RecvTimeoutMs = 10000;
    for (const int delay : {100, 450}) {
        SCOPED_TRACE(delay);
        PsuSim sim({"--model", "SPM3103", "--dmm-delay", QString::number(delay)});
        ASSERT_TRUE(sim.Started()) << sim.Error().toStdString();
        link.reset();
        link = std::make_unique<LinkHarness>();
        link->Start(sim.Path(), 115200);
        ASSERT_TRUE(link->WaitLog("PSU Port: "));
        ASSERT_TRUE(SwitchOn());
        const int polls = int(sim.Lines().count("MEAS:ALL:INFO?;CONF:ALL?"));
        ASSERT_TRUE(PumpUntil(
            [&] { return sim.Lines().count("MEAS:ALL:INFO?;CONF:ALL?") >= polls + 8; }, 60000));
        EXPECT_EQ(link->comm.countLog("rror"), 0) << Log().join('\n').toStdString();
        EXPECT_EQ(DmmFunction.load(), 0);
        EXPECT_EQ(DmmUnit.get().toStdString(), "V=");
        EXPECT_DOUBLE_EQ(DmmRange.load(), 20);
        EXPECT_DOUBLE_EQ(DmmValue.load(), 5);
        EXPECT_DOUBLE_EQ(PsuVolt.load(), 5);
        ASSERT_TRUE(link->Stop());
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
        ASSERT_TRUE(PumpUntil([&] { return link->thread.isNull(); }));
        EXPECT_EQ(Log().value(1), "Connected ...");
        EXPECT_EQ(Log().last(), r.lastLog);
        EXPECT_EQ(link->comm.count(CommRequest::Disconnect), 1);
        EXPECT_FALSE(sim.Lines().contains("SYST:LOC"));
    }
}

TEST_F(LinkSim, MissingPortReportsTheSystemError)
{
    QTemporaryDir dir;
    link->Start(dir.path() + "/ttyNONE", 115200);
    ASSERT_TRUE(PumpUntil([&] { return link->thread.isNull(); }));
    ASSERT_EQ(Log().size(), 2);
    EXPECT_TRUE(Log()[1].startsWith("Connection error:2\r\n")) << Log()[1].toStdString();
    EXPECT_TRUE(Log()[1].endsWith(". Connection closed!"));
    EXPECT_EQ(LastConnectError.load(), 2);
    EXPECT_EQ(link->comm.count(CommRequest::Disconnect), 1);
}

TEST_F(LinkSim, SupplyFallingSilentIsDisconnectedOnTheEighthTimeOut)
{
    RecvTimeoutMs = 150;
    PsuSim sim;
    ASSERT_TRUE(sim.Started());
    link->Start(sim.Path(), 115200);
    ASSERT_TRUE(link->WaitMain(MainNotify::QuickUpdate, 2));
    ASSERT_TRUE(sim.Control("silent 1"));
    ASSERT_TRUE(PumpUntil([&] { return link->thread.isNull(); }));
    // More if the window is slow to act on the first.
    EXPECT_GE(link->comm.count(CommRequest::Disconnect), 1);
    // The exact count is the in-memory tests' business: here a reply slowed down by a busy
    // machine may add a time-out before the supply fell silent.
    EXPECT_GE(link->logAtDisconnect.filter("Recv error: 9997\t").size(), 8);
    EXPECT_TRUE(link->logAtDisconnect.last().startsWith("Recv error: 9997\t"));
    EXPECT_TRUE(sim.WaitForLine("SYST:LOC", 20000));
}

TEST_F(LinkSim, GarbageRepliesAreLoggedAndChangeNoTotal)
{
    RecvTimeoutMs = 150;
    PsuSim sim;
    ASSERT_TRUE(sim.Started());
    link->Start(sim.Path(), 115200);
    ASSERT_TRUE(link->WaitMain(MainNotify::QuickUpdate, 1));
    ASSERT_TRUE(SwitchOn());
    ASSERT_TRUE(sim.Control("garbage 1"));
    ASSERT_TRUE(link->WaitLog("Reading Error: [", 20000, 1));
    const double energy = EnergyWh, charge = ChargeAh, filt = PsuCurrFilt;
    ASSERT_TRUE(link->WaitLog("Reading Error: [", 20000, 3));
    EXPECT_GT(energy, 0);
    EXPECT_EQ(EnergyWh.load(), energy);
    EXPECT_EQ(ChargeAh.load(), charge);
    EXPECT_EQ(PsuCurrFilt.load(), filt);
    EXPECT_TRUE(link->comm.countLog("0\tReading Error: [?#%&@!~*"));
    EXPECT_TRUE(link->WaitMain(MainNotify::RepairDecimalSeparator, 3));
}

TEST_F(LinkSim, PulledCableEndsInADisconnectWithoutSpinning)
{
    PsuSim sim;
    ASSERT_TRUE(sim.Started());
    LinkSleep = &SleepAndNameThread;
    link->disconnectOnRequest = false; // the window is slow to react: the thread must idle
    link->Start(sim.Path(), 115200);
    ASSERT_TRUE(link->WaitMain(MainNotify::QuickUpdate, 2));
    ASSERT_TRUE(sim.Control("hangup"));
    ASSERT_TRUE(PumpUntil([&] { return link->comm.count(CommRequest::Disconnect) >= 1; }));
    // The thread's own CPU time while it keeps failing on the dead port: a thread that spun
    // would use about as much as the time that passed.
    const pthread_t thread = LinkThreadId;
    const double cpu0 = ThreadCpuSeconds(thread);
    ASSERT_GE(cpu0, 0);
    PumpFor(2000);
    const double cpu = ThreadCpuSeconds(thread) - cpu0;
    EXPECT_LT(cpu, 0.5) << "CPU seconds of the thread in 2 s on the dead port";
    link->thread->Terminate();
    ASSERT_TRUE(PumpUntil([&] { return link->thread.isNull(); }));
    EXPECT_EQ(link->main.count(MainNotify::ThreadEnded), 1);
    EXPECT_EQ(Log().last(), "Ending...");
}

// A supply that floods the line with unasked lines: the link goes on polling, every send and
// read succeeds, and the supply is handed back to local control at the end.
TEST_F(LinkSim, FloodingSupplyKeepsTheLinkPolling)
{
    PsuSim sim;
    ASSERT_TRUE(sim.Started());
    link->Start(sim.Path(), 115200);
    ASSERT_TRUE(link->WaitMain(MainNotify::QuickUpdate, 2));
    ASSERT_TRUE(sim.Control("flood 1.000,0.100,0.100,OFF,OFF,OFF,1"));
    const int polls = int(sim.Lines().count("MEAS:ALL:INFO?"));
    ASSERT_TRUE(PumpUntil([&] { return sim.Lines().count("MEAS:ALL:INFO?") >= polls + 30; }));
    EXPECT_TRUE(Connected.load());
    EXPECT_EQ(link->comm.countLog("error"), 0) << Log().join('\n').toStdString();
    EXPECT_DOUBLE_EQ(PsuVolt.load(), 1.0);
    ASSERT_TRUE(link->Stop());
    EXPECT_TRUE(sim.WaitForLine("SYST:LOC", 20000));
}

// The whole program, as a user starts it against the simulated supply: it identifies the supply
// and then polls it (the poll period is checked on the thread's own clock above).
TEST(ProgramOnSim, IdentifiesThenPollsTheSupply)
{
    PsuSim sim({"--model", "SPM3103"});
    ASSERT_TRUE(sim.Started());
    ChildProcess prog;
    ASSERT_TRUE(prog.Start(DRALTO_PATH, {"//address=" + sim.Path(), "/c"}))
        << prog.Error().toStdString();
    const bool polled = sim.WaitForLineCount(5 + 20, BusyBoundMs(20000));
    prog.Stop(BusyBoundMs(20000));
    ASSERT_TRUE(polled) << sim.Lines().join('|').toStdString();
    // With no configuration file the supply is reset on connecting.
    const QStringList lines = sim.Lines();
    EXPECT_EQ(lines.mid(0, 5).join('|'), "*rst|*IDN?|SYSTem:REMote|VOLT:LIM?|CURR:LIM?");
    EXPECT_GE(lines.count("MEAS:ALL:INFO?;CONF:ALL?"), 20);
}

} // namespace
