// The multimeter page and the menus of the built program on a window-managed X screen, driven by
// X events as a person drives them (xdotool), against a simulated supply: a range chosen right
// after a function change, a page that a supply without a multimeter hides, the menu letters, the
// keyboard focus while the window is inactive, a range chosen while measuring is paused and shown
// after a single measurement, and the Tab chain of the page. The program reports what its page
// shows, where its items are and which page is in front on stderr (JUX_TEST_TRACE_DMM); the test
// waits for those lines and for what the supply received.
#include "dmmtrace.h"
#include "link/vcomm.h"
#include "support/commandbox.h"
#include "support/pump.h"
#include "support/xprogramtest.h"

#include <QPoint>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

const QString CurrentItems = QStringLiteral("200m,10,Min,Max");
// The one macro button that a configuration without macros offers: "Read Identification".
const QString MacroButton = QStringLiteral("macro3");
const QRegularExpression Polls(QStringLiteral("^(MEAS:ALL:INFO\\?;CONF:ALL\\?|MEAS:ALL:INFO\\?)$"));

class DmmPageXEndToEnd : public XProgramTest
{
protected:
    // The program against a simulated supply of this model (none: not connected), on its own
    // X screen; the main window has the keyboard focus when it returns.
    void Start(const QString &model, const QString &serial)
    {
        QStringList args;
        if (!model.isEmpty()) {
            ASSERT_NO_FATAL_FAILURE(StartSupply(model, serial));
            args = QStringList{"//address=" + sim->Path(), "/c"};
        }
        ASSERT_NO_FATAL_FAILURE(StartScreen());
        program = std::make_unique<ProgramCopy>(home.path(), args, x->name,
                                                QStringList{"JUX_TEST_TRACE_DMM=1"});
        in = std::make_unique<XInput>(x->name);
        const QString title = model.isEmpty() ? QStringLiteral("JUX Controller")
                                              : "JUX Controller: " + model + ' ' + serial;
        ASSERT_TRUE(in->ActivateWindow(title, XWait::IdentifyMs)) << program->Trace();
        if (sim) {
            ASSERT_TRUE(PumpUntil([&] { return Polled(0); }, BusyBoundMs(XWait::IdentifyMs)))
                << Wire();
        }
    }
    bool Polled(qsizetype from) const { return !sim->Lines().mid(from).filter(Polls).isEmpty(); }
    // What the supply received apart from the polls, from its line `from` on.
    QStringList Commands(qsizetype from = 0) const
    {
        QStringList out;
        for (const QString &l : sim->Lines().mid(from))
            if (!Polls.match(l).hasMatch())
                out << l;
        return out;
    }
    std::string Wire(qsizetype from = 0) const { return Commands(from).join(" | ").toStdString(); }
    // Waits until n commands arrived from line `from` on; what arrived.
    std::string WaitForCommands(qsizetype from, qsizetype n)
    {
        PumpUntil([&] { return Commands(from).size() >= n; }, BusyBoundMs(XWait::ReactionMs));
        return Wire(from);
    }
    // Where the program last reported the item (its round mark) in the window's client area.
    QPoint Place(const QString &item)
    {
        program->Read();
        const QRegularExpression re("\\b" + item + "=(\\d+),(\\d+)\\b");
        for (qsizetype i = program->lines.size() - 1; i >= 0; --i) {
            const QString &l = program->lines[i];
            if (!l.startsWith("dmm: places "))
                continue;
            const auto m = re.match(l);
            if (m.hasMatch())
                return {m.captured(1).toInt(), m.captured(2).toInt()};
        }
        return {-1, -1};
    }
    // Clicks the item where the program last reported it; a page just brought to the front
    // reports its places a moment after it says it is in front.
    bool Click(const QString &item)
    {
        QPoint p;
        PumpUntil([&] { return (p = Place(item)).x() >= 0; }, BusyBoundMs(XWait::ReactionMs));
        return p.x() >= 0 && in->ClickAt(p.x(), p.y());
    }
    // The pages that came to the front, in order, from the program's line `from` on.
    QStringList Pages(qsizetype from)
    {
        program->Read();
        QStringList pages;
        for (const QString &l : program->lines.mid(from))
            if (l.startsWith("dmm: page "))
                pages << l.mid(10);
        return pages;
    }
    qsizetype TraceLines()
    {
        program->Read();
        return program->lines.size();
    }
};

