// The multimeter page of the built program on a window-managed X screen, driven by X events as a
// person drives it, against a simulated SPM supply: a range chosen with the arrow keys after a
// change of function reaches the supply. The program reports what its page shows on stderr
// (JUX_TEST_TRACE_DMM); the test waits for those lines and for what the supply received.
#include "dmmtrace.h"
#include "support/psusim.h"
#include "support/pump.h"
#include "support/xsession.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString Poll = QStringLiteral("MEAS:ALL:INFO?;CONF:ALL?");

// What the supply received apart from the polls, from its line `from` on.
QStringList Commands(const PsuSim &sim, qsizetype from)
{
    return sim.LinesApartFrom(Poll, from);
}

// A command the keys asked for reaches the supply within this (the program's next pass).
constexpr int Reaction = BusyBoundMs(XWait::ReactionMs);

TEST(DmmXInput, ArrowKeysChooseTheRangeAfterAFunctionChange)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    PsuSim sim({"--model", "SPM3103", "--serial", "DMM42"});
    ASSERT_TRUE(sim.Started()) << sim.Error().toStdString();
    WindowManagedDisplay x(home.path());
    ASSERT_TRUE(x.managed) << "Xvfb and openbox are needed (scripts/setup installs them)";
    ProgramCopy p(home.path(), {"//address=" + sim.Path(), "/c"}, x.name, {"JUX_TEST_TRACE_DMM=1"});
    // The meter starts on DC voltage in its 200 mV range.
    ASSERT_FALSE(p.WaitFor(Shown(0, 1, DcItems), XWait::IdentifyMs).isEmpty()) << p.Trace();
    XInput in(x.name);
    ASSERT_TRUE(in.ActivateWindow("JUX Controller: SPM3103 DMM42"));

    // The range group's shortcut, then one step right: "2".
    qsizetype from = sim.Lines().size();
    ASSERT_TRUE(in.Keys({"alt+r", "Right"}));
    ASSERT_TRUE(PumpUntil([&] { return !Commands(sim, from).isEmpty(); }, Reaction)) << p.Trace();
    EXPECT_EQ(Commands(sim, from).join('|').toStdString(), "volt:dc:rang 2");
    ASSERT_FALSE(p.WaitFor(Shown(0, 2, DcItems), XWait::ReactionMs).isEmpty()) << p.Trace();

    // The function group's shortcut, one step right: AC voltage, which the page then shows in
    // its 200 mV range, checked from code while the keyboard is elsewhere.
    from = sim.Lines().size();
    ASSERT_TRUE(in.Keys({"alt+u", "Right"}));
    ASSERT_TRUE(PumpUntil([&] { return !Commands(sim, from).isEmpty(); }, Reaction)) << p.Trace();
    EXPECT_EQ(Commands(sim, from).join('|').toStdString(), "func:volt:ac");
    ASSERT_FALSE(p.WaitFor(Shown(1, 1, AcItems), XWait::ReactionMs).isEmpty()) << p.Trace();

    // Back in the range group, two steps right from the checked 200m: "2", then "20", both sent
    // in turn although the first holds the link for a second. Then once more by the shortcut
    // (which the macro tab shares) and one step right: "200".
    from = sim.Lines().size();
    ASSERT_TRUE(in.Keys({"alt+r", "Right", "Right", "alt+r", "Right"}));
    const QStringList wanted{"volt:ac:rang 2", "volt:ac:rang 20", "volt:ac:rang 200"};
    // Each command in its turn, a reaction after the one before.
    for (qsizetype n = 1; n <= wanted.size(); ++n)
        ASSERT_TRUE(PumpUntil([&] { return Commands(sim, from).size() >= n; }, Reaction))
            << Commands(sim, from).join('|').toStdString();
    EXPECT_EQ(Commands(sim, from).join('|').toStdString(), wanted.join('|').toStdString());
    EXPECT_FALSE(p.WaitFor(Shown(1, 4, AcItems), XWait::ReactionMs).isEmpty()) << p.Trace();
}

} // namespace
