// The multimeter page on the main window: what the operator's choices queue for the supply, what
// the page shows of the reported function and range, the zero toggle, the menu items and the
// restore of the saved function and range.
#include "dmmpage.h"
#include "frontfixture.h"
#include "link/cmdqueue.h"
#include "link/linkvars.h"
#include "link/vcomm.h"

#include "panel/layoutrules.h"
#include "support/linkcommands.h"

#include <QStatusBar>
#include <QTabWidget>

namespace {

// The room for a message in the status bar of the narrow window: its width less the margins.
constexpr int NarrowStatusText = NarrowWidth - 16;

class DmmTab : public FrontPanelTest
{
protected:
    void SetUp() override
    {
        // The real communication window takes the command lists into the pending slot; its
        // requests go to the recorder that the main window's fixture puts in its place.
        psucomf = new Tpsucomf();
        FrontPanelTest::SetUp();
        notes = std::make_unique<NotifyWatcher>(*w);
        DmmPresent = true;
        AutoFix = true;
        DmmZero = 0;
        DmmValue = 0;
        DmmMathOn = false;
        NtcMode = 0;
        DmmFunction = -1;
        DmmRange = -1;
        DmmLastFunction = -1;
        DmmLastRange = 0;
        DmmSetFunc = DmmSetRange = -1;
        DmmSetAuto = false;
        Connected = false;
        LinkCommands.Clear();
        // As the device information shows it for a multimeter model.
        for (QAction *a : {ui->DMMfiltMN, ui->ThermistorCalcMN, ui->CrearDMMStatMN, ui->DispKeyMN})
            a->setVisible(true);
        ui->tabInfo->setTabVisible(ui->tabInfo->indexOf(ui->tabdmm), true);
        ui->tabInfo->setCurrentWidget(ui->tabdmm);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        notes.reset();
        FrontPanelTest::TearDown();
        delete psucomf;
        psucomf = nullptr;
        Connected = false;
        DmmZero = 0;
        NtcMode = 0;
        DmmMathOn = false;
        AutoFix = true;
        LinkCommands.Clear();
    }

    // The oldest command list waiting for the thread; empty when none.
    static QString Queued()
    {
        for (const TLinkCommand &c : LinkCommands.Snapshot())
            if (c.code == tcCmdList)
                return c.text;
        return {};
    }
    void ClickFunction(int i) { ClickItem(GroupItems(ui->dmmFuncRG)[i]); }
    void ClickRange(int i) { ClickItem(GroupItems(ui->dmmRangRG)[i]); }
    // A key as the operator presses it: to the widget that has the keyboard focus.
    static void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QTest::keyClick(focus, key, mods);
        QCoreApplication::processEvents();
    }
    // The supply reports a function and range, and the page shows them as the display does.
    void Report(int function, double range)
    {
        DmmFunction = function;
        DmmRange = range;
        w->ShowDmmRange();
        w->ShowDmmFunction();
    }
    // The communication window's requests with this code, those posted so far included.
    int Requests(CommRequest code)
    {
        QCoreApplication::processEvents();
        return comm->Count(code);
    }
    // A full display update of a valid reading with the multimeter's function and range.
    void ShowReading(int function, double range)
    {
        PsuVolt = 5;
        PsuCurr = 0.1;
        DmmValue = 0.1;
        DmmFunction = function;
        DmmRange = range;
        PsuReadingNo.fetch_add(1);
        w->UpdateDisplay(true, 0);
    }
    int StatsCountdowns(LParam count) const
    {
        const std::vector<LParam> a = notes->Args(MainNotify::DmmStatsCountdown);
        return int(std::count(a.begin(), a.end(), count));
    }

    std::unique_ptr<NotifyWatcher> notes;
};

