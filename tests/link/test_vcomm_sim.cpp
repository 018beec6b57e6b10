// The communication window with a real connection: its thread on the serial port against the
// simulated supply.
#include "link/vcomm_fixture.h"
#include "support/psusim.h"
#include "threadharness.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <functional>

namespace {

class VcommSimTest : public VcommTest
{
protected:
    void TearDown() override
    {
        // No thread of this test may outlive it, also when the test stopped halfway.
        if (Connected)
            w->disconnectbClick();
        EXPECT_TRUE(WaitFor([] { return TClntTcpTh::RunningCount() == 0; }, 20000));
        VcommTest::TearDown();
        LinkClock = &GetTickMs;
    }

    static bool WaitFor(const std::function<bool()> &pred, int timeoutMs)
    {
        return QTest::qWaitFor(pred, timeoutMs);
    }

    bool LogHas(const QString &part) const
    {
        for (const QString &l : LogLines())
            if (l.contains(part))
                return true;
        return false;
    }
    int LogIndex(const QString &part) const
    {
        const QStringList lines = LogLines();
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(part))
                return i;
        return -1;
    }

    bool ConnectTo(const QString &port)
    {
        CommForm(*w)->hoste->setText(port);
        CommForm(*w)->connectb->click();
        return WaitFor([] { return Connected.load(); }, 20000);
    }

    // Disconnect and wait until the thread has sent its last line and said that it has ended.
    bool DisconnectAndWaitEnd()
    {
        const size_t ended = MainGot(MainNotify::ThreadEnded).size();
        CommForm(*w)->disconnectb->click();
        return WaitFor([&] { return MainGot(MainNotify::ThreadEnded).size() > ended; }, 20000);
    }

    void ExpectLook(bool connected)
    {
        EXPECT_EQ(CommForm(*w)->connectb->isEnabled(), !connected);
        EXPECT_TRUE(CommForm(*w)->disconnectb->isEnabled());
        EXPECT_EQ(CommForm(*w)->sendb->isEnabled(), connected);
    }
};

TEST_F(VcommSimTest, ConnectCommandsSetpointsDisconnectAndConnectAgain)
{
    PsuSim sim;
    ASSERT_TRUE(sim.Started()) << sim.Error().toStdString();
    CommForm(*w)->porte->setText(QStringLiteral("9600x"));
    LinkClock = &TestClock::Read; // the thread polls when the test moves its clock on
    ASSERT_TRUE(ConnectTo(sim.Path()));
    ExpectLook(true);
    ASSERT_EQ(MainGot(MainNotify::Connected).size(), 1u);
    EXPECT_EQ(MainGot(MainNotify::Connected)[0].lParam, 2);
    EXPECT_TRUE(LogHas(" at 115200"));

    CommForm(*w)->ScpiCmdCB->setEditText(QStringLiteral("*IDN?"));
    CommForm(*w)->sendb->click();
    ASSERT_TRUE(WaitFor([&] { return LogHas(QStringLiteral("0\tOWON,SPE3103,")); }, 20000));
    EXPECT_LT(LogIndex(QStringLiteral("SEND> *IDN?")),
              LogIndex(QStringLiteral("0\tOWON,SPE3103,")));

    VoltSetpoint = 5.0;
    CurrSetpoint = 1.0;
    OutputCmd = 1;
    Request(CommRequest::SendSetpoints);
    EXPECT_TRUE(sim.WaitForLine(QStringLiteral("volt 5.000;curr 1.000;output 1"), 20000));
    EXPECT_TRUE(LogHas(QStringLiteral("SEND> volt 5.000;curr 1.000;output 1")));

    // The thread integrates and counts on its own; the window's requests still take effect and
    // come back with the next reading.
    const auto reading = [&] {
        const size_t readings = MainGot(MainNotify::QuickUpdate).size();
        TestClock::Advance(85);
        return WaitFor([&] { return MainGot(MainNotify::QuickUpdate).size() > readings; }, 20000);
    };
    ASSERT_TRUE(reading() && reading() && reading());
    const double before = EnergyWh;
    EXPECT_GT(before, 0);
    Request(CommRequest::ResetTotals);
    ASSERT_TRUE(reading());
    EXPECT_LT(EnergyWh.load(), before);
    Request(CommRequest::SetProgramSeconds, 1234);
    ASSERT_TRUE(reading());
    EXPECT_EQ(ProgramSeconds.load(), 1234);
    Request(CommRequest::ResetProgramSeconds);
    ASSERT_TRUE(reading());
    EXPECT_EQ(ProgramSeconds.load(), 0);

    ASSERT_TRUE(DisconnectAndWaitEnd());
    ExpectLook(false);
    // The thread has ended; the supply reads its last line in its own time.
    ASSERT_TRUE(sim.WaitForLine(QStringLiteral("SYST:LOC"), 20000));
    EXPECT_EQ(sim.Lines().last(), "SYST:LOC");
    EXPECT_EQ(MainGot(MainNotify::Disconnected).size(), 1u);

    const int idnBefore = int(sim.Lines().count(QStringLiteral("*IDN?")));
    ASSERT_TRUE(ConnectTo(sim.Path()));
    EXPECT_EQ(sim.Lines().count(QStringLiteral("*IDN?")), idnBefore + 1);
    ASSERT_TRUE(DisconnectAndWaitEnd());
}

