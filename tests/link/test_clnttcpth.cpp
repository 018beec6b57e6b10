// The communication thread against an in-memory port: start-up dialogue, command loop, poll,
// error counting and the main thread's requests.
#include "linkthread.h"

#include "app/commonvars.h"
#include "link/graphhist.h"
#include "link/linkvars.h"

#include <QMutexLocker>
#include <atomic>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>

namespace {

// Drives one whole connection on an SPE3103 identification: the start-up dialogue, readings, then
// Stop, checking the log, the shared values, the port's settings and the lines sent.
TEST_F(LinkThread, SupportedSupplyStartsUpPollsAndEnds)
{
    Connect(Supply(SpeIdn));
    ASSERT_TRUE(link->WaitLog("PSU Port: "));
    ASSERT_TRUE(link->WaitMain(MainNotify::QuickUpdate, 3));
    const QStringList expected = {
        "Starting ... ttyFAKE at 9600",
        "Connected ...",
        "IDN: " + SpeIdn,
        "30.000",
        "10.000",
        "Limits: 30.00 V;  10.00 A",
        "Max volt:30.00 Max_Amp:10.00 Max_Pow:300.00",
        "Running ...",
        "PSU Port: ttyFAKE at 9600",
    };
    // Only the leading lines are compared, since readings and errors keep being logged after "PSU
    // Port: ".
    EXPECT_EQ(Log().mid(0, expected.size()), expected);

    // The identification is split at its commas: "OWON,SPE3103,24371986,FV:V5.2.0" gives model
    // SPE3103, serial 24371986 and firmware FV:V5.2.0.
    EXPECT_EQ(ModelText.get(), "SPE3103");
    EXPECT_EQ(SerialText.get(), "24371986");
    EXPECT_EQ(FirmwareText.get(), "FV:V5.2.0");
    EXPECT_EQ(IdnText.get(), SpeIdn);
    // The power maximum follows from the other two: 30 V × 10 A = 300 W.
    EXPECT_EQ(MaxVolt.load(), 30);
    EXPECT_EQ(MaxAmp.load(), 10);
    EXPECT_EQ(MaxPower.load(), 300);
    EXPECT_EQ(VoltLimit.load(), 30);
    EXPECT_EQ(CurrLimit.load(), 10);
    EXPECT_FALSE(DmmPresent.load());
    EXPECT_TRUE(Connected.load());
    EXPECT_EQ(LastConnectError.load(), 0);
    EXPECT_EQ(wire->baud, 9600);
    EXPECT_TRUE(wire->lineEndsConverted);
    EXPECT_EQ(link->main.count(MainNotify::DeviceInfo), 1);

    // The published reading.
    EXPECT_DOUBLE_EQ(PsuVolt.load(), 4.987);
    EXPECT_DOUBLE_EQ(PsuCurr.load(), 0.514);
    EXPECT_EQ(PsuStatusWord.load(), 0x41u);
    EXPECT_GT(EnergyWh.load(), 0);
    EXPECT_GT(ChargeAh.load(), 0);
    EXPECT_GT(link->main.count(MainNotify::GraphUpdate), 0);
    EXPECT_GT(link->main.count(MainNotify::FullUpdate), 0);

    // Identification first, then remote mode and both limit queries; a model without a multimeter
    // polls with the plain MEAS:ALL:INFO?.
    const QStringList sent = wire->sentLines();
    ASSERT_GE(sent.size(), 5);
    EXPECT_EQ(sent.mid(0, 4), QStringList({"*IDN?", "SYSTem:REMote", "VOLT:LIM?", "CURR:LIM?"}));
    EXPECT_EQ(sent[4], "MEAS:ALL:INFO?");

    // Stop leaves the supply in local control, logs the end, posts ThreadEnded as the last
    // notification and clears Connected; wire->closed is set only by the FakeSerial destructor, so
    // it shows the port object was deleted.
    ASSERT_TRUE(link->Stop());
    EXPECT_EQ(wire->sentLines().last(), "SYST:LOC");
    EXPECT_EQ(Log().last(), "Ending...");
    EXPECT_EQ(link->main.msgs.last().code<MainNotify>(), MainNotify::ThreadEnded);
    EXPECT_FALSE(Connected.load());
    EXPECT_TRUE(wire->closed);
}

TEST_F(LinkThread, MultimeterModelPollsBothAndPublishesTheMeter)
{
    // SPM6103 answers the combined poll with two lines: the reading and
    // "VOLT:DC,+0.0006V,AUTO,2V".
    Connect(Supply("OWON,SPM6103,123,FV:1"));
    ASSERT_TRUE(link->WaitMain(MainNotify::QuickUpdate, 2));
    EXPECT_TRUE(DmmPresent.load());
    EXPECT_EQ(ModelText.get(), "SPM6103");
    EXPECT_EQ(MaxVolt.load(), 60);
    EXPECT_GE(wire->countSent("MEAS:ALL:INFO?;CONF:ALL?"), 2);
    // countSent compares whole lines, so the combined query never counts as a plain poll: this
    // model sends only the combined one.
    EXPECT_EQ(wire->countSent("MEAS:ALL:INFO?"), 0);
    EXPECT_EQ(DmmUnit.get(), "V=");
    // The raw text gains a trailing comma; value 0.0006, range 2 and auto come from its fields,
    // and the unit shows as "V=".
    EXPECT_EQ(DmmRaw.get(), "VOLT:DC,+0.0006V,AUTO,2V,");
    EXPECT_DOUBLE_EQ(DmmValue.load(), 0.0006);
    EXPECT_DOUBLE_EQ(DmmRange.load(), 2);
    EXPECT_EQ(DmmFunction.load(), 0);
    EXPECT_TRUE(DmmAuto.load());
    TGraphSample newest;
    // The newest graph sample carries both the supply voltage and the multimeter value of one
    // reading.
    ASSERT_EQ(CopyGraphHistory(&newest, 1), 1);
    EXPECT_DOUBLE_EQ(newest.volt, 4.987);
    EXPECT_DOUBLE_EQ(newest.dmm, 0.0006);
}

// The clock counts from the machine's start: a graph interval longer than the machine has been
// up must still let the first reading of a connection in.
TEST_F(LinkThread, FirstValidReadingAddsAGraphSampleWhateverTheInterval)
{
    // No time since the clock's start can exceed this interval, so a count of 1 shows that the
    // connection's first reading got in and later ones were held back.
    GraphAddMs = std::numeric_limits<int>::max();
    ClearGraphHistory();
    Connect(Supply(SpeIdn));
    ASSERT_TRUE(link->WaitMain(MainNotify::QuickUpdate, 3));
    TGraphSample newest;
    std::int64_t count = 0;
    ASSERT_EQ(CopyGraphHistory(&newest, 1, &count), 1);
    EXPECT_EQ(count, 1);
    EXPECT_DOUBLE_EQ(newest.volt, 4.987);
    EXPECT_EQ(link->main.count(MainNotify::GraphUpdate), 1);
    ClearGraphHistory();
}

TEST_F(LinkThread, UnsupportedModelGoesOnWithDefaultMaxima)
{
    // A lower-case maker is still accepted; the unknown model is marked " Unsupported" and falls
    // back to 10 V, 10 A and 100 W.
    Connect(Supply("owon,XP9999,1,2"));
    ASSERT_TRUE(link->WaitLog("Running ..."));
    EXPECT_EQ(ModelText.get(), "XP9999 Unsupported");
    EXPECT_EQ(MaxVolt.load(), 10);
    EXPECT_EQ(MaxAmp.load(), 10);
    EXPECT_EQ(MaxPower.load(), 100);
    EXPECT_TRUE(link->comm.countLog("Max volt:10.00 Max_Amp:10.00 Max_Pow:100.00"));
}

// One start-up failure: setup arms a fault on the fresh wire, idn is the only reply to *IDN? (a
// null string: no reply at all), lastLog the line the log must end with.
struct StartFailure {
    const char *name;
    std::function<void(FakeWire &)> setup;
    QString idn;
    QString lastLog;
};

TEST_F(LinkThread, FailedStartUpClosesAndAsksToDisconnect)
{
    const StartFailure rows[] = {
        {"missing port",
         [](FakeWire &w) {
             w.connectError = 2;
             w.connectErrorDesc = "No such file or directory";
         },
         SpeIdn, "Connection error:2\r\nNo such file or directory. Connection closed!"},
        {"silent supply", [](FakeWire &) {}, QString(), "No data received .... Connection closed!"},
        {"other maker", [](FakeWire &) {}, "RIGOL TECHNOLOGIES,DP832,1,2",
         "No Voltcraft or Owon PSU, exiting .... Connection closed!"},
        {"port fails while identifying", [](FakeWire &w) { w.throwOnCanRead = true; }, SpeIdn,
         "Communication not established .... Connection closed!"},
    };
    for (const StartFailure &r : rows) {
        SCOPED_TRACE(r.name);
        // Each row gets its own wire and factory, so faults and sent lines don't carry over; setup
        // runs before Start because FakeSerial::Connect reads connectError when the thread opens
        // the port.
        wire = std::make_shared<FakeWire>();
        SerialFactory = [w = wire] { return std::unique_ptr<SerialLink>(new FakeSerial(w)); };
        r.setup(*wire);
        link.reset();
        link = std::make_unique<LinkHarness>();
        const QString idn = r.idn;
        // Answers *IDN? alone; every other query, and *IDN? in the silent row, gets nothing and
        // its read times out.
        Connect([idn](const QString &line) {
            return line == "*IDN?" && !idn.isNull() ? QStringList{idn} : QStringList();
        });
        // The thread asks for the disconnect, the stand-in asks it to end, and it frees itself.
        ASSERT_TRUE(PumpUntil([&] { return link->thread.isNull(); }));
        // A failed start-up asks once for the disconnect but never announces the port, never sends
        // SYST:LOC and posts neither DeviceInfo nor ThreadEnded.
        EXPECT_EQ(link->comm.count(CommRequest::Disconnect), 1);
        EXPECT_EQ(Log().first(), "Starting ... ttyFAKE at 9600");
        EXPECT_EQ(Log().last(), r.lastLog);
        EXPECT_EQ(link->comm.countLog("PSU Port: "), 0);
        EXPECT_EQ(wire->countSent("SYST:LOC"), 0);
        EXPECT_EQ(link->main.count(MainNotify::ThreadEnded), 0);
        EXPECT_EQ(link->main.count(MainNotify::DeviceInfo), 0);
        EXPECT_FALSE(Connected.load());
    }
    // The first row's port failed with 2, yet 0 remains: the later rows open their ports without
    // error.
    EXPECT_EQ(LastConnectError.load(), 0);
}

TEST_F(LinkThread, MissingPortKeepsTheSystemError)
{
    wire->connectError = 13;
    wire->connectErrorDesc = "Permission denied";
    Connect({});
    ASSERT_TRUE(PumpUntil([&] { return link->thread.isNull(); }));
    // The port's own error number and text are kept; Log().value(1) yields an empty string instead
    // of failing when the log is short.
    EXPECT_EQ(LastConnectError.load(), 13);
    EXPECT_EQ(LastConnectErrorDesc.get(), "Permission denied");
    EXPECT_EQ(Log().value(1), "Connection error:13\r\nPermission denied. Connection closed!");
}

TEST_F(LinkThread, EighthFailedReceiveInARowAsksToDisconnect)
{
    std::atomic<bool> silent{false};
    // Once silent is set the callback returns a null string, Supply turns it into no reply, and
    // each poll's read times out with 9997.
    Connect(Supply(SpeIdn, [&] { return silent ? QString() : MeasReply; }));
    ASSERT_TRUE(link->WaitMain(MainNotify::QuickUpdate, 1));
    silent = true;
    ASSERT_TRUE(PumpUntil([&] { return link->thread.isNull(); }));
    // More if the window is slow to act on the first.
    EXPECT_GE(link->comm.count(CommRequest::Disconnect), 1);
    // The disconnect came with the eighth time-out in a row: exactly eight stood in the log then.
    EXPECT_EQ(link->logAtDisconnect.filter("Recv error: 9997\tTimeout during operation").size(), 8);
    EXPECT_EQ(Log().last(), "Ending...");
    // Unlike a failed start-up, a running loop still returns the supply to local control.
    EXPECT_EQ(wire->sentLines().last(), "SYST:LOC");
}

TEST_F(LinkThread, AReplyBetweenFailuresStartsTheCountAgain)
{
    // Every sixth poll gets its reply: never more than five failures in a row. The count lives
    // with the supply: the thread still polls after the test's last line.
    auto polls = std::make_shared<std::atomic<int>>(0);
    // Polls 1–5 time out, 6 is answered, 7–11 time out, and so on; 20 errors need at least four
    // such runs, none reaching eight.
    Connect(Supply(SpeIdn, [polls] { return ++*polls % 6 == 0 ? MeasReply : QString(); }));
    ASSERT_TRUE(PumpUntil([&] { return link->comm.countLog("Recv error:") >= 20; }));
    EXPECT_EQ(link->comm.count(CommRequest::Disconnect), 0);
}

TEST_F(LinkThread, GarbageIsLoggedAndChangesNoTotal)
{
    auto garbage = std::make_shared<std::atomic<bool>>(false); // read by the thread to its end
    Connect(Supply(
        SpeIdn, [garbage] { return *garbage ? QString("xyz,abc,1,OFF,OFF,OFF,1") : MeasReply; }));
    ASSERT_TRUE(link->WaitMain(MainNotify::QuickUpdate, 3));
    struct Totals {
        double energy, charge, filt, peak;
    };
    QList<Totals> seen;
    // Snapshots while the thread waits on its error line: each holds the previous publication.
    link->onLog = [&](const QString &line) {
        if (line.contains("Reading Error: ["))
            seen << Totals{EnergyWh, ChargeAh, PsuCurrFilt, PowerPeak};
    };
    *garbage = true;
    ASSERT_TRUE(link->WaitLog("Reading Error: [", 5000, 3));
    link->onLog = nullptr;
    // All snapshots match the first, so the garbage replies moved no total, filter or peak.
    EXPECT_GT(seen[0].energy, 0);
    for (const Totals &t : seen) {
        EXPECT_EQ(t.energy, seen[0].energy);
        EXPECT_EQ(t.charge, seen[0].charge);
        EXPECT_EQ(t.filt, seen[0].filt);
        EXPECT_EQ(t.peak, seen[0].peak);
    }
    EXPECT_TRUE(link->comm.countLog("0\tReading Error: [xyz,abc,1,OFF,OFF,OFF,1]"));
    // Posted for replies whose voltage field is not a number, as "xyz" here.
    EXPECT_GE(link->main.count(MainNotify::RepairDecimalSeparator), 2);
    // The extra read after each bad reply costs a time-out.
    const int err = link->comm.indexOfLog("Reading Error: [");
    EXPECT_TRUE(Log().value(err + 1).startsWith("Recv error: 9997"));
}

TEST_F(LinkThread, RequestsOfTheMainThreadAreNeverLost)
{
    // ProgramRunning lets program seconds count; on TestClock the thread's time moves only as
    // PollAfter advances it.
    ProgramRunning = true;
    LinkHarness::UseTestClock();
    Connect(Supply(SpeIdn));
    ASSERT_TRUE(link->WaitMain(MainNotify::DeviceInfo));
    ASSERT_TRUE(PollAfter(85));
    // Each time the totals are cleared and the counter set while the thread runs its passes; the
    // next reading then carries exactly one poll's energy and the second that was set.
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        RequestTotalsReset();
        RequestProgramSeconds(5000 + i * 100);
        ASSERT_TRUE(PollAfter(85));
        // 2.778e-7 converts milliseconds to hours (about 1/3,600,000): 85 × 2.778e-7 × 4.987 ×
        // 0.514 ≈ 6.05e-5 Wh, one poll's worth, so the reset landed before this reading was added.
        EXPECT_DOUBLE_EQ(EnergyWh.load(), 85 * 2.778e-7 * 4.987 * 0.514);
        EXPECT_DOUBLE_EQ(ChargeAh.load(), 85 * 2.778e-7 * 0.514);
        // The 85 ms of the pass complete no second, so the value set stands.
        EXPECT_EQ(ProgramSeconds.load(), 5000 + i * 100);
    }
}