TEST_F(DmmTab, FunctionClickQueuesItsCommandAndRestartsTheStatistics)
{
    DisplayStats.DmmCount = 5;
    ClickFunction(5);
    EXPECT_EQ(Queued(), "func:cap");
    EXPECT_EQ(StatsCountdowns(400), 1);
    // The statistics start again after the 401 passes, not at once.
    EXPECT_EQ(DisplayStats.DmmCount, 5);
    EXPECT_TRUE(PumpUntil([] { return DisplayStats.DmmCount == 0; }, 15000));

    // Shown from code: nothing sent, no countdown.
    LinkCommands.Clear();
    Report(2, 0.2);
    EXPECT_TRUE(GroupItems(ui->dmmFuncRG)[2]->isChecked());
    Report(-1, -1);
    EXPECT_EQ(CheckedIndex(ui->dmmFuncRG), -1);
    EXPECT_EQ(Queued(), "");
    EXPECT_EQ(StatsCountdowns(400), 1);
}

// The range group as the display update leaves it for each reported function and range.
TEST_F(DmmTab, RangeGroupFollowsTheReportedRange)
{
    ui->ThermistorCalcMN->setChecked(true);
    NtcMode = 1;
    const struct {
        int function;
        double range;
        const char *items;
        int index;
        bool enabled, thermistor;
    } rows[] = {
        {5, 2e-6, "Auto,2n,20n,200n,2µ,20µ,200µ,2m,10m,Min,Max", 4, false, false},
        {0, 0.2, "Auto,200m,2,20,200,1000,Min,Max", 1, true, false},
        {2, 0.2, "200m,10,Min,Max", 0, true, false},
        {4, 20000, "Auto,200,2k,20k,200k,2M,20M,100M,Min,Max", 3, true, true},
        {4, 201, "Auto,200,2k,20k,200k,2M,20M,100M,Min,Max", 1, true, false},
        {6, 2.01, "Fixed 2V", 0, false, false},
        {7, 200.1, "Fixed 200Ω / Beep < 50Ω", 0, false, false},
        {-1, 0.2, "Fixed 200Ω / Beep < 50Ω", -1, false, false}, // unknown: items kept
        {1, 750, "Auto,200m,2,20,200,750,Min,Max", 5, true, false},
        {2, 0.002, "200m,10,Min,Max", -1, true, false}, // "2mA": no such item
        {0, -1, "Auto,200m,2,20,200,1000,Min,Max", -1, true, false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << r.function << " " << r.range);
        Report(r.function, r.range);
        EXPECT_EQ(RangeTexts(ui).join(','), QString::fromUtf8(r.items));
        EXPECT_EQ(CheckedIndex(ui->dmmRangRG), r.index);
        EXPECT_EQ(ui->dmmRangRG->isEnabled(), r.enabled);
        EXPECT_EQ(ui->ThermistorCalcMN->isEnabled(), r.thermistor);
        EXPECT_EQ(DmmLastRange, r.range);
    }
    // The 200 Ω range took the thermistor mode away.
    EXPECT_FALSE(ui->ThermistorCalcMN->isChecked());
    EXPECT_EQ(NtcMode, 0);
    EXPECT_EQ(Queued(), "");
}

// The display update rebuilds the range group when the reported range or function changes:
// 200 mV and 200 mA both report 0.2.
TEST_F(DmmTab, ANewFunctionWithTheSameRangeGetsItsOwnItems)
{
    ShowReading(0, 0.2);
    EXPECT_EQ(CheckedIndex(ui->dmmFuncRG), 0);
    EXPECT_EQ(RangeTexts(ui).join(','), "Auto,200m,2,20,200,1000,Min,Max");
    EXPECT_EQ(CheckedIndex(ui->dmmRangRG), 1);

    ShowReading(2, 0.2);
    EXPECT_EQ(CheckedIndex(ui->dmmFuncRG), 2);
    EXPECT_EQ(RangeTexts(ui).join(','), "200m,10,Min,Max");
    EXPECT_EQ(CheckedIndex(ui->dmmRangRG), 0);

    ShowReading(3, 0.2);
    EXPECT_EQ(RangeTexts(ui).join(','), "200m,10,Min,Max");
    ClickRange(1);
    EXPECT_EQ(Queued(), "curr:ac:rang 10");
}