// The range items follow the function the operator chose at once: a range picked before the
// supply reports the new function is one of the new function's ranges, by mouse and by keys.
TEST_F(DmmPageXEndToEnd, ARangeChosenRightAfterAFunctionChangeBelongsToTheChosenFunction)
{
    Start("SPM3103", "DMMX1");
    ASSERT_FALSE(program->WaitFor(Shown(0, 1, DcItems), XWait::ReactionMs).isEmpty())
        << program->Trace();

    // DC voltage, range "2" by the range group's shortcut.
    qsizetype from = sim->Lines().size();
    ASSERT_TRUE(in->Keys({"alt+r", "Right"}));
    EXPECT_EQ(WaitForCommands(from, 1), "volt:dc:rang 2");
    ASSERT_FALSE(program->WaitFor(Shown(0, 2, DcItems), XWait::ReactionMs).isEmpty())
        << program->Trace();

    // Voltage AC clicked, then at once "200", where the DC items stood.
    from = sim->Lines().size();
    ASSERT_TRUE(Click("dmmFunc1"));
    ASSERT_TRUE(Click("dmmRang4"));
    EXPECT_EQ(WaitForCommands(from, 2), "func:volt:ac | volt:ac:rang 200");
    EXPECT_FALSE(program->WaitFor(Shown(1, 4, AcItems), XWait::ReactionMs).isEmpty())
        << program->Trace();

    // Current DC by mouse, shown as the supply reports it.
    ASSERT_TRUE(Click("dmmFunc2"));
    ASSERT_FALSE(program->WaitFor(Shown(2, 0, CurrentItems), XWait::ReactionMs).isEmpty())
        << program->Trace();
    // By keys: Left in the function group (Voltage AC), the range group's shortcut, Right. The
    // new function's items come with no range known, so Right picks the first after "Auto".
    from = sim->Lines().size();
    ASSERT_TRUE(in->Keys({"alt+u", "Left", "alt+r", "Right"}));
    EXPECT_EQ(WaitForCommands(from, 2), "func:volt:ac | volt:ac:rang 200e-3");
    EXPECT_FALSE(program->WaitFor(Shown(1, 1, AcItems), XWait::ReactionMs).isEmpty())
        << program->Trace();
}