// On a model with a multimeter, which alone gets the multimeter page's lists.
TEST_F(LinkThread, CommandsReachTheWire)
{
    // Paused measuring keeps polls off the wire, so the replies read belong to the commands alone.
    MeasPaused = true;
    LinkHarness::UseTestClock();
    Connect(Supply(QStringLiteral("OWON,SPM3103,24371986,FV:V5.2.0")));
    ASSERT_TRUE(link->WaitLog("PSU Port: "));
    // Taken once nothing waits any more; carried out when the pass after it has begun.
    const auto run = [&](TThreadCmd code, const QString &text) {
        LinkCommands.Submit(code, text);
        return PumpUntil([] { return LinkCommands.Waiting() == 0; }) && TestClock::WaitReads(2);
    };

    // An empty part between semicolons is dropped: "VOLT 1;;CURR 2" goes out as "VOLT 1;CURR 2".
    ASSERT_TRUE(run(tcSendQuery, "VOLT 1;;CURR 2"));
    EXPECT_EQ(wire->sentLines().last(), "VOLT 1;CURR 2");
    ASSERT_TRUE(run(tcSendQuery, "*idn?"));
    EXPECT_EQ(Log().last(), "0\tECHO *idn?");

    // The macro's ";;" is cut to one ";"; its reply goes to MacroReply and ShowMacroReply is
    // posted with lParam 1.
    ASSERT_TRUE(run(tcMacro, "MEAS:VOLT?;;"));
    EXPECT_EQ(wire->sentLines().last(), "MEAS:VOLT?;");
    ASSERT_TRUE(link->WaitMain(MainNotify::ShowMacroReply));
    EXPECT_EQ(MacroReply.get(), "ECHO MEAS:VOLT?;");
    EXPECT_EQ(link->main.msgs.last().lParam, 1);

    // Setpoints are joined the same way, with their letters' case kept.
    ASSERT_TRUE(run(tcSetpoints, "volt 5.000;;curr 1.000;output 1"));
    EXPECT_EQ(wire->sentLines().last(), "volt 5.000;curr 1.000;output 1");

    const int sentBefore = int(wire->sentLines().size());
    // The list is split at line breaks: the empty middle line goes out empty, the trailing break
    // adds none, and the two commands are logged with their replies, empty when none came.
    ASSERT_TRUE(run(tcCmdList, "func:res\n\nres:rang?\n"));
    ASSERT_TRUE(
        PumpUntil([&] { return link->comm.count(CommRequest::RestartDmmFilterLater) >= 1; }));
    EXPECT_EQ(wire->sentLines().mid(sentBefore), QStringList({"func:res", "", "res:rang?"}));
    EXPECT_TRUE(link->comm.countLog("Send: [func:res] Recv: []"));
    EXPECT_TRUE(link->comm.countLog("Send: [res:rang?] Recv: [ECHO res:rang?]"));

    // A line that arrives unasked is read by tcReadReply, which logs it and then "read end".
    wire->push({"HELLO"});
    ASSERT_TRUE(run(tcReadReply, {}));
    EXPECT_EQ(Log().mid(Log().size() - 2), QStringList({"0\tHELLO", "read end"}));

    // Measuring paused: no poll went out all along.
    EXPECT_EQ(wire->countSent("MEAS:ALL:INFO?"), 0);
}

