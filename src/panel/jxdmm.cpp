// The multimeter page: function and range chosen by the operator and sent to the supply as
// command lists, the groups following what the supply reports, the zero offset, the thermistor
// mode, the reading filter, the display key, and the restore of the saved function and range.
#include "app/commonvars.h"
#include "link/linkvars.h"
#include "link/vcomm.h"
#include "panel/clickfilter.h"
#include "panel/displaystate.h"
#include "panel/dmmrules.h"
#include "panel/jxfront.h"
#include "panel/radiogroup.h"
#include "ui_jxfront.h"

#include <QGroupBox>
#include <QKeySequence>
#include <QRadioButton>
#include <QShortcutEvent>
#include <QTabBar>
#include <cstdio>
#include <limits>

double DmmLastRange = 0;
int DmmLastFunction = dfNone;

namespace {

// The range group's items sit in six columns.
constexpr int RangeColumns = 6;
constexpr int GroupMargin = 8;
constexpr int GroupTop = 22;
constexpr int RowHeight = 22;
constexpr int ButtonHeight = 20;

// The guard that keeps the click handlers out while code sets a control.
class TagGuard
{
public:
    explicit TagGuard(QObject *control) : m_control(control) { SetTag(m_control, 1); }
    ~TagGuard() { SetTag(m_control, 0); }
    TagGuard(const TagGuard &) = delete;
    TagGuard &operator=(const TagGuard &) = delete;

private:
    QObject *m_control;
};

// False when the communication window refused the list: too many wait for the supply already.
bool QueueDmmCommands(const QString &list)
{
    return list.isEmpty() || !psucomf || psucomf->QueueCommandList(list);
}

// The command of the range item picked in the group, for the function whose items it shows.
bool QueueRangeCommand(int function, const QWidget *group)
{
    if (!QueueDmmCommands(DmmRangeCommand(function, CheckedIndex(group), AutoFix)))
        return false;
    // The display update after the command shows the range the supply reports even when it
    // stays the same (a refused command, or Auto within the present range): the operator's pick
    // alone is no range in force.
    DmmLastRange = std::numeric_limits<double>::quiet_NaN();
    return true;
}

// " &Range " and the "Mac&ro" tab share Alt+R, and Qt hands a shortcut with two owners to each
// in turn: every other Alt+R would leave the multimeter page for the macros. While the range group
// is shown, the key is its own; on any other page it opens the macros.
class TRangeShortcutFirst : public QObject
{
public:
    TRangeShortcutFirst(QObject *owner, QGroupBox *group) : QObject(owner), m_group(group) {}

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::Shortcut
            || static_cast<QShortcutEvent *>(e)->key() != QKeySequence::mnemonic(m_group->title())
            || !m_group->isVisible() || !m_group->isEnabled())
            return false;
        // The group hands the focus on to its item, as its own shortcut does.
        m_group->setFocus(Qt::ShortcutFocusReason);
        return true;
    }

private:
    QGroupBox *m_group;
};

// What the page shows of the multimeter, for the end-to-end tests that drive the built program
// by X events: with JUX_TEST_TRACE_DMM set, each showing writes lines to stderr: the function
// and range shown, and where the controls of the page in front stand that take a click (for a
// radio item its round mark) in the window's client area, so that a test clicks them where a person
// does.
bool TracingDmm()
{
    static const bool tracing = !qEnvironmentVariableIsEmpty("JUX_TEST_TRACE_DMM");
    return tracing;
}

void TracePlaces(const QWidget *page)
{
    if (!TracingDmm() || !page)
        return;
    QStringList places;
    for (const QWidget *b : page->findChildren<QWidget *>())
        if ((b->focusPolicy() & Qt::ClickFocus) && b->isVisibleTo(page)
            && !b->objectName().isEmpty()) {
            const QPoint at = qobject_cast<const QRadioButton *>(b) ? QPoint(6, b->height() / 2)
                                                                    : b->rect().center();
            const QPoint p = b->mapTo(b->window(), at);
            places << QStringLiteral("%1=%2,%3").arg(b->objectName()).arg(p.x()).arg(p.y());
        }
    std::fprintf(stderr, "dmm: places %s\n", qPrintable(places.join(QLatin1Char(' '))));
    std::fflush(stderr);
}

void TraceDmmLine(const QString &line)
{
    if (!TracingDmm())
        return;
    std::fprintf(stderr, "dmm: %s\n", qPrintable(line));
    std::fflush(stderr);
}