// A meter taken from a thermistor range to another function reads as overload in thermistor
// mode; the page still follows it, and leaving the thermistor ranges ends the mode.
TEST_F(DmmTab, AnOverloadedReadingStillShowsTheReportedFunctionAndRange)
{
    ShowReading(4, 20000);
    ui->ThermistorCalcMN->setChecked(true);
    NtcMode = 1;

    PsuVolt = 5;
    PsuCurr = 0.1;
    DmmValue = InvalidReading;
    DmmFunction = 0;
    DmmRange = 20;
    w->UpdateDisplay(true, 0);
    EXPECT_EQ(ui->statDMM->text(), " << OL >> ");
    EXPECT_EQ(CheckedIndex(ui->dmmFuncRG), 0);
    EXPECT_EQ(CheckedIndex(ui->dmmRangRG), 3);
    EXPECT_FALSE(ui->ThermistorCalcMN->isChecked());
    EXPECT_EQ(NtcMode, 0);
    EXPECT_EQ(Queued(), "");
}

// A range item's command follows the function the supply reports, not the function group.
// A click that comes after the supply changed its function but before the display showed it
// is on an item of the old function: nothing is sent, and the new function's items are shown.
TEST_F(DmmTab, RangeClickQueuesTheReportedFunctionsCommand)
{
    Report(0, 2);
    DmmFunction = 1; // the supply moved to AC; the page still shows DC
    ClickRange(0);
    EXPECT_EQ(Queued(), "");
    EXPECT_EQ(RangeTexts(ui).join(','), "Auto,200m,2,20,200,750,Min,Max");
    EXPECT_EQ(CheckedIndex(ui->dmmRangRG), 2);

    ClickRange(0);
    EXPECT_EQ(Queued(), "volt:ac:rang 750\nvolt:ac:rang:auto on\n\n");
    AutoFix = false;
    ClickRange(0);
    EXPECT_EQ(Queued(), "volt:ac:rang:auto on");
    ClickRange(3);
    EXPECT_EQ(Queued(), "volt:ac:rang 20");
}