TEST_F(LinkThread, ReplyLoggingShowsEachReading)
{
    LinkHarness::UseTestClock();
    Connect(Supply(SpeIdn));
    ASSERT_TRUE(link->WaitMain(MainNotify::DeviceInfo));
    // The logged reply is followed by its values rounded to two decimals: 4.987 → 4.99, 0.514 →
    // 0.51, 2.560 → 2.56.
    const QString line = "0\t" + MeasReply + " 4.99 0.51 2.56 65";
    ASSERT_TRUE(PollAfter(85));
    EXPECT_EQ(link->comm.countLog(line), 0);
    LinkCommands.Submit(tcLogOn);
    // Waits until the command is taken and the thread waits again, so the next polls run with
    // logging on.
    ASSERT_TRUE(PumpUntil([] { return LinkCommands.Waiting() == 0; }) && TestClock::WaitIdle() > 0);
    ASSERT_TRUE(PollAfter(85));
    ASSERT_TRUE(PollAfter(85));
    EXPECT_EQ(link->comm.countLog(line), 2);
    LinkCommands.Submit(tcLogOff);
    ASSERT_TRUE(PumpUntil([] { return LinkCommands.Waiting() == 0; }) && TestClock::WaitIdle() > 0);
    ASSERT_TRUE(PollAfter(85));
    EXPECT_EQ(link->comm.countLog(line), 2);
}

