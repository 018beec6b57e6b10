// End to end by X events: what reaches the main window's number fields and the step grid's cells
// of the built program on a window-managed X screen, and what the program keeps of it. What the
// supply gets is read from the lines the simulator received; what the grid keeps, from the
// program file the program saves.
#include "app/commonvars.h"
#include "panel/jxfront.h"
#include "support/psusim.h"
#include "support/pump.h"
#include "support/sharedstate.h"
#include "support/windowaccess.h"
#include "support/xprogramtest.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Where the step grid's first Runtime cell lies in the main window's client area: the same
// window, made here in its narrow layout, shows it where the program does.
QPoint FirstRuntimeCellPoint()
{
    ResetSharedState();
    TJUXfrontF probe;
    probe.narrowMNClick();
    probe.show();
    (void)QTest::qWaitForWindowExposed(&probe);
    Ui::TJUXfrontF *form = FrontForm(probe);
    form->tabInfo->setCurrentWidget(form->Tabcurve);
    QCoreApplication::processEvents();
    QTableWidget *grid = form->vacurvesg;
    const QRect cell = grid->visualRect(grid->model()->index(0, 1));
    return grid->viewport()->mapTo(&probe, cell.center());
}

class FieldsXEndToEnd : public XProgramTest
{
protected:
    void SetUp() override
    {
        XProgramTest::SetUp();
        StartScreen();
    }
};

// An Alt+letter that no shortcut owns types nothing into a setpoint field: the number typed
// around it is taken. Alt+M owns nothing on a supply without a multimeter either.
TEST_F(FieldsXEndToEnd, UnownedAltLettersTypeNothingIntoTheSetpoints)
{
    ASSERT_NO_FATAL_FAILURE(StartSupply("SPE3103", "XFLD1"));
    program = std::make_unique<ProgramCopy>(home.path(),
                                            QStringList{"//address=" + sim->Path(), "/c"}, x->name);
    in = std::make_unique<XInput>(x->name);
    const auto wire = [&] {
        return sim->LinesApartFrom("MEAS:ALL:INFO?").join(" | ").toStdString();
    };
    ASSERT_TRUE(in->ActivateWindow("JUX Controller: SPE3103 XFLD1", XWait::IdentifyMs))
        << program->Trace() << "\nwire: " << wire();
    const struct {
        QStringList keys; // a field's shortcut, then what is typed, Alt+letters among it
        const char *sent;
    } rows[] = {
        {{"alt+v", "3", "alt+q", "alt+k", "Return"}, "volt 3.000;curr 0.000;output 0"},
        {{"alt+v", "2", "period", "5", "alt+m", "Return"}, "volt 2.500;curr 0.000;output 0"},
        {{"alt+a", "alt+shift+j", "0", "period", "2", "alt+y", "Return"},
         "volt 2.500;curr 0.200;output 0"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.sent);
        ASSERT_TRUE(in->Keys(r.keys));
        ASSERT_TRUE(PumpUntil([&] { return sim->Lines().contains(r.sent); },
                              BusyBoundMs(XWait::ReactionMs)))
            << wire();
    }
}

// Durations keep every second through the grid: those loaded nobody edited, read back from the
// grid at the showing and at the save, and one typed with seconds. A V cell takes the number
// typed around an Alt+letter, and refuses a text that is no number: the step keeps its value.
TEST_F(FieldsXEndToEnd, StepGridKeepsWhatWasLoadedAndTakesWhatWasTyped)
{
    const QPoint firstRuntime = FirstRuntimeCellPoint();
    ASSERT_TRUE(WriteUserConfiguration(home.path(),
                                       "[Curve]\n"
                                       "Duration001=3661\nVolt001=1000\nAmpe001=100\n"
                                       "Duration002=3601\nVolt002=2000\nAmpe002=100\n"
                                       "Duration003=86399\nVolt003=3000\nAmpe003=100\n"
                                       "Duration004=694861\nVolt004=4000\nAmpe004=100\n"
                                       "Duration005=10\nVolt005=5000\nAmpe005=100\n"));
    program = std::make_unique<ProgramCopy>(home.path(), QStringList{}, x->name);
    in = std::make_unique<XInput>(x->name);
    ASSERT_TRUE(in->ActivateWindow("JUX Controller", XWait::StartMs)) << program->Trace();
    ASSERT_TRUE(in->Keys({"alt+e"})); // the U/I curve page
    ASSERT_TRUE(in->ClickAt(firstRuntime.x(), firstRuntime.y()));
    // Step 5's duration; step 2's voltage; step 3's voltage.
    ASSERT_TRUE(in->Keys({"Right", "Down", "Down", "Down", "Down"}));
    ASSERT_TRUE(in->Type("1h 30m 15s"));
    ASSERT_TRUE(in->Keys({"Return", "Up", "Up", "Up", "Right", "7", "alt+q", "Return"}));
    ASSERT_TRUE(in->Keys({"Down", "1", "period", "2", "period", "3", "Return"}));
    ASSERT_TRUE(in->Keys({"alt+f", "s"})); // File > Save actual Program !

    const QString file = home.path() + "/Documents/brindlow/JUX-PSU/Default.time";
    QSettings saved(file, QSettings::IniFormat);
    ASSERT_TRUE(PumpUntil(
        [&] {
            saved.sync();
            return saved.contains("Curve/Ampe005");
        },
        BusyBoundMs(XWait::ReactionMs)))
        << program->Trace();
    const struct {
        const char *key;
        const char *value;
    } keys[] = {{"Duration001", "3661"},   {"Duration002", "3601"}, {"Duration003", "86399"},
                {"Duration004", "694861"}, {"Duration005", "5415"}, {"Volt002", "7000"},
                {"Volt003", "3000"}};
    for (const auto &k : keys) {
        SCOPED_TRACE(k.key);
        EXPECT_EQ(saved.value(QStringLiteral("Curve/") + k.key).toString().toStdString(), k.value);
    }
}

} // namespace
