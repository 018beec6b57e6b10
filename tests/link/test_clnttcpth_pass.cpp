// The communication thread's passes on a clock that the test moves (TestClock): when a poll may
// start, the program second, the graph sample and the notifications; and the start-up dialogue
// in detail, with the thread's sleeps noted among the lines it sends.
#include "linkthread.h"

#include "link/graphhist.h"
#include "platform/mainthread.h"

#include <QThread>
#include <gtest/gtest.h>

namespace {

std::int64_t GraphSamples()
{
    TGraphSample newest;
    std::int64_t count = 0;
    CopyGraphHistory(&newest, 1, &count);
    return count;
}

class LinkPass : public LinkThread
{
protected:
    void SetUp() override
    {
        LinkThread::SetUp();
        LinkHarness::UseTestClock();
        RequestProgramSeconds(0); // the counter outlives connections
        ClearGraphHistory();
    }
    void TearDown() override
    {
        LinkThread::TearDown();
        ClearGraphHistory();
    }
    bool ConnectAndWaitForTheLoop(const FakeWire::Responder &r)
    {
        Connect(r);
        return link->WaitMain(MainNotify::DeviceInfo);
    }
};

// A poll starts only when more than 80 ms have passed on the thread's clock since the previous
// one began, and the thread waits for exactly that moment; each reading reports that gap, and
// full updates come at most every 190 ms.
TEST_F(LinkPass, PollStartsOnlyAfterMoreThanThePeriod)
{
    ASSERT_TRUE(ConnectAndWaitForTheLoop(Supply(SpeIdn)));
    EXPECT_EQ(TestClock::WaitIdle(), 81); // the loop began at 0 ms
    TestClock::Advance(80);
    EXPECT_EQ(TestClock::WaitIdle(), 1);
    EXPECT_EQ(PollsSent(), 0);
    ASSERT_TRUE(PollAfter(1));
    EXPECT_EQ(PollsSent(), 1);
    EXPECT_EQ(TestClock::WaitIdle(), 81);

    TestClock::Advance(80);
    EXPECT_EQ(TestClock::WaitIdle(), 1);
    EXPECT_EQ(PollsSent(), 1);
    ASSERT_TRUE(PollAfter(1));
    ASSERT_TRUE(PollAfter(85));
    ASSERT_TRUE(PollAfter(85)); // the polls began at 81, 162, 247 and 332 ms
    EXPECT_EQ(PollsSent(), 4);
    EXPECT_EQ(MainParams(MainNotify::QuickUpdate), QList<LParam>({81, 81, 85, 85}));
    EXPECT_EQ(MainParams(MainNotify::FullUpdate), QList<LParam>({81, 85}));
}

// Owed seconds are counted one per pass, and the thread waits again only once none is owed;
// none is counted while the program is not running (the thread takes the running flag with each
// reading), and a counter without counting fails here.
TEST_F(LinkPass, ProgramSecondsCountOnlyWhileRunningAndAtMostOnePerPass)
{
    ProgramRunning = true;
    ASSERT_TRUE(ConnectAndWaitForTheLoop(Supply(SpeIdn)));
    ASSERT_TRUE(PollAfter(81));
    EXPECT_EQ(ProgramSeconds.load(), 0);
    ASSERT_TRUE(PollAfter(4919)); // at 5000 ms five seconds are due; that pass counts one
    EXPECT_EQ(ProgramSeconds.load(), 1);
    EXPECT_EQ(TestClock::WaitIdle(), 81); // the owed ones counted, one pass each
    ASSERT_TRUE(PollAfter(81));
    EXPECT_EQ(ProgramSeconds.load(), 5);

    ProgramRunning = false;
    ASSERT_TRUE(PollAfter(81));   // the thread takes the flag with this reading
    ASSERT_TRUE(PollAfter(3838)); // 9000 ms: four more seconds pass uncounted
    ASSERT_TRUE(PollAfter(81));
    EXPECT_EQ(ProgramSeconds.load(), 5);

    ProgramRunning = true;
    ASSERT_TRUE(PollAfter(81)); // 9162 ms; the next second is due at 10000 ms
    EXPECT_EQ(ProgramSeconds.load(), 5);
    ASSERT_TRUE(PollAfter(838));
    EXPECT_EQ(ProgramSeconds.load(), 6);
}

// A program second that falls due before the next poll ends the thread's wait at its time; the
// thread then waits on for the poll, which still starts only after more than 80 ms.
TEST_F(LinkPass, WaitEndsWhenTheProgramSecondIsDue)
{
    ProgramRunning = true;
    ASSERT_TRUE(ConnectAndWaitForTheLoop(Supply(SpeIdn)));
    ASSERT_TRUE(PollAfter(81));
    ASSERT_TRUE(PollAfter(850)); // polled at 931 ms; the second is due at 1000 ms
    EXPECT_EQ(TestClock::WaitIdle(), 69);
    EXPECT_EQ(ThrReading.seconds, 0);
    TestClock::Advance(69);
    EXPECT_EQ(TestClock::WaitIdle(), 12); // the poll is due at 1012 ms
    EXPECT_EQ(ThrReading.seconds, 1);
    EXPECT_EQ(PollsSent(), 2);
    ASSERT_TRUE(PollAfter(12));
    EXPECT_EQ(ProgramSeconds.load(), 1);
}

// While no program runs, a second that falls due before the next poll does not end the wait: it
// would count nothing, and the poll's pass moves the next second on. Once a program runs (taken
// with a reading), the seconds count from the same times as before.
TEST_F(LinkPass, WaitIgnoresTheSecondWhileNoProgramRuns)
{
    ProgramRunning = false;
    ASSERT_TRUE(ConnectAndWaitForTheLoop(Supply(SpeIdn)));
    ASSERT_TRUE(PollAfter(81));
    ASSERT_TRUE(PollAfter(850)); // polled at 931 ms; a second falls due at 1000 ms
    EXPECT_EQ(TestClock::WaitIdle(), 81);
    ProgramRunning = true;
    ASSERT_TRUE(PollAfter(81)); // 1012 ms: the pass moves the second on to 2000 ms, uncounted
    EXPECT_EQ(ThrReading.seconds, 0);
    ASSERT_TRUE(PollAfter(927)); // polled at 1939 ms; the running program's second is due first
    EXPECT_EQ(TestClock::WaitIdle(), 61);
    TestClock::Advance(61);
    EXPECT_EQ(TestClock::WaitIdle(), 20);
    EXPECT_EQ(ThrReading.seconds, 1);
}

// While the thread waits for the next poll its clock stands still here, so only a wake-up can
// end the wait: a command in the queue, a request of the main thread and the request to end are
// each taken at once, and the thread then waits for the same poll again.
TEST_F(LinkPass, CommandRequestsAndTheEndCutTheWaitShort)
{
    ASSERT_TRUE(ConnectAndWaitForTheLoop(Supply(SpeIdn)));
    ASSERT_TRUE(PollAfter(81));
    ASSERT_EQ(TestClock::WaitIdle(), 81);

    std::int64_t waits = TestClock::WaitsBegun();
    LinkCommands.Submit(tcSendQuery, "*idn?");
    ASSERT_TRUE(link->WaitLog("0\tECHO *idn?"));
    EXPECT_EQ(TestClock::WaitIdle(waits), 81);

    waits = TestClock::WaitsBegun();
    RequestProgramSeconds(77);
    EXPECT_EQ(TestClock::WaitIdle(waits), 81);
    EXPECT_EQ(ThrReading.seconds, 77);
    EXPECT_EQ(PollsSent(), 1);

    ASSERT_TRUE(link->Stop());
    EXPECT_EQ(wire->sentLines().last(), "SYST:LOC");
    EXPECT_EQ(PollsSent(), 1);
}

// The flags of the main thread thin out what the thread posts and adds, reading by reading.
TEST_F(LinkPass, GraphAndDisplayFlagsHoldBackSamplesAndNotifications)
{
    ASSERT_TRUE(ConnectAndWaitForTheLoop(Supply(SpeIdn)));
    const struct {
        const char *name;
        bool paused, drawing, busy;
        int quick, graph, samples; // per two readings: 102, 600, graph samples
    } rows[] = {
        {"none", false, false, false, 2, 2, 2},
        {"GraphPaused", true, false, false, 2, 0, 0},
        {"GraphDrawing", false, true, false, 2, 0, 2},
        {"DisplayBusy", false, false, true, 0, 2, 2},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        GraphPaused = r.paused;
        GraphDrawing = r.drawing;
        DisplayBusy = r.busy;
        const int quick = link->main.count(MainNotify::QuickUpdate);
        const int graph = link->main.count(MainNotify::GraphUpdate);
        const std::int64_t samples = GraphSamples();
        ASSERT_TRUE(PollAfter(85));
        ASSERT_TRUE(PollAfter(85));
        EXPECT_EQ(link->main.count(MainNotify::QuickUpdate) - quick, r.quick);
        EXPECT_EQ(link->main.count(MainNotify::GraphUpdate) - graph, r.graph);
        EXPECT_EQ(GraphSamples() - samples, r.samples);
        EXPECT_DOUBLE_EQ(PsuVolt.load(), 4.987); // published all the same
    }
}

// A reading reaches the main thread in one piece: its notifications (quick and full update, graph)
// wake the main thread once, however many there are.
TEST_F(LinkPass, EachReadingIsOneHandOverToTheMainThread)
{
    GraphAddMs = 25;
    ASSERT_TRUE(ConnectAndWaitForTheLoop(Supply(SpeIdn)));
    ASSERT_TRUE(PollAfter(85));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const std::uint64_t handOvers = MainThreadHandOvers();
        const qsizetype msgs = link->main.msgs.size();
        ASSERT_TRUE(PollAfter(200)); // a graph sample, a quick and a full update
        EXPECT_EQ(MainThreadHandOvers() - handOvers, 1u);
        EXPECT_EQ(link->main.msgs.size() - msgs, 3);
    }
}

