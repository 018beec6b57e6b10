// End to end by X events: a command typed into the communication window's command box of the
// built program, on a window-managed X screen, and sent with Enter; the simulated supply's
// received lines show what reached it.
#include "link/vcomm.h"
#include "support/commandbox.h"
#include "support/psusim.h"
#include "support/pump.h"
#include "support/xsession.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(VcommXEndToEnd, CommandTypedInTheBoxIsSentWithEnter)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    PsuSim sim({"--model", "SPE3103", "--serial", "XCOMM1"});
    ASSERT_TRUE(sim.Started()) << sim.Error().toStdString();
    const QPoint box = CommandBoxPoint();
    WindowManagedDisplay x(home.path());
    ASSERT_TRUE(x.managed) << "Xvfb and openbox are needed (scripts/setup installs them)";
    ProgramCopy program(home.path(), {"//address=" + sim.Path(), "/c"}, x.name);
    // What the supply received but its polls.
    const auto wire = [&] {
        return sim.Lines()
            .filter(QRegularExpression("^(?!MEAS:ALL:INFO\\?$)"))
            .join(" | ")
            .toStdString();
    };
    XInput in(x.name);
    ASSERT_TRUE(in.ActivateWindow("JUX Controller: SPE3103 XCOMM1", XWait::IdentifyMs))
        << program.Trace() << "\nwire: " << wire();

    // Settings > Communication & Settings ..., then a click into the command box.
    ASSERT_TRUE(in.Keys({"alt+s", "m"}));
    ASSERT_TRUE(in.ActivateWindow("PSU Communication: SPE3103 XCOMM1", XWait::ReactionMs));
    ASSERT_TRUE(in.ClickAt(box.x(), box.y()));
    const struct {
        const char *text;
        const char *enter;
    } rows[] = {{"SYST:REM", "Return"}, {"MEAS:VOLT?", "KP_Enter"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.enter);
        ASSERT_TRUE(in.Keys({"ctrl+a"}));
        ASSERT_TRUE(in.Type(r.text));
        ASSERT_TRUE(in.Keys({r.enter}));
        EXPECT_TRUE(
            PumpUntil([&] { return sim.Lines().contains(r.text); }, BusyBoundMs(XWait::ReactionMs)))
            << wire();
    }
}

} // namespace