// A supply without a multimeter hides the page: no key brings it to the front, before any
// connection too, and the page's items send nothing.
TEST_F(DmmPageXEndToEnd, AHiddenMultimeterPageCannotBeReached)
{
    const struct {
        const char *what;
        const char *model;
    } rows[] = {{"not connected", ""}, {"SPE3103 connected", "SPE3103"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        TearDown();
        Start(r.model, "NODMM1");
        // The macro page by its shortcut, and a click on its "Read Identification", which puts
        // the keyboard into the pages: one page back, over the multimeter page, then from the
        // macros again one page on. (The statistics grid keeps Ctrl+Tab for itself; the step on
        // over the page is the widget test's.)
        const struct {
            const char *keys, *page;
        } steps[] = {{"ctrl+shift+Tab", "Tabstatistic"}, {"ctrl+Tab", "infisheet"}};
        for (const auto &step : steps) {
            SCOPED_TRACE(step.keys);
            qsizetype from = TraceLines();
            ASSERT_TRUE(in->Keys({"alt+r"}));
            ASSERT_TRUE(PumpUntil([&] { return Pages(from).contains("tabmacro"); },
                                  BusyBoundMs(XWait::ReactionMs)))
                << program->Trace();
            ASSERT_TRUE(Click(MacroButton)) << program->Trace();
            from = TraceLines();
            ASSERT_TRUE(in->Keys({step.keys}));
            ASSERT_TRUE(
                PumpUntil([&] { return !Pages(from).isEmpty(); }, BusyBoundMs(XWait::ReactionMs)))
                << program->Trace();
            EXPECT_EQ(Pages(from).join(',').toStdString(), step.page);
        }
        // The keys of the page's groups, had it come to the front.
        ASSERT_TRUE(in->Keys({"Tab", "Right", "Right", "alt+u", "Right"}));
        if (sim) {
            const qsizetype at = sim->Lines().size();
            ASSERT_TRUE(PumpUntil([&] { return Polled(at); }, BusyBoundMs(XWait::ReactionMs)));
            EXPECT_TRUE(Commands().filter(QRegularExpression("^(func|volt:|curr:)")).isEmpty())
                << Wire();
        }
        EXPECT_FALSE(Pages(0).contains("tabdmm")) << program->Trace();
    }
}

// Settings: every item has a letter of its own, so Alt+S and the letter carries the item out.
TEST_F(DmmPageXEndToEnd, SettingsMenuLettersCarryOutTheirItems)
{
    Start("SPE3103", "MENU1");
    const qsizetype from = sim->Lines().size();
    ASSERT_TRUE(in->Keys({"alt+s", "d"})); // "&Disconnect !"
    EXPECT_TRUE(PumpUntil([&] { return Commands(from).contains("SYST:LOC"); },
                          BusyBoundMs(XWait::ReactionMs)))
        << Wire(from);
}

// The function changes while another window is active: back in the main window the keyboard
// is still in the function group, and an arrow key chooses there.
TEST_F(DmmPageXEndToEnd, FocusStaysInTheFunctionGroupWhileTheWindowIsInactive)
{
    Start("SPM3103", "DMMX2");
    ASSERT_FALSE(program->WaitFor(Shown(0, 1, DcItems), XWait::ReactionMs).isEmpty())
        << program->Trace();
    ASSERT_TRUE(in->Keys({"alt+u"}));
    // Settings > Communication & Settings ..., and a click into its command box.
    const QPoint box = CommandBoxPoint();
    ASSERT_TRUE(in->Keys({"alt+s", "m"}));
    ASSERT_TRUE(in->ActivateWindow("PSU Communication: SPM3103 DMMX2", XWait::StartMs));
    ASSERT_TRUE(in->ClickAt(box.x(), box.y()));
    ASSERT_TRUE(in->Keys({"ctrl+a"}));
    ASSERT_TRUE(in->Type("func:volt:ac"));
    ASSERT_TRUE(in->Keys({"Return"}));
    ASSERT_FALSE(program->WaitFor(Shown(1, 1, AcItems), XWait::ReactionMs).isEmpty())
        << program->Trace();

    ASSERT_TRUE(in->ActivateWindow("JUX Controller: SPM3103 DMMX2", XWait::StartMs));
    const qsizetype from = sim->Lines().size();
    ASSERT_TRUE(in->Keys({"Right"}));
    EXPECT_EQ(WaitForCommands(from, 1), "func:curr:dc") << program->Trace();
}

// Measuring paused (Settings > Communication && Settings ..., Options > Measure automatically),
// the operator clicks Auto, then "20" while Auto's list still holds the link, then asks for a
// single measurement by the menu: the range goes out after Auto's list, the measurement after
// it, and the page shows what that measurement reports, the 20 range.
TEST_F(DmmPageXEndToEnd, ARangeClickedWhileMeasuringIsPausedIsShownAfterASingleMeasurement)
{
    Start("SPM3103", "PAUSE1");
    ASSERT_FALSE(program->WaitFor(Shown(0, 1, DcItems), XWait::ReactionMs).isEmpty())
        << program->Trace();
    ASSERT_TRUE(in->Keys({"alt+s", "m"}));
    ASSERT_TRUE(in->ActivateWindow("PSU Communication: SPM3103 PAUSE1", XWait::StartMs));
    ASSERT_TRUE(in->Keys({"alt+o", "m"}));
    ASSERT_TRUE(in->ActivateWindow("JUX Controller: SPM3103 PAUSE1", XWait::StartMs));

    // A poll the link had decided on before the pause still goes out, ahead of anything clicked
    // after it.
    const qsizetype from = sim->Lines().size();
    ASSERT_TRUE(Click("dmmRang0"));
    ASSERT_TRUE(
        PumpUntil([&] { return !Commands(from).isEmpty(); }, BusyBoundMs(XWait::ReactionMs)))
        << Wire(from);
    const qsizetype traceFrom = TraceLines();
    ASSERT_TRUE(Click("dmmRang3"));
    // Settings: "Disconnect !" is where the menu opens; two steps down, over "Communication &&
    // Settings ...", the single measurement, which measuring paused enables.
    ASSERT_TRUE(in->Keys({"alt+s", "Down", "Down", "Return"}));
    // Auto's list is three lines that get no reply, a second each, then the range's line; each
    // reaches the supply a reaction after the one before, and the measurement after them.
    const QStringList wanted{"volt:dc:rang 1000", "volt:dc:rang:auto on", "", "volt:dc:rang 20"};
    for (qsizetype n = 2; n <= wanted.size(); ++n)
        ASSERT_TRUE(
            PumpUntil([&] { return Commands(from).size() >= n; }, BusyBoundMs(XWait::ReactionMs)))
            << Wire(from);
    const auto measuredLast = [&] {
        const QStringList lines = sim->Lines().mid(from);
        return !lines.isEmpty() && Polls.match(lines.last()).hasMatch();
    };
    ASSERT_TRUE(PumpUntil(measuredLast, BusyBoundMs(XWait::ReactionMs))) << Wire(from);
    ASSERT_FALSE(program->WaitFor(Shown(0, 3, DcItems), XWait::ReactionMs).isEmpty())
        << program->Trace();

    QStringList wire = sim->Lines().mid(from);
    while (!wire.isEmpty() && Polls.match(wire.first()).hasMatch())
        wire.removeFirst();
    EXPECT_EQ(wire.join('|').toStdString(),
              (wanted.join('|') + "|MEAS:ALL:INFO?;CONF:ALL?").toStdString());
    const QStringList shown =
        program->lines.mid(traceFrom).filter(QRegularExpression("^dmm: function "));
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), Shown(0, 3, DcItems)) << program->Trace();
}