// On the test's clock the thread polls only when the test lets time pass, so what reaches the
// supply after the line is known whatever the machine's speed.
TEST_F(VcommSimTest, WithoutAutoMeasuringTheLineGoesFirstThenOneMeasurement)
{
    PsuSim sim;
    ASSERT_TRUE(sim.Started()) << sim.Error().toStdString();
    LinkClock = &TestClock::Read;
    ASSERT_TRUE(ConnectTo(sim.Path()));
    CommForm(*w)->measautomn->trigger();
    ASSERT_TRUE(MeasPaused);
    ASSERT_TRUE(TestClock::WaitReads(2)); // a whole pass has begun since: the thread idles
    const int start = int(sim.Lines().size());
    TestClock::Advance(100); // a poll would be due, but measuring is off
    VoltSetpoint = 2.5;
    CurrSetpoint = 0.2;
    OutputCmd = 1;
    Request(CommRequest::SendSetpoints);
    // The main window's countdown can end before the thread has taken the line.
    Request(CommRequest::MeasureOnce);
    ASSERT_TRUE(sim.WaitForLine(QStringLiteral("volt 2.500;curr 0.200;output 1"), 20000));
    ASSERT_TRUE(sim.WaitForLineCount(start + 2, 20000));
    ASSERT_TRUE(TestClock::WaitReads(10));
    TestClock::Advance(100);
    ASSERT_TRUE(TestClock::WaitReads(10));
    const QStringList after = sim.Lines().mid(start);
    ASSERT_GE(after.size(), 2);
    EXPECT_EQ(after[0], "volt 2.500;curr 0.200;output 1");
    EXPECT_TRUE(after[1].startsWith("MEAS:ALL:INFO?"));
    EXPECT_EQ(after.size(), 2); // one measurement, then idle
    ASSERT_TRUE(DisconnectAndWaitEnd());
}

TEST_F(VcommSimTest, DisconnectFromASilentSupplyIsImmediate)
{
    PsuSim sim;
    ASSERT_TRUE(sim.Started()) << sim.Error().toStdString();
    ASSERT_TRUE(ConnectTo(sim.Path()));
    RecvTimeoutMs = 3000; // each read of the silent supply waits 3 s: the window must not
    ASSERT_TRUE(sim.Control(QStringLiteral("silent 1")));
    ASSERT_TRUE(WaitFor([&] { return LogHas(QStringLiteral("Recv error: ")); }, 20000));

    CommForm(*w)->disconnectb->click();
    EXPECT_EQ(TClntTcpTh::RunningCount(), 1); // still in its read
    ExpectLook(false);
    EXPECT_EQ(MainGot(MainNotify::Disconnected).size(), 1u);
    // The thread finishes its read on its own and still returns the supply to local control.
    EXPECT_TRUE(sim.WaitForLine(QStringLiteral("SYST:LOC"), 20000));
    EXPECT_TRUE(WaitFor([&] { return !MainGot(MainNotify::ThreadEnded).empty(); }, 20000));
}