// A reading that names no function the page knows (function -1) does not stand against the items
// on screen: a range click sends their command. Only another known function makes the click
// give way to that function's items.
TEST_F(DmmTab, ARangeClickSendsForTheItemsShownWhileTheSupplyNamesNoFunction)
{
    const struct {
        const char *what;
        int function;
        double range;
        bool shownBetween; // a display update showed the reading before the click
        int click;
        const char *list;
    } rows[] = {
        {"published, not yet shown", 4, 20000, false, 4, "res:rang 200e3"},
        {"shown", 4, 20000, true, 4, "res:rang 200e3"},
        {"shown, voltage", 0, 2, true, 3, "volt:dc:rang 20"},
        {"shown, Auto", 1, 0.2, true, 0, "volt:ac:rang 750\nvolt:ac:rang:auto on\n\n"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        ShowReading(r.function, r.range);
        LinkCommands.Clear();
        if (r.shownBetween) {
            ShowReading(-1, -1);
            EXPECT_EQ(CheckedIndex(ui->dmmRangRG), -1);
        } else {
            DmmFunction = -1;
            DmmRange = -1;
        }
        ClickRange(r.click);
        EXPECT_EQ(Queued().toStdString(), r.list);
        EXPECT_EQ(CheckedIndex(ui->dmmRangRG), r.click);
    }
}

// Arrow keys choose as a click does, in both groups. When the page checks an item from code,
// the keyboard focus goes with the check, and the group's shortcut lands on it too.
TEST_F(DmmTab, ArrowKeysChooseAndSendAfterTheFunctionChanged)
{
    ShowReading(0, 0.2);
    ClickRange(2); // DC voltage, "2", by mouse: the focus is on it
    EXPECT_EQ(Queued().toStdString(), "volt:dc:rang 2");
    ShowReading(0, 2);
    ClickFunction(1);
    EXPECT_EQ(Queued().toStdString(), "func:volt:ac");
    ShowReading(1, 0.2); // the page checks 200m from code
    ASSERT_EQ(CheckedIndex(ui->dmmRangRG), 1);

    Key(Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), GroupItems(ui->dmmRangRG)[1]);
    Key(Qt::Key_Right);
    EXPECT_EQ(Queued().toStdString(), "volt:ac:rang 2");
    EXPECT_EQ(CheckedIndex(ui->dmmRangRG), 2);
    // Again by the shortcut, which the "Mac&ro" tab shares: on the multimeter page it stays
    // the range group's.
    Key(Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(ui->tabInfo->currentWidget(), ui->tabdmm);
    EXPECT_EQ(QApplication::focusWidget(), GroupItems(ui->dmmRangRG)[2]);
    Key(Qt::Key_Right);
    EXPECT_EQ(Queued().toStdString(), "volt:ac:rang 20");

    // The supply moves its range by itself while the operator is in the group.
    ShowReading(1, 200);
    ASSERT_EQ(CheckedIndex(ui->dmmRangRG), 4);
    EXPECT_EQ(QApplication::focusWidget(), GroupItems(ui->dmmRangRG)[4]);
    Key(Qt::Key_Left);
    EXPECT_EQ(Queued().toStdString(), "volt:ac:rang 20");
    EXPECT_EQ(CheckedIndex(ui->dmmRangRG), 3);

    // The function group the same way, its check also moved from code.
    Key(Qt::Key_U, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), GroupItems(ui->dmmFuncRG)[1]);
    Key(Qt::Key_Right);
    EXPECT_EQ(Queued().toStdString(), "func:curr:dc");
    ShowReading(3, 0.2);
    EXPECT_EQ(QApplication::focusWidget(), GroupItems(ui->dmmFuncRG)[3]);
    Key(Qt::Key_Left);
    EXPECT_EQ(Queued().toStdString(), "func:curr:dc");
    EXPECT_EQ(CheckedIndex(ui->dmmFuncRG), 2);

    // On another page the shortcut opens the macros.
    ui->tabInfo->setCurrentWidget(ui->Tabcurve);
    Key(Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(ui->tabInfo->currentWidget(), ui->tabmacro);
}

// With no item checked (a function or range the page does not know), an arrow key selects the
// item it moves to. The range group, left before its check went, is entered at its first item;
// the function group, which had the focus then, keeps it on the item chosen last. The range items
// are those of the function picked last, which a report the page cannot place leaves standing.
TEST_F(DmmTab, ArrowKeysChooseAlsoWhenNothingIsChecked)
{
    ShowReading(1, 0.2);
    ClickRange(3);
    ClickFunction(2);
    ShowReading(-1, -1);
    ASSERT_EQ(CheckedIndex(ui->dmmRangRG), -1);
    ASSERT_EQ(CheckedIndex(ui->dmmFuncRG), -1);
    EXPECT_EQ(QApplication::focusWidget(), GroupItems(ui->dmmFuncRG)[2]);
    EXPECT_EQ(RangeTexts(ui).join(','), "200m,10,Min,Max");
    LinkCommands.Clear();

    Key(Qt::Key_R, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), GroupItems(ui->dmmRangRG)[0]);
    Key(Qt::Key_Right);
    EXPECT_EQ(Queued().toStdString(), "curr:dc:rang 10");
    EXPECT_EQ(CheckedIndex(ui->dmmRangRG), 1);

    Key(Qt::Key_U, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), GroupItems(ui->dmmFuncRG)[2]);
    Key(Qt::Key_Right);
    EXPECT_EQ(Queued().toStdString(), "func:curr:ac");
    EXPECT_EQ(CheckedIndex(ui->dmmFuncRG), 3);
}