// Disconnect and Connect at once while the old thread still waits for a reply: the new one
// starts only after the old one has ended, so it is never marked disconnected by it.
TEST_F(LinkThread, NewConnectionWaitsForThePreviousThreadToEnd)
{
    // A read longer than the whole switch keeps the old thread waiting on its reply when Terminate
    // comes.
    RecvTimeoutMs = 1200;
    std::atomic<bool> silent{false};
    auto second = std::make_shared<FakeWire>();
    second->setResponder(Supply(SpeIdn));
    std::atomic<int> made{0};
    SerialFactory = [&, first = wire, second] {
        return std::unique_ptr<SerialLink>(new FakeSerial(made++ == 0 ? first : second));
    };
    Connect(Supply(SpeIdn, [&] { return silent ? QString() : MeasReply; }));
    ASSERT_TRUE(link->WaitMain(MainNotify::QuickUpdate, 1));
    silent = true;
    const int polls = wire->countSent("MEAS:ALL:INFO?");
    // Waits for a poll sent after the silence, so the old thread is inside its long read.
    ASSERT_TRUE(PumpUntil([&] { return wire->countSent("MEAS:ALL:INFO?") > polls; }));

    QPointer<TClntTcpTh> old = link->thread;
    old->Terminate();
    link->Start("ttyFAKE", 9600);
    ASSERT_TRUE(PumpUntil([&] { return old.isNull(); }));
    ASSERT_TRUE(link->WaitLog("Running ...", 20000, 2));
    ASSERT_TRUE(link->WaitMain(MainNotify::DeviceInfo, 2)); // posted once the new loop runs
    EXPECT_TRUE(Connected.load());
    const QStringList log = Log();
    // The old thread's end is logged before the new start, so the new connection is never marked
    // disconnected by it.
    EXPECT_LT(log.indexOf("Ending..."), log.lastIndexOf("Starting ... ttyFAKE at 9600"));
    EXPECT_EQ(wire->sentLines().last(), "SYST:LOC");
    EXPECT_EQ(second->sentLines().value(0), "*IDN?");
}