TEST_F(VcommSimTest, BadPortNameEndsInConnectionErrorAndDisconnect)
{
    for (const QString &port : {QString(), QStringLiteral("/nonexistent/ttyNONE")}) {
        SCOPED_TRACE(port.toStdString());
        CommForm(*w)->clearlogmn->trigger();
        const size_t disconnects = MainGot(MainNotify::Disconnected).size();
        CommForm(*w)->hoste->setText(port);
        CommForm(*w)->connectb->click();
        ExpectLook(true); // the look changes at once, before the thread reports anything
        ASSERT_TRUE(
            WaitFor([&] { return MainGot(MainNotify::Disconnected).size() > disconnects; }, 20000));
        ExpectLook(false);
        const int err = LogIndex(QStringLiteral("Connection error:"));
        ASSERT_GE(err, 0);
        EXPECT_TRUE(LogHas(QStringLiteral(". Connection closed!")));
        EXPECT_FALSE(Connected);
        // The failed thread sees the request to end and frees itself.
        ASSERT_TRUE(WaitFor([] { return TClntTcpTh::RunningCount() == 0; }, 20000));
    }
}

TEST_F(VcommSimTest, ConnectWhileConnectedEndsTheEarlierThreadFirst)
{
    PsuSim sim;
    ASSERT_TRUE(sim.Started()) << sim.Error().toStdString();
    ASSERT_TRUE(ConnectTo(sim.Path()));
    // E.g. the automatic connection arriving after a click on Connect.
    Request(CommRequest::Connect);
    ASSERT_TRUE(WaitFor([&] { return MainGot(MainNotify::ThreadEnded).size() == 1; }, 20000));
    EXPECT_TRUE(WaitFor(
        [&] { return sim.Lines().count(QStringLiteral("*IDN?")) == 2 && Connected; }, 20000));
    ASSERT_TRUE(DisconnectAndWaitEnd());
    ASSERT_TRUE(WaitFor([] { return TClntTcpTh::RunningCount() == 0; }, 20000));
    EXPECT_EQ(MainGot(MainNotify::ThreadEnded).size(), 2u); // no thread is left running
    EXPECT_FALSE(Connected);
}

TEST_F(VcommSimTest, RequestConnectStartsWithoutDetailedLogging)
{
    PsuSim sim;
    ASSERT_TRUE(sim.Started()) << sim.Error().toStdString();
    CommForm(*w)->hoste->setText(sim.Path());
    CommForm(*w)->logingmi->setChecked(true);
    QElapsedTimer t;
    t.start();
    w->RequestConnect();
    EXPECT_GE(t.elapsed(), 300);
    EXPECT_FALSE(CommForm(*w)->logingmi->isChecked());
    ASSERT_TRUE(WaitFor([] { return Connected.load(); }, 20000));
    ASSERT_TRUE(DisconnectAndWaitEnd());
}

} // namespace

// ---- the operator's commands reach the supply in the order given ----

namespace {

struct OperatorStep {
    enum Kind { List, Setpoint, MeasureOnce } kind;
    QString text; // the list, or the voltage of the setpoint line
};

class VcommOrderTest : public VcommSimTest
{
protected:
    void Give(const OperatorStep &s)
    {
        switch (s.kind) {
        case OperatorStep::List: ASSERT_TRUE(w->QueueCommandList(s.text)); break;
        case OperatorStep::Setpoint:
            VoltSetpoint = s.text.toDouble();
            CurrSetpoint = 0;
            OutputCmd = 0;
            Request(CommRequest::SendSetpoints);
            break;
        case OperatorStep::MeasureOnce: Request(CommRequest::MeasureOnce); break;
        }
    }
};

} // namespace