// A range picked before the supply reports the function picked just before it is a range of that
// function: the items follow the function pick at once, by mouse and by keys, and the range goes
// out behind the function's command. None is checked till the supply reports one.
TEST_F(DmmTab, ARangePickedRightAfterAFunctionPickIsTheNewFunctions)
{
    Connected = true;
    const struct {
        const char *what;
        int from;         // the function checked and reported before
        double range;     // reported with it
        bool keys;        // Left in the function group, Alt+R, Right; else two clicks
        int function;     // the function clicked
        int rangeClicked; // the range item clicked
        const char *items, *lists;
    } rows[] = {
        {"Voltage AC, then 200", 0, 2, false, 1, 4, "Auto,200m,2,20,200,750,Min,Max",
         "func:volt:ac|volt:ac:rang 200"},
        {"Resistance, then 2k", 2, 0.2, false, 4, 2, "Auto,200,2k,20k,200k,2M,20M,100M,Min,Max",
         "func:res|res:rang 2e3"},
        {"Current AC, then 10", 0, 0.2, false, 3, 1, "200m,10,Min,Max",
         "func:curr:ac|curr:ac:rang 10"},
        {"by keys from Current DC", 2, 0.2, true, 1, -1, "Auto,200m,2,20,200,750,Min,Max",
         "func:volt:ac|volt:ac:rang 200e-3"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        LinkCommands.Clear();
        ShowReading(r.from, r.range);
        ASSERT_EQ(CheckedIndex(ui->dmmFuncRG), r.from);
        if (r.keys) {
            Key(Qt::Key_U, Qt::AltModifier);
            Key(Qt::Key_Left);
        } else {
            ClickFunction(r.function);
        }
        EXPECT_EQ(CheckedIndex(ui->dmmFuncRG), r.function);
        EXPECT_EQ(RangeTexts(ui).join(',').toStdString(), r.items);
        EXPECT_EQ(CheckedIndex(ui->dmmRangRG), -1);
        // A reading taken before the thread got the function changes nothing.
        ShowReading(r.from, r.range);
        EXPECT_EQ(RangeTexts(ui).join(',').toStdString(), r.items);
        if (r.keys) {
            Key(Qt::Key_R, Qt::AltModifier);
            Key(Qt::Key_Right);
        } else {
            ClickRange(r.rangeClicked);
        }
        QStringList lists;
        for (int i = 0; i < 2; ++i) {
            lists << Queued();
            TakeLikeThread();
        }
        EXPECT_EQ(lists.join('|').toStdString(), r.lists);
    }
}

// The supply changed its function by itself (its own keys), and the page has not shown it yet: a
// range item of the old function checked above it sends nothing, and the page shows what the
// supply reports. A range is only ever sent for the function checked on the page.
TEST_F(DmmTab, ARangeOfAFunctionTheSupplyHasLeftIsNotSent)
{
    Report(0, 2);
    DmmFunction = 2; // the supply is on DC current now
    ClickRange(3);
    EXPECT_EQ(Queued(), "");
    EXPECT_EQ(CheckedIndex(ui->dmmFuncRG), 2);
    EXPECT_EQ(RangeTexts(ui).join(','), "200m,10,Min,Max");
    ClickRange(1);
    EXPECT_EQ(Queued(), "curr:dc:rang 10");
}

// Qt moves the focus ring with the arrow keys without checking; a press released off the item
// does the same. Wherever the ring sits in the group, an arrow key steps from the checked item.
TEST_F(DmmTab, AnArrowKeyStepsFromTheCheckedItemWhereverTheFocusSits)
{
    const struct {
        const char *what;
        QWidget *group;
        int checked, focused;
        Qt::Key key;
        const char *list;
        int after;
    } rows[] = {
        {"range, focus left of the check", ui->dmmRangRG, 3, 1, Qt::Key_Right, "volt:dc:rang 200",
         4},
        {"range, focus right of the check", ui->dmmRangRG, 3, 6, Qt::Key_Left, "volt:dc:rang 2", 2},
        {"function, focus on another row", ui->dmmFuncRG, 0, 5, Qt::Key_Right, "func:volt:ac", 1},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        const double ranges[] = {-1, 0.2, 2, 20, 200, 1000};
        ShowReading(r.group == ui->dmmFuncRG ? r.checked : 0,
                    r.group == ui->dmmRangRG ? ranges[r.checked] : 2);
        LinkCommands.Clear();
        // Pressed on another item, released off it: the focus moves there, the check stays.
        QRadioButton *other = GroupItems(r.group)[r.focused];
        QTest::mousePress(other, Qt::LeftButton, {}, QPoint(6, other->height() / 2));
        QTest::mouseRelease(other, Qt::LeftButton, {}, QPoint(-40, -40));
        ASSERT_EQ(QApplication::focusWidget(), other);
        ASSERT_EQ(CheckedIndex(r.group), r.checked);
        Key(r.key);
        EXPECT_EQ(Queued().toStdString(), r.list);
        EXPECT_EQ(CheckedIndex(r.group), r.after);
    }
}

// A page that the supply has no use for stays out of reach, whatever asks for it: the keys of the
// page control step over it in their direction.
TEST_F(DmmTab, AHiddenPageNeverComesToTheFront)
{
    QTabWidget *tabs = ui->tabInfo;
    tabs->setCurrentWidget(ui->Tabcurve);
    tabs->setTabVisible(tabs->indexOf(ui->tabdmm), false); // as for a supply without a meter
    const struct {
        const char *what;
        QWidget *from;
        Qt::KeyboardModifiers mods;
        QWidget *to;
    } rows[] = {
        {"Ctrl+Shift+Tab from the macros", ui->tabmacro, Qt::ControlModifier | Qt::ShiftModifier,
         ui->Tabstatistic},
        {"Ctrl+Tab from the statistics", ui->Tabstatistic, Qt::ControlModifier, ui->tabmacro},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        tabs->setCurrentWidget(r.from);
        QTest::keyClick(tabs, Qt::Key_Tab, r.mods);
        EXPECT_EQ(tabs->currentWidget(), r.to);
    }
    // Brought by code, it goes on to the page after it.
    tabs->setCurrentWidget(ui->Tabcurve);
    tabs->setCurrentWidget(ui->tabdmm);
    EXPECT_EQ(tabs->currentWidget(), ui->tabmacro);
    // Shown again for a supply with a multimeter, it comes to the front.
    tabs->setTabVisible(tabs->indexOf(ui->tabdmm), true);
    tabs->setCurrentWidget(ui->tabdmm);
    EXPECT_EQ(tabs->currentWidget(), ui->tabdmm);
}

// While a command list holds the link, the operator's clicks wait in turn; none replaces another,
// and readings taken before the thread got them leave the picks shown.
TEST_F(DmmTab, ClicksWhileAListRunsReachTheThreadInTurn)
{
    Connected = true;
    ShowReading(0, 2);
    ClickRange(3);
    ClickRange(4);
    ClickFunction(4);
    EXPECT_EQ(Queued().toStdString(), "volt:dc:rang 20");
    ShowReading(0, 2);
    // The function picked last shows its own items, no range of them known yet.
    EXPECT_EQ(RangeTexts(ui).join(','), "Auto,200,2k,20k,200k,2M,20M,100M,Min,Max");
    EXPECT_EQ(CheckedIndex(ui->dmmRangRG), -1);
    EXPECT_EQ(CheckedIndex(ui->dmmFuncRG), 4);
    for (const char *next : {"volt:dc:rang 200", "func:res"}) {
        SCOPED_TRACE(next);
        TakeLikeThread();
        EXPECT_EQ(Queued().toStdString(), next);
    }
    TakeLikeThread();
    EXPECT_EQ(Queued().toStdString(), "");
    // Taken: the readings from now on come after the commands.
    ShowReading(4, 20000);
    EXPECT_EQ(CheckedIndex(ui->dmmFuncRG), 4);
    EXPECT_EQ(CheckedIndex(ui->dmmRangRG), 3);
}

// More clicks than may wait: the one too many is refused where the operator sees it, and the
// page shows the reported function and range again.
TEST_F(DmmTab, AClickBeyondTheWaitingCommandsIsRefusedVisibly)
{
    Connected = true;
    ShowReading(0, 2);
    for (int i = 0; i < Tpsucomf::MaxWaitingLists; ++i)
        ClickRange(3);
    EXPECT_EQ(Queued().toStdString(), "volt:dc:rang 20");
    EXPECT_EQ(ui->frontstb->currentMessage(), "");
    ClickRange(4);
    EXPECT_TRUE(ui->frontstb->currentMessage().contains("not sent"))
        << ui->frontstb->currentMessage().toStdString();
    // Whole in the status bar of the narrow window.
    EXPECT_LE(ui->frontstb->fontMetrics().horizontalAdvance(ui->frontstb->currentMessage()),
              NarrowStatusText)
        << ui->frontstb->currentMessage().toStdString();
    EXPECT_EQ(CheckedIndex(ui->dmmRangRG), 2);
    ClickFunction(4);
    EXPECT_EQ(CheckedIndex(ui->dmmFuncRG), 0);
    EXPECT_EQ(StatsCountdowns(400), 0);
    EXPECT_EQ(Queued().toStdString(), "volt:dc:rang 20");
}

// The pick is shown until the next display update, which shows the range the supply reports,
// changed or not (a supply that refused the command stays in its range).
TEST_F(DmmTab, AfterARangeClickTheDisplayShowsTheReportedRangeAgain)
{
    ShowReading(0, 2);
    EXPECT_EQ(CheckedIndex(ui->dmmRangRG), 2);
    ClickRange(4);
    EXPECT_EQ(Queued(), "volt:dc:rang 200");
    EXPECT_EQ(CheckedIndex(ui->dmmRangRG), 4);
    ShowReading(0, 2);
    EXPECT_EQ(CheckedIndex(ui->dmmRangRG), 2);
    ShowReading(0, 200);
    EXPECT_EQ(CheckedIndex(ui->dmmRangRG), 4);
}

TEST_F(DmmTab, ZeroTakesTheNegatedReadingAndRefusesAnOverload)
{
    DmmValue = 1.25;
    QTest::mouseClick(ui->dmmZeroTB, Qt::LeftButton);
    EXPECT_TRUE(ui->dmmZeroTB->isChecked());
    EXPECT_EQ(DmmZero, -1.25);
    EXPECT_EQ(Requests(CommRequest::UpdateDmmMathEdits), 1);

    QTest::mouseClick(ui->dmmZeroTB, Qt::LeftButton);
    EXPECT_FALSE(ui->dmmZeroTB->isChecked());
    EXPECT_EQ(DmmZero, 0);
    EXPECT_EQ(Requests(CommRequest::UpdateDmmMathEdits), 2);

    // Overload: the marker is no reading to zero on.
    DmmValue = InvalidReading;
    QTest::mouseClick(ui->dmmZeroTB, Qt::LeftButton);
    EXPECT_FALSE(ui->dmmZeroTB->isChecked());
    EXPECT_EQ(DmmZero, 0);
    EXPECT_EQ(Requests(CommRequest::UpdateDmmMathEdits), 2);
    EXPECT_TRUE(ui->frontstb->currentMessage().contains("no valid reading"))
        << ui->frontstb->currentMessage().toStdString();

    // An offset set elsewhere stays when the overload is zeroed.
    DmmZero = 0.5;
    QTest::mouseClick(ui->dmmZeroTB, Qt::LeftButton);
    EXPECT_EQ(DmmZero, 0.5);
}

// DmmIndicators: the toggle shows an offset that is on; dmmXpBL shows the scaling.
TEST_F(DmmTab, IndicatorsShowTheZeroAndTheScaling)
{
    DmmZero = 0.5;
    DmmMathOn = true;
    Notify(MainNotify::DmmIndicators);
    EXPECT_TRUE(ui->dmmZeroTB->isChecked());
    EXPECT_FALSE(ui->dmmXpBL->isHidden());
    EXPECT_EQ(Requests(CommRequest::UpdateDmmMathEdits), 0); // set from code: no click

    // Zero set to 0 on the adjustment page: the toggle stays pressed.
    DmmZero = 0;
    DmmMathOn = false;
    Notify(MainNotify::DmmIndicators);
    EXPECT_TRUE(ui->dmmZeroTB->isChecked());
    EXPECT_TRUE(ui->dmmXpBL->isHidden());

    // Entering the page asks for the indicators.
    ui->tabInfo->setCurrentWidget(ui->Tabcurve);
    const int before = notes->Count(MainNotify::DmmIndicators);
    ui->tabInfo->setCurrentWidget(ui->tabdmm);
    EXPECT_EQ(notes->Count(MainNotify::DmmIndicators), before + 1);
}

TEST_F(DmmTab, MenuItemsAndTheRangeIndicator)
{
    ui->ThermistorCalcMN->trigger();
    EXPECT_EQ(NtcMode, 1);
    EXPECT_EQ(StatsCountdowns(20), 1);
    EXPECT_EQ(Requests(CommRequest::RestartDmmFilterLater), 1);
    ui->ThermistorCalcMN->trigger();
    EXPECT_EQ(NtcMode, 0);
    EXPECT_EQ(Requests(CommRequest::RestartDmmFilterLater), 2);

    ui->FilterDMMreadingMN->trigger(); // on: the filter starts from the present reading
    EXPECT_EQ(Requests(CommRequest::RestartDmmFilterLater), 3);
    ui->FilterDMMreadingMN->trigger(); // off
    EXPECT_EQ(Requests(CommRequest::RestartDmmFilterLater), 3);

    ui->DispKeyMN->trigger();
    EXPECT_EQ(Queued(), "syst:loc\nSIM:KEY:DISP\nsyst:rem\n");

    EXPECT_TRUE(ui->dmmstat->isHidden());
    QTest::mouseClick(ui->infoDMM, Qt::LeftButton);
    EXPECT_FALSE(ui->dmmstat->isHidden());
    QTest::mouseClick(ui->infoDMM, Qt::LeftButton);
    EXPECT_TRUE(ui->dmmstat->isHidden());
}

// RestoreDmmFunction restores the function at once and, after its countdown, the range.
TEST_F(DmmTab, RestoreQueuesTheSavedFunctionThenTheSavedRange)
{
    const struct {
        int func, range;
        bool autoOn;
        const char *function, *rangeList;
        int shownRange;
    } rows[] = {
        {4, 4, false, "func:res", "res:rang 200e3", 4},
        {0, 3, true, "func:volt:dc", "volt:dc:rang 1000\nvolt:dc:rang:auto on\n\n", 0},
        {2, 1, true, "func:curr:dc", "curr:dc:rang 10", 1},
        {5, 3, false, "func:cap", "", 3}, // no range commands for capacitance
        {42, 7, false, "", "", -1},       // saved values the page does not know
        {0, 12, false, "func:volt:dc", "", -1},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.func);
        LinkCommands.Clear();
        DmmSetFunc = r.func;
        DmmSetRange = r.range;
        DmmSetAuto = r.autoOn;
        const int restored = notes->Count(MainNotify::RestoreDmmRange);
        Notify(MainNotify::RestoreDmmFunction);
        EXPECT_EQ(Queued(), QString::fromUtf8(r.function));
        EXPECT_EQ(CheckedIndex(ui->dmmFuncRG), r.func < 8 ? r.func : -1);
        ASSERT_TRUE(
            PumpUntil([&] { return notes->Count(MainNotify::RestoreDmmRange) > restored; }, 15000));
        QCoreApplication::processEvents();
        EXPECT_EQ(Queued(), QString::fromUtf8(*r.rangeList ? r.rangeList : r.function));
        EXPECT_EQ(CheckedIndex(ui->dmmRangRG), r.shownRange);
    }
}

// Connected, the restored range follows the restored function in the queue: it never takes the
// function's place, so it needs no wait for the thread to take the function first.
TEST_F(DmmTab, RestoredRangeFollowsTheFunctionInTheQueue)
{
    Connected = true;
    DmmSetFunc = 4;
    DmmSetRange = 4;
    const int restored = notes->Count(MainNotify::RestoreDmmRange);
    Notify(MainNotify::RestoreDmmFunction);
    EXPECT_EQ(Queued(), "func:res");
    ASSERT_TRUE(
        PumpUntil([&] { return notes->Count(MainNotify::RestoreDmmRange) > restored; }, 15000));
    QCoreApplication::processEvents();
    EXPECT_EQ(Queued(), "func:res");
    TakeLikeThread();
    EXPECT_EQ(Queued(), "res:rang 200e3");
    EXPECT_EQ(CheckedIndex(ui->dmmRangRG), 4);
}

} // namespace