// Every reading the poll takes gets the next number, published with its values: the number is
// what tells the display and the recording a new reading from one already seen, so a number that
// stands still loses readings there without a trace. Also for a reading that is not valid (it is
// published all the same) and on a multimeter model, whose reply has two lines.
TEST_F(LinkPass, EachReadingAdvancesTheReadingNumberByOne)
{
    const struct {
        const char *name;
        const char *idn;
        const char *reply; // nullptr: a new voltage each poll
    } rows[] = {
        {"plain supply", "OWON,SPE3103,24371986,FV:V5.2.0", nullptr},
        {"not valid", "OWON,SPE3103,24371986,FV:V5.2.0", "X,0.514,2.560,OFF,OFF,OFF,1"},
        {"multimeter model", "OWON,SPM6103,123,FV:1", nullptr},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        auto volt = std::make_shared<std::atomic<int>>(0); // read by the thread to its end
        const QString fixed = r.reply ? QString::fromLatin1(r.reply) : QString();
        const int loops = link->main.count(MainNotify::DeviceInfo);
        Connect(Supply(QString::fromLatin1(r.idn), [volt, fixed] {
            return fixed.isNull() ? QStringLiteral("%1.000,0.514,2.560,OFF,OFF,OFF,1").arg(++*volt)
                                  : fixed;
        }));
        ASSERT_TRUE(link->WaitMain(MainNotify::DeviceInfo, loops + 1));
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const std::uint64_t before = PsuReadingNo;
            ASSERT_TRUE(PollAfter(85));
            EXPECT_EQ(PsuReadingNo - before, 1u);
            if (!r.reply) {
                EXPECT_DOUBLE_EQ(PsuVolt.load(), double(volt->load()));
            }
        }
        ASSERT_TRUE(link->Stop());
    }
}