// A multimeter list takes a second a line (its lines get no reply), so what the operator gives
// meanwhile waits. Nothing that waits may be replaced by a command of another kind: the supply
// gets every command, in the order given.
TEST_F(VcommOrderTest, EveryCommandGivenWhileAListRunsReachesTheSupplyInOrder)
{
    using S = OperatorStep;
    const struct {
        const char *name;
        std::vector<OperatorStep> steps; // the first one is running when the others come
        QStringList wire;                // what the supply gets, in order
    } rows[] = {
        {"Auto, Voltage AC, a setpoint",
         {{S::List, "volt:dc:rang:auto on"}, {S::List, "func:volt:ac"}, {S::Setpoint, "4"}},
         {"volt:dc:rang:auto on", "func:volt:ac", "volt 4.000;curr 0.000;output 0"}},
        {"Auto, 20, 2, a setpoint",
         {{S::List, "volt:dc:rang:auto on"},
          {S::List, "volt:dc:rang 20"},
          {S::List, "volt:dc:rang 2"},
          {S::Setpoint, "3"}},
         {"volt:dc:rang:auto on", "volt:dc:rang 20", "volt:dc:rang 2",
          "volt 3.000;curr 0.000;output 0"}},
        {"Auto, 20, a single measurement",
         {{S::List, "volt:dc:rang:auto on"}, {S::List, "volt:dc:rang 20"}, {S::MeasureOnce, {}}},
         {"volt:dc:rang:auto on", "volt:dc:rang 20", "MEAS:ALL:INFO?"}},
        {"a setpoint, a newer one in its place (the latest wins), a list",
         {{S::List, "volt:dc:rang:auto on"},
          {S::Setpoint, "1"},
          {S::Setpoint, "2"},
          {S::List, "func:volt:ac"}},
         {"volt:dc:rang:auto on", "volt 2.000;curr 0.000;output 0", "func:volt:ac"}},
    };
    PsuSim sim({"--model", "SPM3103"});
    ASSERT_TRUE(sim.Started()) << sim.Error().toStdString();
    LinkClock = &TestClock::Read;       // no poll but the single measurements: the wire holds only
    ASSERT_TRUE(ConnectTo(sim.Path())); // what the operator gave
    CommForm(*w)->measautomn->trigger();
    ASSERT_TRUE(MeasPaused);
    ASSERT_TRUE(TestClock::WaitReads(2));
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        const int start = int(sim.Lines().size());
        TestClock::Advance(1000); // a single measurement is due at once
        Give(r.steps[0]);
        ASSERT_TRUE(sim.WaitForLine(r.steps[0].text, 20000));
        for (size_t i = 1; i < r.steps.size(); ++i)
            Give(r.steps[i]);
        ASSERT_TRUE(sim.WaitForLineCount(start + int(r.wire.size()), 20000));
        // Whatever else were still to come would come within the next pass.
        ASSERT_TRUE(TestClock::WaitReads(3));
        QStringList got = sim.Lines().mid(start);
        for (QString &line : got)
            if (line.startsWith(QLatin1String("MEAS:ALL:INFO?")))
                line = QStringLiteral("MEAS:ALL:INFO?");
        EXPECT_EQ(got.join(u'|').toStdString(), r.wire.join(u'|').toStdString());
    }
    ASSERT_TRUE(DisconnectAndWaitEnd());
}

// ---- every reply read as the answer to its own question ----