void TraceDmmPage(const Ui::TJUXfrontF *ui)
{
    if (!TracingDmm())
        return;
    QStringList items;
    for (const QRadioButton *b : RadioButtons(ui->dmmRangRG))
        if (!b->isHidden())
            items << b->text();
    std::fprintf(stderr, "dmm: function %d, range %d of %s\n", CheckedIndex(ui->dmmFuncRG),
                 CheckedIndex(ui->dmmRangRG), qPrintable(items.join(QLatin1Char(','))));
    std::fflush(stderr);
    TracePlaces(ui->tabdmm);
}

} // namespace

void TJUXfrontF::ConnectDmmHandlers()
{
    for (int i = 0; i < DmmMaxRangeItems; ++i) {
        auto *b = new QRadioButton(ui->dmmRangRG);
        b->setObjectName(QStringLiteral("dmmRang%1").arg(i));
        b->hide();
        connect(b, &QRadioButton::clicked, this, &TJUXfrontF::dmmRangRGClick);
    }
    // Made here, the range items would come last in the window's Tab chain; Tab follows the page
    // from top to bottom: the function group, the range group, Zero.
    QWidget *previous = RadioButtons(ui->dmmFuncRG).last();
    for (QRadioButton *b : RadioButtons(ui->dmmRangRG)) {
        setTabOrder(previous, b);
        previous = b;
    }
    setTabOrder(previous, ui->dmmZeroTB);
    for (QRadioButton *b : RadioButtons(ui->dmmFuncRG))
        connect(b, &QRadioButton::clicked, this, &TJUXfrontF::dmmFuncRGClick);
    auto *arrows = new TArrowChoice(this);
    arrows->Watch(ui->dmmRangRG);
    arrows->Watch(ui->dmmFuncRG);
    ui->tabInfo->tabBar()->installEventFilter(new TRangeShortcutFirst(this, ui->dmmRangRG));
    connect(ui->dmmZeroTB, &QPushButton::clicked, this, &TJUXfrontF::dmmZeroTBClick);
    connect(ui->ThermistorCalcMN, &QAction::triggered, this, &TJUXfrontF::ThermistorCalcMNClick);
    connect(ui->FilterDMMreadingMN, &QAction::triggered, this,
            &TJUXfrontF::FilterDMMreadingMNClick);
    connect(ui->DispKeyMN, &QAction::triggered, this, &TJUXfrontF::DispKeyMNClick);
    connect(ui->tabInfo, &QTabWidget::currentChanged, this, [this](int page) {
        // The page control brings a hidden page to the front with Ctrl+Tab and Ctrl+Shift+Tab
        // (it steps over disabled pages only): whatever brought it, the step goes on to the next
        // shown page in the same direction. A hidden page's controls would send commands to a
        // supply that has no use for them.
        if (page >= 0 && !ui->tabInfo->isTabVisible(page)) {
            ui->tabInfo->setCurrentIndex(NextShownPage(page));
            return;
        }
        m_shownPage = page;
        if (ui->tabInfo->currentWidget() == ui->tabdmm)
            tabdmmEnter();
        if (QWidget *front = ui->tabInfo->currentWidget()) {
            TraceDmmLine(QStringLiteral("page ") + front->objectName());
            TracePlaces(front);
        }
    });
    auto *clicks = new TClickFilter(this, [this](QObject *) { infoDMMClick(); });
    clicks->Watch({ui->infoDMM});
}

void TJUXfrontF::ShowDmmPage(bool shown)
{
    if (!shown && ui->tabInfo->currentWidget() == ui->tabdmm)
        ui->tabInfo->setCurrentWidget(ui->Tabcurve);
    ui->tabInfo->setTabVisible(ui->tabInfo->indexOf(ui->tabdmm), shown);
}

// The shown page after a hidden one, counted on from the page shown before in the direction
// the step went (a step back from the first page goes round to the last).
int TJUXfrontF::NextShownPage(int hidden) const
{
    const int n = ui->tabInfo->count();
    const bool back =
        m_shownPage >= 0 && (hidden == m_shownPage - 1 || (m_shownPage == 0 && hidden == n - 1));
    const int step = back ? n - 1 : 1;
    for (int i = (hidden + step) % n; i != hidden; i = (i + step) % n)
        if (ui->tabInfo->isTabVisible(i))
            return i;
    return ui->tabInfo->indexOf(ui->Tabcurve);
}