// With polls 85 ms apart and a graph interval of 200 ms every third reading adds a sample; the
// first reading of a connection always does.
TEST_F(LinkPass, GraphSamplesAreSpacedByTheGraphInterval)
{
    GraphAddMs = 200;
    ASSERT_TRUE(ConnectAndWaitForTheLoop(Supply(SpeIdn)));
    QList<std::int64_t> counts;
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(PollAfter(85));
        counts << GraphSamples();
    }
    EXPECT_EQ(counts, QList<std::int64_t>({1, 1, 1, 2, 2, 2, 3}));
    EXPECT_EQ(link->main.count(MainNotify::GraphUpdate), 3);
}

// A reply of finite fields whose product is not finite is an invalid reading: logged, followed by
// one extra read, and it moves no total, filter, peak or graph sample; the next good one counts.
TEST_F(LinkPass, ReadingWithAnInfinitePowerIsInvalid)
{
    auto huge = std::make_shared<std::atomic<bool>>(false); // read by the thread to its end
    const QString hugeReply = "1e308,1e308,1.000,OFF,OFF,OFF,1";
    ASSERT_TRUE(ConnectAndWaitForTheLoop(
        Supply(SpeIdn, [huge, hugeReply] { return *huge ? hugeReply : MeasReply; })));
    ASSERT_TRUE(PollAfter(85));
    const double energy = EnergyWh, charge = ChargeAh, filt = PsuCurrFilt, peak = PowerPeak;
    EXPECT_GT(energy, 0);
    EXPECT_EQ(GraphSamples(), 1);

    *huge = true;
    ASSERT_TRUE(PollAfter(85));
    EXPECT_EQ(EnergyWh.load(), energy);
    EXPECT_EQ(ChargeAh.load(), charge);
    EXPECT_EQ(PsuCurrFilt.load(), filt);
    EXPECT_EQ(PowerPeak.load(), peak);
    EXPECT_EQ(GraphSamples(), 1);
    const int err = link->comm.indexOfLog("Reading Error: [");
    ASSERT_GE(err, 0);
    EXPECT_EQ(Log()[err], "0\tReading Error: [" + hugeReply + "]");
    EXPECT_TRUE(Log().value(err + 1).startsWith("Recv error: 9997")); // the extra read
    // The voltage field was a number.
    EXPECT_EQ(link->main.count(MainNotify::RepairDecimalSeparator), 0);

    *huge = false;
    ASSERT_TRUE(PollAfter(85));
    EXPECT_DOUBLE_EQ(EnergyWh.load(), energy + 85 * 2.778e-7 * 4.987 * 0.514);
    EXPECT_EQ(GraphSamples(), 2);
}