// The multimeter's line comes later than the poll waits for it; the next question on any path
// (typed, macro, multimeter list) is asked before it has come. It is set aside, not taken for
// that question's reply.
TEST_F(VcommSimTest, ALateMultimeterLineIsTakenForNoOtherQuestion)
{
    enum Path { Typed, Macro, List };
    const struct {
        const char *name;
        Path path;
        QString text;
        QString shown; // the whole reply as shown (a pattern); the list's log line
    } rows[] = {
        {"typed query", Typed, "*IDN?", "OWON,SPM3103,[^;]*"},
        {"typed line of two queries", Typed, "MEAS:VOLT?;MEAS:CURR?", "0\\.000;0\\.000"},
        {"macro", Macro, "*IDN?", "OWON,SPM3103,[^;]*"},
        {"macro line of two queries", Macro, "MEAS:VOLT?;MEAS:CURR?", "0\\.000;0\\.000"},
        {"multimeter list", List, "volt:dc:rang 20",
         "\\S+ Send: \\[volt:dc:rang 20\\] Recv: \\[\\]"},
    };
    PsuSim sim({"--model", "SPM3103", "--dmm-delay", "700"});
    ASSERT_TRUE(sim.Started()) << sim.Error().toStdString();
    LinkClock = &TestClock::Read;
    ASSERT_TRUE(ConnectTo(sim.Path()));
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        CommForm(*w)->clearlogmn->trigger();
        const std::uint64_t readings = PsuReadingNo;
        TestClock::Advance(1000); // a poll, which stops waiting for the meter's line
        ASSERT_TRUE(WaitFor([&] { return PsuReadingNo > readings; }, 20000));
        const size_t macroReplies = MainGot(MainNotify::ShowMacroReply).size();
        const QRegularExpression shown(QRegularExpression::anchoredPattern(r.shown));
        switch (r.path) {
        case Typed: {
            CommForm(*w)->ScpiCmdCB->setEditText(r.text);
            CommForm(*w)->sendb->click();
            const QRegularExpression replyLine(QStringLiteral("^\\S+ -?\\d+\\t"));
            ASSERT_TRUE(WaitFor([&] { return !LogLines().filter(replyLine).isEmpty(); }, 20000));
            const QString line = LogLines().filter(replyLine).join(u'|').section(u' ', 1);
            EXPECT_TRUE(line.startsWith(QLatin1String("0\t"))) << line.toStdString();
            EXPECT_TRUE(shown.match(line.section(u'\t', 1)).hasMatch()) << line.toStdString();
            break;
        }
        case Macro:
            MacroCmdText = r.text;
            Request(CommRequest::RunMacro);
            ASSERT_TRUE(WaitFor(
                [&] { return MainGot(MainNotify::ShowMacroReply).size() > macroReplies; }, 20000));
            EXPECT_TRUE(shown.match(MacroReply.get()).hasMatch()) << MacroReply.get().toStdString();
            break;
        case List:
            ASSERT_TRUE(w->QueueCommandList(r.text));
            ASSERT_TRUE(WaitFor([&] { return LogHas(QStringLiteral("Send: [") + r.text); }, 20000));
            EXPECT_FALSE(LogLines().filter(shown).isEmpty());
            break;
        }
        // The next poll reads its own reply.
        const std::uint64_t before = PsuReadingNo;
        TestClock::Advance(1000);
        ASSERT_TRUE(WaitFor([&] { return PsuReadingNo > before; }, 20000));
        EXPECT_FALSE(LogHas(QStringLiteral("Reading Error")));
    }
    ASSERT_TRUE(DisconnectAndWaitEnd());
}

