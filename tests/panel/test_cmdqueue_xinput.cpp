// The operator's commands, given by X events faster than the supply takes them, reach it in the
// order given: the built program on a window-managed X screen against a simulated SPM supply.
// The program reports what its multimeter page shows on stderr (JUX_TEST_TRACE_DMM).
#include "support/pump.h"
#include "support/xprogramtest.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// A command reaches the supply within this after the one before it (the program's next pass).
constexpr int Reaction = BusyBoundMs(XWait::ReactionMs);
const QString Poll = QStringLiteral("MEAS:ALL:INFO?;CONF:ALL?");

// Where the first command from `after` on that begins with `start` stands; -1 when none does.
qsizetype IndexOf(const QStringList &commands, const QString &start, qsizetype after = 0)
{
    for (qsizetype i = after; i < commands.size(); ++i)
        if (commands[i].startsWith(start))
            return i;
    return -1;
}

// The program against a simulated SPM3103, its main window in front once the meter has reported
// its start: DC voltage in the 200 mV range.
class CommandQueueXInput : public XProgramTest
{
protected:
    void Start(const QString &serial)
    {
        ASSERT_NO_FATAL_FAILURE(StartSupply("SPM3103", serial));
        ASSERT_NO_FATAL_FAILURE(StartScreen());
        program = std::make_unique<ProgramCopy>(home.path(),
                                                QStringList{"//address=" + sim->Path(), "/c"},
                                                x->name, QStringList{"JUX_TEST_TRACE_DMM=1"});
        ASSERT_FALSE(
            program->WaitFor("dmm: function 0, range 1 of .*", XWait::IdentifyMs).isEmpty())
            << program->Trace();
        in = std::make_unique<XInput>(x->name);
        ASSERT_TRUE(in->ActivateWindow("JUX Controller: SPM3103 " + serial));
    }
    // What the supply received apart from the polls, from its line `from` on.
    QStringList Commands(qsizetype from) const { return sim->LinesApartFrom(Poll, from); }
};

// Auto in the range group (a list of three lines, a second each, since they get no reply), at
// once Voltage AC in the function group, then a setpoint: each reaches the supply, in that order,
// and the page stays on Voltage AC.
TEST_F(CommandQueueXInput, AutoThenVoltageAcThenASetpointAllReachTheSupplyInOrder)
{
    ASSERT_NO_FATAL_FAILURE(Start("Q28"));

    const qsizetype from = sim->Lines().size();
    ASSERT_TRUE(in->Keys({"alt+r", "Left", "alt+u", "Right", "alt+v"}));
    ASSERT_TRUE(in->Type("4"));
    ASSERT_TRUE(in->Keys({"Return"}));
    // Each in its turn, a reaction after the one before: the end of Auto's list, the function,
    // the setpoint.
    for (const char *next : {"volt:dc:rang:auto on", "func:volt:ac", "volt 4.000;"})
        ASSERT_TRUE(PumpUntil([&] { return IndexOf(Commands(from), next) >= 0; }, Reaction))
            << next << " not sent: " << Commands(from).join('|').toStdString();
    const QStringList sent = Commands(from);
    SCOPED_TRACE(sent.join('|').toStdString());
    const qsizetype autoOn = IndexOf(sent, "volt:dc:rang:auto on");
    const qsizetype ac = IndexOf(sent, "func:volt:ac");
    ASSERT_GE(autoOn, 0);
    ASSERT_GT(ac, autoOn);
    EXPECT_GT(IndexOf(sent, "volt 4.000;"), ac);
    // The readings after the commands report AC voltage, and so does the page.
    EXPECT_FALSE(program->WaitFor("dmm: function 1, range .*", XWait::ReactionMs).isEmpty())
        << program->Trace();
}

// Auto, then three ranges one step at a time, then a setpoint, all while Auto's list still runs:
// every range goes out in turn, and the setpoint after them.
TEST_F(CommandQueueXInput, RangesStepByStepThenASetpointAllReachTheSupplyInOrder)
{
    ASSERT_NO_FATAL_FAILURE(Start("Q29"));

    const qsizetype from = sim->Lines().size();
    ASSERT_TRUE(in->Keys({"alt+r", "Left", "Right", "Right", "Right", "alt+v"}));
    ASSERT_TRUE(in->Type("3"));
    ASSERT_TRUE(in->Keys({"Return"}));
    // Each in its turn, a reaction after the one before: the end of Auto's list, the three ranges,
    // the setpoint.
    for (const QString next :
         {"volt:dc:rang:auto on", "volt:dc:rang 200e-3", "volt:dc:rang 2", "volt:dc:rang 20"})
        ASSERT_TRUE(PumpUntil([&] { return Commands(from).contains(next); }, Reaction))
            << next.toStdString() << " not sent: " << Commands(from).join('|').toStdString();
    ASSERT_TRUE(PumpUntil([&] { return IndexOf(Commands(from), "volt 3.000;") >= 0; }, Reaction))
        << Commands(from).join('|').toStdString();
    QStringList sent = Commands(from);
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_TRUE(sent.takeLast().startsWith("volt 3.000;")) << sent.join('|').toStdString();
    EXPECT_EQ(sent.join('|').toStdString(),
              "volt:dc:rang 1000|volt:dc:rang:auto on||volt:dc:rang 200e-3|volt:dc:rang 2|"
              "volt:dc:rang 20");
}

} // namespace