// "*rst" before the identification, then the limits (one of them not a number), then the
// configured start-up commands: each followed by 10 ms, and 500 ms more after a "*RST"; their
// replies are logged as they came, a command without one costs a read time-out.
TEST_F(LinkPass, StartUpDialogueWithResetAndStartUpCommands)
{
    ResetOnConnect = true;
    InitStrs[0].set("SYST:BEEP 1");
    InitStrs[2].set("*rst;volt 1");
    InitStrs[3].set("conf:all?");
    LinkSleep = [w = wire](int ms) {
        w->note("sleep " + QString::number(ms));
        QThread::msleep(static_cast<unsigned long>(ms));
    };
    const FakeWire::Responder supply = Supply(SpeIdn);
    ASSERT_TRUE(ConnectAndWaitForTheLoop([supply](const QString &line) {
        return line == "VOLT:LIM?" ? QStringList{"abc"} : supply(line);
    }));
    const QStringList events = {
        "sleep 5",          "sleep 10",           "send *rst",        "sleep 200",
        "send *IDN?",       "send SYSTem:REMote", "send VOLT:LIM?",   "send CURR:LIM?",
        "send SYST:BEEP 1", "sleep 10",           "send *rst;volt 1", "sleep 10",
        "sleep 500",        "send conf:all?",     "sleep 10",
    };
    EXPECT_EQ(wire->eventList().mid(0, events.size()), events);
    const QString timeout = "Recv error: 9997\tTimeout during operation";
    const QStringList log = {
        "Starting ... ttyFAKE at 9600",
        "Connected ...",
        "IDN: " + SpeIdn,
        "ABC",
        "10.000",
        "Limits: -1.00 V;  10.00 A",
        "Max volt:30.00 Max_Amp:10.00 Max_Pow:300.00",
        timeout,
        timeout,
        "ECHO conf:all?",
        "Running ...",
    };
    EXPECT_EQ(Log().mid(0, log.size()), log);
    EXPECT_EQ(VoltLimit.load(), -1);
    EXPECT_EQ(CurrLimit.load(), 10);
    EXPECT_EQ(MaxVolt.load(), 30);
}

// Asked to end while it still talks to the supply: the dialogue completes, the supply is
// announced, the loop runs no pass and the supply goes back to local control.
TEST_F(LinkPass, StopRequestDuringTheStartUpDialogue)
{
    const FakeWire::Responder supply = Supply(SpeIdn);
    Connect([supply](const QString &line) {
        if (line == "CURR:LIM?")
            QThread::currentThread()->requestInterruption(); // answered on the thread itself
        return supply(line);
    });
    ASSERT_TRUE(PumpUntil([&] { return link->thread.isNull(); }));
    EXPECT_EQ(wire->sentLines(),
              QStringList({"*IDN?", "SYSTem:REMote", "VOLT:LIM?", "CURR:LIM?", "SYST:LOC"}));
    const QStringList log = Log();
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log[log.size() - 2], "Running ...");
    EXPECT_EQ(log.last(), "Ending...");
    EXPECT_EQ(link->comm.countLog("PSU Port: "), 0);
    EXPECT_EQ(MainParams(MainNotify::DeviceInfo).size(), 1);
    EXPECT_EQ(MainParams(MainNotify::ThreadEnded).size(), 1);
    EXPECT_EQ(link->comm.count(CommRequest::Disconnect), 0);
    EXPECT_FALSE(Connected.load());
}

} // namespace