void TJUXfrontF::SetDmmRangeItems(std::int32_t function)
{
    const TDmmRangeItems r = DmmRangeItems(function);
    if (r.replace) {
        SetCheckedIndex(ui->dmmRangRG, -1);
        const QList<QRadioButton *> buttons = RadioButtons(ui->dmmRangRG);
        const int n = int(r.items.size());
        const int columnWidth = (ui->dmmRangRG->width() - 2 * GroupMargin) / RangeColumns;
        for (int i = 0; i < buttons.size(); ++i) {
            QRadioButton *b = buttons[i];
            if (i >= n) {
                b->hide();
                continue;
            }
            // A lone item (the fixed ranges) may use the whole width for its longer text.
            const int width = n == 1 ? ui->dmmRangRG->width() - 2 * GroupMargin : columnWidth - 2;
            b->setGeometry(GroupMargin + (i % RangeColumns) * columnWidth,
                           GroupTop + (i / RangeColumns) * RowHeight, width, ButtonHeight);
            b->setText(r.items[i]);
            b->show();
        }
        m_dmmItemsFunction = function;
    }
    if (r.enabling != TDmmRangeItems::Unchanged)
        ui->dmmRangRG->setEnabled(r.enabling == TDmmRangeItems::Enable);
}

void TJUXfrontF::dmmFuncRGClick()
{
    if (Tag(ui->dmmFuncRG) == 1)
        return;
    const int function = CheckedIndex(ui->dmmFuncRG);
    if (!QueueDmmCommands(DmmFunctionCommand(function))) {
        DmmChoiceRefused();
        return;
    }
    ShowChosenFunctionItems(function);
    // The multimeter statistics start again with readings of the new function.
    PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::DmmStatsCountdown, 400);
}

// The supply takes seconds to report a new function; until then the range items on screen would
// be the old function's, and a range picked among them would go out as the old function's range
// behind the new function. So the items follow the operator's pick at once, with no range known.
void TJUXfrontF::ShowChosenFunctionItems(int function)
{
    if (!DmmRangeItems(function).replace)
        return;
    const bool focused = HoldsFocus(ui->dmmRangRG);
    TagGuard guard(ui->dmmRangRG);
    SetDmmRangeItems(function);
    if (DmmRangeView(function, 0).disable)
        ui->dmmRangRG->setEnabled(false);
    FocusFollowsCheck(ui->dmmRangRG, focused);
    m_dmmItemsPicked = true;
    // The report of the new function then shows its range, whatever the number.
    DmmLastRange = std::numeric_limits<double>::quiet_NaN();
    TraceDmmPage(ui);
}

void TJUXfrontF::dmmRangRGClick()
{
    if (Tag(ui->dmmRangRG) == 1)
        return;
    // A range is only ever sent for the function checked above it. Items of another function
    // (the supply changed its function by itself and the page has not shown it yet) give way to
    // what the supply reports, and nothing is sent; so do items shown from a report that the
    // supply has since left. Items of the operator's own pick stand until the supply reports
    // it. With no function checked (a report the page cannot place) the items stand as shown.
    const int checked = CheckedIndex(ui->dmmFuncRG);
    if ((checked >= 0 && checked != m_dmmItemsFunction)
        || (!m_dmmItemsPicked && RangeItemsOutdated(DmmFunction, m_dmmItemsFunction))) {
        ShowDmmRange();
        ShowDmmFunction();
        return;
    }
    if (!QueueRangeCommand(m_dmmItemsFunction, ui->dmmRangRG))
        DmmChoiceRefused();
}

// The operator's choice did not go out (too many commands wait for the supply): the page says so
// and shows again what the supply reports, so no pick stands that nothing will send.
void TJUXfrontF::DmmChoiceRefused()
{
    ui->frontstb->showMessage(DmmRefusedText);
    ShowDmmRange();
    ShowDmmFunction();
}

void TJUXfrontF::FollowDmmReport()
{
    // A command list that waits, runs, or has no reading published after it is newer than every
    // reading shown now: the operator's pick stays, and arrow keys go on from it, until readings
    // taken after it come in.
    if (psucomf && psucomf->CommandListWaiting())
        return;
    // A new function is rebuilt even when it reports the same range number (200 mV and 200 mA
    // both read 0.2): the items must be the reported function's before the next click.
    const bool range = DmmLastRange != DmmRange || DmmLastFunction != DmmFunction;
    const bool function = CheckedIndex(ui->dmmFuncRG) != DmmFunction;
    if (range)
        ShowDmmRange();
    if (function)
        ShowDmmFunction();
    if (range || function)
        TraceDmmPage(ui);
}

void TJUXfrontF::ShowDmmFunction()
{
    const bool focused = HoldsFocus(ui->dmmFuncRG);
    TagGuard guard(ui->dmmFuncRG);
    SetCheckedIndex(ui->dmmFuncRG, DmmFunction);
    FocusFollowsCheck(ui->dmmFuncRG, focused);
}