// A port whose sending raises once armed; its error number and text stay those of the last
// receive.
class ThrowingSendSerial : public FakeSerial
{
public:
    ThrowingSendSerial(std::shared_ptr<FakeWire> w, std::shared_ptr<std::atomic<bool>> armed)
        : FakeSerial(std::move(w)), m_armed(std::move(armed))
    {}
    void SendString(const QString &text) override
    {
        // Raising here skips FakeSerial::SendString and its setErr, so LastError still holds the
        // last receive's result.
        if (*m_armed)
            throw std::runtime_error("write failed");
        FakeSerial::SendString(text);
    }

private:
    std::shared_ptr<std::atomic<bool>> m_armed;
};

// A send that raises keeps the error of the receive before it, and reports it with its text.
TEST_F(LinkThread, SendThatRaisesReportsTheErrorStillStanding)
{
    auto armed = std::make_shared<std::atomic<bool>>(false);
    SerialFactory = [w = wire, armed] {
        return std::unique_ptr<SerialLink>(new ThrowingSendSerial(w, armed));
    };
    Connect(Supply(SpeIdn));
    ASSERT_TRUE(link->WaitMain(MainNotify::QuickUpdate, 1));
    *armed = true;
    ASSERT_TRUE(link->WaitLog("Send error: "));
    // The number and text reported are those of the last receive, a time-out, not of the failed
    // send.
    EXPECT_EQ(Log().value(link->comm.indexOfLog("Send error: ")).toStdString(),
              "Send error: 9997\tTimeout during operation");
    EXPECT_TRUE(PumpUntil([&] { return link->comm.count(CommRequest::Disconnect) >= 1; }));
}

TEST_F(LinkThread, UnpluggedCableEndsInADisconnectRequest)
{
    Connect(Supply(SpeIdn));
    ASSERT_TRUE(link->WaitMain(MainNotify::QuickUpdate, 2));
    {
        // unplugged is set under the wire's lock and the waiters woken, so a read already waiting
        // ends at once instead of after its time-out.
        std::lock_guard<std::mutex> lock(wire->m);
        wire->unplugged = true;
    }
    wire->cv.notify_all();
    ASSERT_TRUE(PumpUntil([&] { return link->thread.isNull(); }));
    EXPECT_GE(link->comm.count(CommRequest::Disconnect), 1);
    // Sends then fail with error 5, which leads to the disconnect; the thread still posts
    // ThreadEnded exactly once.
    EXPECT_TRUE(link->comm.countLog("Send error: 5\tInput/output error"));
    EXPECT_EQ(link->main.count(MainNotify::ThreadEnded), 1);
}

} // namespace