// Tab goes through the page as it stands on the screen: function group, range group, Zero.
TEST_F(DmmPageXEndToEnd, TabFollowsThePageFromTopToBottom)
{
    Start("SPM3103", "DMMX3");
    ASSERT_FALSE(program->WaitFor(Shown(0, 1, DcItems), XWait::ReactionMs).isEmpty())
        << program->Trace();
    qsizetype from = sim->Lines().size();
    ASSERT_TRUE(in->Keys({"alt+u", "Tab", "Right"}));
    EXPECT_EQ(WaitForCommands(from, 1), "volt:dc:rang 2");
    ASSERT_FALSE(program->WaitFor(Shown(0, 2, DcItems), XWait::ReactionMs).isEmpty())
        << program->Trace();
    // Back up the chain to the function group, then down past the range group to Zero and on.
    from = sim->Lines().size();
    ASSERT_TRUE(in->Keys({"shift+Tab", "Right"}));
    EXPECT_EQ(WaitForCommands(from, 1), "func:volt:ac");
    ASSERT_FALSE(program->WaitFor(Shown(1, 1, AcItems), XWait::ReactionMs).isEmpty())
        << program->Trace();
    from = TraceLines();
    ASSERT_TRUE(in->Keys({"Tab", "Tab", "space"}));
    EXPECT_FALSE(program->WaitFor("dmm: zero on", XWait::ReactionMs).isEmpty()) << program->Trace();
}

} // namespace