void TJUXfrontF::ShowDmmRange()
{
    const double range = DmmRange;
    const int function = DmmFunction;
    const bool focused = HoldsFocus(ui->dmmRangRG);
    TagGuard guard(ui->dmmRangRG);
    SetDmmRangeItems(function);
    m_dmmItemsPicked = false;
    const TDmmRangeView v = DmmRangeView(function, range);
    SetCheckedIndex(ui->dmmRangRG, v.index);
    if (v.disable)
        ui->dmmRangRG->setEnabled(false);
    FocusFollowsCheck(ui->dmmRangRG, focused);
    if (!v.thermistor && ui->ThermistorCalcMN->isChecked()) {
        ui->ThermistorCalcMN->setChecked(false);
        NtcMode = 0;
    }
    ui->ThermistorCalcMN->setEnabled(v.thermistor);
    DmmLastRange = range;
    DmmLastFunction = function;
}

void TJUXfrontF::dmmZeroTBClick()
{
    if (Tag(ui->dmmZeroTB) != 0)
        return;
    const TDmmZero z = DmmZeroFor(ui->dmmZeroTB->isChecked(), DmmValue);
    if (!z.accepted) {
        // An overload has no value: taking its marker as the offset would shift every later
        // reading by it.
        TagGuard guard(ui->dmmZeroTB);
        ui->dmmZeroTB->setChecked(false);
        ui->frontstb->showMessage(
            QStringLiteral(" Zero not set: the multimeter shows no valid reading "));
        return;
    }
    DmmZero = z.zero;
    TraceDmmLine(ui->dmmZeroTB->isChecked() ? QStringLiteral("zero on")
                                            : QStringLiteral("zero off"));
    PostMessage(hCommWnd, WM_COMM_REQUEST, CommRequest::UpdateDmmMathEdits, 0);
}

void TJUXfrontF::ShowDmmIndicators()
{
    {
        TagGuard guard(ui->dmmZeroTB);
        if (DmmZero != 0)
            ui->dmmZeroTB->setChecked(true);
    }
    ui->dmmXpBL->setVisible(DmmMathOn);
}

void TJUXfrontF::tabdmmEnter()
{
    PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::DmmIndicators, 0);
}

void TJUXfrontF::ThermistorCalcMNClick()
{
    NtcMode = ui->ThermistorCalcMN->isChecked() ? 1 : 0;
    PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::DmmStatsCountdown, 20);
    PostMessage(hCommWnd, WM_COMM_REQUEST, CommRequest::RestartDmmFilterLater, 0);
}

void TJUXfrontF::FilterDMMreadingMNClick()
{
    if (ui->FilterDMMreadingMN->isChecked())
        PostMessage(hCommWnd, WM_COMM_REQUEST, CommRequest::RestartDmmFilterLater, 0);
}

void TJUXfrontF::infoDMMClick()
{
    ui->dmmstat->setVisible(ui->dmmstat->isHidden());
}

void TJUXfrontF::DispKeyMNClick()
{
    QueueDmmCommands(DmmDisplayKeyCommand);
}

void TJUXfrontF::RestoreDmmFunction()
{
    {
        const bool focused = HoldsFocus(ui->dmmFuncRG);
        TagGuard guard(ui->dmmFuncRG);
        SetCheckedIndex(ui->dmmFuncRG, -1);
        SetCheckedIndex(ui->dmmFuncRG, DmmSetFunc);
        FocusFollowsCheck(ui->dmmFuncRG, focused);
    }
    DmmFunction = DmmSetFunc;
    dmmFuncRGClick();
    PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::DmmRangeCountdown, 20);
}

void TJUXfrontF::RestoreDmmRange()
{
    {
        const bool focused = HoldsFocus(ui->dmmRangRG);
        TagGuard guard(ui->dmmRangRG);
        SetCheckedIndex(ui->dmmRangRG, -1);
        SetDmmRangeItems(DmmSetFunc);
        m_dmmItemsPicked = true;
        SetCheckedIndex(ui->dmmRangRG, RestoredRangeIndex(DmmSetFunc, DmmSetRange, DmmSetAuto));
        FocusFollowsCheck(ui->dmmRangRG, focused);
    }
    DmmFunction = DmmSetFunc;
    DmmLastFunction = DmmSetFunc;
    // The restored function's own items: a reading published meanwhile may already report
    // another function.
    QueueRangeCommand(DmmSetFunc, ui->dmmRangRG);
}
