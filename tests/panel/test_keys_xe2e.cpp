// End to end by X events: the built program on a window-managed X screen, connected to the
// simulated supply, and driven by keys as a person presses them (xdotool). What the supply gets
// is read from the lines the simulator received.
#include "support/pump.h"
#include "support/xprogramtest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

class KeysXEndToEnd : public XProgramTest
{
protected:
    void SetUp() override
    {
        XProgramTest::SetUp();
        StartSupply("SPE3103", "XKEYS1");
        StartScreen();
    }

    // Starts the program and waits until it has identified the supply (the main window's title
    // names it) and polls it; the main window then has the keyboard focus.
    void StartIdentified(const QStringList &args)
    {
        program = std::make_unique<ProgramCopy>(home.path(), args, x->name);
        in = std::make_unique<XInput>(x->name);
        ASSERT_TRUE(in->ActivateWindow("JUX Controller: SPE3103 XKEYS1", XWait::IdentifyMs))
            << program->Trace() << "\nwire: " << Wire();
        ASSERT_TRUE(PumpUntil([&] { return sim->Lines().contains("MEAS:ALL:INFO?"); },
                              BusyBoundMs(XWait::ReactionMs)))
            << Wire();
    }
    void WriteConfiguration(const QByteArray &text)
    {
        ASSERT_TRUE(WriteUserConfiguration(home.path(), text));
    }

    // The setpoint lines the supply received, in order.
    QStringList SetpointLines() const
    {
        QStringList lines;
        for (const QString &l : sim->Lines())
            if (l.startsWith("volt "))
                lines << l;
        return lines;
    }
    // The program sends what a key asked for within its next pass.
    bool WaitForSent(const QString &line)
    {
        return PumpUntil([&] { return sim->Lines().contains(line); },
                         BusyBoundMs(XWait::ReactionMs));
    }
    // What the supply received but its polls.
    std::string Wire() const
    {
        return sim->LinesApartFrom("MEAS:ALL:INFO?").join(" | ").toStdString();
    }

    // A value typed into a setpoint field reached by its shortcut, and Enter.
    void Enter(const char *shortcut, const QString &typed)
    {
        ASSERT_TRUE(in->Keys({shortcut}));
        ASSERT_TRUE(in->Type(typed));
        ASSERT_TRUE(in->Keys({"Return"}));
    }
};

// Alt+V and Alt+A select the whole field, also the field that already has the focus after an
// entry: what is typed replaces the value. Text that is not a number sends nothing.
TEST_F(KeysXEndToEnd, SetpointsTypedAfterTheirShortcutsReachTheSupplyAsTyped)
{
    StartIdentified({"//address=" + sim->Path(), "/c"});
    // Without a configuration the start applies the first step of an empty program (0 V, 0 A).
    Enter("alt+v", "3");
    ASSERT_TRUE(WaitForSent("volt 3.000;curr 0.000;output 0")) << Wire();
    Enter("alt+v", "4"); // the field still has the focus from the entry before
    ASSERT_TRUE(WaitForSent("volt 4.000;curr 0.000;output 0")) << Wire();
    Enter("alt+a", "0.25");
    ASSERT_TRUE(WaitForSent("volt 4.000;curr 0.250;output 0")) << Wire();
    Enter("alt+v", "1.2.3");
    Enter("alt+v", "-");
    Enter("alt+a", "e");
    Enter("alt+v", "5");
    ASSERT_TRUE(WaitForSent("volt 5.000;curr 0.250;output 0")) << Wire();
    EXPECT_EQ(SetpointLines().join(" | ").toStdString(),
              "volt 3.000;curr 0.000;output 0 | volt 4.000;curr 0.000;output 0 | "
              "volt 4.000;curr 0.250;output 0 | volt 5.000;curr 0.250;output 0");
}

// A program loaded with the configuration, and the automatic connection: the step's values stand
// before the supply is identified and go to it with the output switch.
TEST_F(KeysXEndToEnd, ProgramStepFromTheConfigurationIsSentWithTheOutputSwitch)
{
    WriteConfiguration("[Device]\nAddress=" + sim->Path().toUtf8()
                       + "\nPort=115200\nConnectAutomatically=1\n"
                         "[Curve]\nDuration001=10\nVolt001=5000\nAmpe001=100\n");
    StartIdentified({ProgramCopy::AsConfigured});
    ASSERT_TRUE(in->Keys({"shift+F9"}));
    ASSERT_TRUE(
        PumpUntil([&] { return !SetpointLines().isEmpty(); }, BusyBoundMs(XWait::ReactionMs)))
        << Wire();
    EXPECT_EQ(SetpointLines().join(" | ").toStdString(), "volt 5.000;curr 0.100;output 1");
}

} // namespace