// However a command's questions are laid out, over a macro's lines or joined by ";" on one line,
// each gets its own reply: all are shown, and none is left on the wire for the poll to take as
// its reading. On a multimeter model the supply's replies come as lines the link joins when they
// wait together: each is still read once.
TEST_F(VcommSimTest, EveryQuestionOfACommandIsAnsweredAndNoReplyIsLeftForThePoll)
{
    enum Path { Typed, Macro };
    const struct {
        const char *name;
        Path path;
        QString text;  // as the operator gives it (a macro as the macro table holds it)
        QString wire;  // what the supply gets, "|" between lines
        QString shown; // the replies as the log or the status bar shows them
    } rows[] = {
        {"typed, two queries on a line", Typed, "MEAS:VOLT?;MEAS:CURR?", "MEAS:VOLT?;MEAS:CURR?",
         "5.000;0.500"},
        {"typed, doubled semicolons, a command and an empty part between the queries", Typed,
         "meas:volt?;;volt 5.000;;;:MEAS:CURR? ", "meas:volt?;volt 5.000;;:MEAS:CURR? ",
         "5.000;0.500"},
        {"macro, two queries on a line", Macro, "MEAS:VOLT?;MEAS:CURR?", "MEAS:VOLT?;MEAS:CURR?",
         "5.000;0.500"},
        {"macro, a query on each line", Macro, "MEAS:VOLT?\\nMEAS:CURR?", "MEAS:VOLT?|MEAS:CURR?",
         "5.000;0.500"},
        {"macro, queries and a command over two lines", Macro, "OUTP?;MEAS:VOLT?\\nvolt 5;CURR?",
         "OUTP?;MEAS:VOLT?|volt 5;CURR?", "ON;5.000;1.000"},
    };
    for (const char *model : {"SPE3103", "SPM3103"}) {
        SCOPED_TRACE(model);
        PsuSim sim({"--model", model});
        ASSERT_TRUE(sim.Started()) << sim.Error().toStdString();
        LinkClock = &TestClock::Read;
        ASSERT_TRUE(ConnectTo(sim.Path()));
        VoltSetpoint = 5.0;
        CurrSetpoint = 1.0;
        OutputCmd = 1;
        Request(CommRequest::SendSetpoints);
        ASSERT_TRUE(sim.WaitForLine(QStringLiteral("volt 5.000;curr 1.000;output 1"), 20000));
        for (const auto &r : rows) {
            SCOPED_TRACE(r.name);
            CommForm(*w)->clearlogmn->trigger();
            const qsizetype start = sim.Lines().size();
            if (r.path == Typed) {
                CommForm(*w)->ScpiCmdCB->setEditText(r.text);
                CommForm(*w)->sendb->click();
                // The replies are logged as one line: the error number, a TAB, the replies.
                const QRegularExpression replyLine(QStringLiteral("^\\S+ -?\\d+\\t"));
                ASSERT_TRUE(
                    WaitFor([&] { return !LogLines().filter(replyLine).isEmpty(); }, 20000));
                EXPECT_EQ(LogLines().filter(replyLine).join(u'|').section(u' ', 1).toStdString(),
                          ("0\t" + r.shown).toStdString());
            } else {
                const size_t macroReplies = MainGot(MainNotify::ShowMacroReply).size();
                MacroCmdText = r.text;
                Request(CommRequest::RunMacro);
                ASSERT_TRUE(WaitFor(
                    [&] { return MainGot(MainNotify::ShowMacroReply).size() > macroReplies; },
                    20000));
                EXPECT_EQ(MacroReply.get().toStdString(), r.shown.toStdString());
            }
            const std::uint64_t before = PsuReadingNo;
            TestClock::Advance(1000);
            ASSERT_TRUE(WaitFor([&] { return PsuReadingNo > before; }, 20000));
            QStringList wire = sim.Lines().mid(start);
            wire.removeIf(
                [](const QString &l) { return l.startsWith(QLatin1String("MEAS:ALL:")); });
            EXPECT_EQ(wire.join(u'|').toStdString(), r.wire.toStdString());
            EXPECT_FALSE(LogHas(QStringLiteral("Reading Error")));
            EXPECT_FALSE(LogHas(QStringLiteral("Recv error")));
            EXPECT_DOUBLE_EQ(PsuVolt.load(), 5.0); // 5 V on the simulator's 10 ohm
            EXPECT_DOUBLE_EQ(PsuCurr.load(), 0.5);
        }
        ASSERT_TRUE(DisconnectAndWaitEnd());
    }
}

// The multimeter page's commands never reach a supply that has no multimeter, however they came
// into the queue.
TEST_F(VcommSimTest, NoMultimeterCommandGoesToASupplyWithoutAMultimeter)
{
    PsuSim sim({"--model", "SPE3103"});
    ASSERT_TRUE(sim.Started()) << sim.Error().toStdString();
    ASSERT_TRUE(ConnectTo(sim.Path()));
    ASSERT_TRUE(w->QueueCommandList(QStringLiteral("func:volt:ac")));
    ASSERT_TRUE(w->QueueCommandList(QStringLiteral("volt:dc:rang 200e-3")));
    CommForm(*w)->ScpiCmdCB->setEditText(QStringLiteral("SYST:BEEP")); // a mark behind them
    CommForm(*w)->sendb->click();
    ASSERT_TRUE(sim.WaitForLine(QStringLiteral("SYST:BEEP"), 20000));
    EXPECT_FALSE(sim.Lines().contains(QStringLiteral("func:volt:ac")));
    EXPECT_FALSE(sim.Lines().contains(QStringLiteral("volt:dc:rang 200e-3")));
    EXPECT_TRUE(LogHas(QStringLiteral("No multimeter, not sent: [func:volt:ac]")));
    ASSERT_TRUE(DisconnectAndWaitEnd());
}
