// The main window's display update: the published reading into readouts, bars, indicators,
// statistics, output controls and the taskbar title; the statistics resets and pause.
#include "app/TextToolsA.h"
#include "app/commonvars.h"
#include "app/msgwu.h"
#include "app/numtexts.h"
#include "panel/displaystate.h"
#include "panel/jxfront.h"
#include "platform/apptitle.h"
#include "platform/colors.h"
#include "platform/monofont.h"
#include "ui_jxfront.h"

#include <QApplication>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <clocale>
#include <cmath>
#include <cstring>

TDisplayStats DisplayStats;
double DisplayCurrent = 0;
std::int32_t LastCycleMs = 0;
std::int32_t LastStatusBits = 0;
bool ClearStatRequest = false;

int CheckedIndex(const QWidget *group)
{
    int index = 0;
    for (const QObject *child : group->children()) {
        const auto *button = qobject_cast<const QRadioButton *>(child);
        if (!button)
            continue;
        if (button->isChecked())
            return index;
        ++index;
    }
    return -1;
}

namespace {

constexpr std::uint32_t GreyText = 0x808080;
constexpr std::uint32_t RedText = 0x0000FF;
constexpr std::int64_t YellowBackground = 0x00FFFF;

// The caption that the taskbar option took over, and what it last wrote there.
QString CaptionUnderTitle;
QString TitleWritten;

// Holds DisplayBusy for one update; released however the update ends, so that one failed
// update cannot stop all later ones.
class DisplayBusyScope
{
public:
    DisplayBusyScope() { DisplayBusy = true; }
    ~DisplayBusyScope() { DisplayBusy = false; }
    DisplayBusyScope(const DisplayBusyScope &) = delete;
    DisplayBusyScope &operator=(const DisplayBusyScope &) = delete;
};

// The setters leave a control alone when it already shows the value: an unchanged control
// costs no repaint, and most of them stay unchanged from one reading to the next.
void SetText(QLabel *l, const QString &text)
{
    if (l->text() != text)
        l->setText(text);
}

void SetRole(QWidget *w, QPalette::ColorRole role, const QColor &c)
{
    if (w->palette().color(role) == c)
        return;
    QPalette p = w->palette();
    p.setColor(role, c);
    w->setPalette(p);
}

void SetTextColor(QWidget *w, std::uint32_t bgr)
{
    SetRole(w, QPalette::WindowText, BgrColor(bgr));
}

// A colour as the window keeps it (0xBBGGRR); clDefault is the system's own colour for the role.
QColor ControlColor(std::int64_t c, QPalette::ColorRole role)
{
    if (c == clDefault)
        return QApplication::palette().color(role);
    return BgrColor(static_cast<std::uint32_t>(c));
}

void SetVisible(QWidget *w, bool visible)
{
    if (w->isVisibleTo(w->parentWidget()) != visible)
        w->setVisible(visible);
}

void SetCell(QTableWidget *g, int row, int col, const QString &text)
{
    if (row >= g->rowCount() || col >= g->columnCount())
        return;
    QTableWidgetItem *item = g->item(row, col);
    if (!item)
        g->setItem(row, col, new QTableWidgetItem(text));
    else if (item->text() != text)
        item->setText(text);
}

TBarGeom BarOf(const QWidget *w)
{
    return TBarGeom{w->x(), w->width(), w->isVisibleTo(w->parentWidget())};
}

void SetBar(QWidget *w, const TBarGeom &g)
{
    if (w->x() != g.left || w->width() != g.width)
        w->setGeometry(g.left, w->y(), g.width, w->height());
    SetVisible(w, g.visible);
}

bool SeparatorIsPoint()
{
    const char *point = std::localeconv()->decimal_point;
    return point && std::strcmp(point, ".") == 0;
}

class TStatSGDelegate : public QStyledItemDelegate
{
public:
    TStatSGDelegate(const TJUXfrontF *owner, QObject *parent)
        : QStyledItemDelegate(parent), m_owner(owner)
    {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        m_owner->StatSGPrepareCanvas(*option, index.column(), index.row());
    }

private:
    const TJUXfrontF *m_owner;
};

// Clicks and double clicks on the statistics page's texts, which have no such signals.
class TStatClickFilter : public QObject
{
public:
    TStatClickFilter(TJUXfrontF *owner, Ui::TJUXfrontF *ui)
        : QObject(owner), m_owner(owner), m_ui(ui)
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick)
            return false;
        if (static_cast<QMouseEvent *>(e)->button() != Qt::LeftButton)
            return false;
        // A double click reaches Qt as press, release, double click: the single press is the
        // one click a double click also makes.
        if (e->type() == QEvent::MouseButtonPress && watched == m_ui->spointsl)
            m_owner->spointslClick();
        else if (e->type() == QEvent::MouseButtonDblClick && watched == m_ui->sruntime)
            m_owner->sruntimeDblClick();
        else if (e->type() == QEvent::MouseButtonDblClick && watched == m_ui->statLB)
            m_owner->statLBDblClick();
        return false;
    }

private:
    TJUXfrontF *m_owner;
    Ui::TJUXfrontF *m_ui;
};

struct TReading {
    double volt = 0;
    double curr = 0; // displayed: filtered or raw
    double rawCurr = 0;
    double power = 0;
    double res = 0;
    double dmm = 0;
    std::uint32_t status = 0;
    QString dmmUnit;
    std::uint64_t number = 0; // the link's number of the reading
};

// One snapshot of the published values, so that the guard and every step see the same reading.
// The link publishes them together under CommLock: taken under it, they are one reading's, and
// its number is theirs.
TReading TakeReading()
{
    TReading r;
    QMutexLocker lock(&CommLock);
    r.volt = PsuVolt;
    r.rawCurr = PsuCurr;
    r.curr = UseFiltCurr ? PsuCurrFilt.load() : r.rawCurr;
    r.status = PsuStatusWord;
    r.dmm = DmmValue;
    r.dmmUnit = DmmUnit.get();
    r.number = PsuReadingNo;
    r.power = r.volt * r.curr;
    return r;
}

void CountStatistics(Ui::TJUXfrontF *ui, const TReading &r, bool paused)
{
    if (!paused) {
        const bool resValid = CountSample(DisplayStats, r.volt, r.curr, r.power, r.res, r.dmm);
        SetTextColor(ui->statr, resValid ? ColorBar : GreyText);
    }
    // Every update, so that a reset made elsewhere reaches the graph's scale too.
    PublishExtremes(DisplayStats);
    SetText(ui->spointsl, PointsCaption(DisplayStats, DmmPresent, paused));
}

void SetRow(QTableWidget *g, int row, const TStatRowTexts &t)
{
    for (int col = StatColMin; col <= StatColPkPk; ++col)
        SetCell(g, row, col, t[col]);
}

void ShowStatisticsPage(Ui::TJUXfrontF *ui)
{
    const TDisplayStats &s = DisplayStats;
    QTableWidget *g = ui->StatSG;
    SetRow(g, StatRowVolt, StatRowTexts(s.StatMax1, s.StatMin1, s.StatSum1, s.StatCount));
    SetRow(g, StatRowCurr, StatRowTexts(s.StatMax2, s.StatMin2, s.StatSum2, s.StatCount));
    SetRow(g, StatRowRes, StatRowTexts(s.StatMax4, s.StatMin4, s.StatSum4, s.StatCount4));
    SetRow(g, StatRowPower, StatRowTexts(s.StatMax3, s.StatMin3, s.StatSum3, s.StatCount));
    if (DmmPresent)
        SetRow(g, StatRowDmm, DmmRowTexts(s.DmmMax, s.DmmMin, s.DmmSum, s.DmmCount));
    QString caption;
    SetRow(g, StatRowEnergy, EnergyRowTexts(ui->whahmn->isChecked(), EnergyWh, ChargeAh, caption));
    SetCell(g, StatRowEnergy, 0, caption);
    const double seconds = std::trunc(static_cast<double>(GetTickMs() - s.StatStartMs) * 0.001);
    SetText(ui->sruntime, SecondsToLongText(static_cast<int>(std::min(seconds, 2147483647.0))));
}

void ShowReadouts(Ui::TJUXfrontF *ui, const TReading &r)
{
    SetText(ui->statv, FormatEng(r.volt) + u'V');
    SetText(ui->stata, FormatEng(r.curr) + u'A');
    SetText(ui->statr, FormatEng(DisplayStats.LastResistance) + QChar(0x03A9));
    SetText(ui->statp, FormatEng(r.power) + u'W');
    const QString hint = ResistanceHint(DisplayStats.LastResistance, r.res);
    if (ui->statr->toolTip() != hint)
        ui->statr->setToolTip(hint);
}

void ShowLoadBars(Ui::TJUXfrontF *ui, const TReading &r)
{
    SetBar(ui->voltbarp, VoltBarGeom(r.volt, MaxVolt, BarOf(ui->voltbarp)));
    SetBar(ui->ampbarp, AmpBarGeom(r.rawCurr, MaxAmp, BarOf(ui->ampbarp)));
    SetBar(ui->wattbarp, PowerBarGeom(r.power, MaxPower, BarOf(ui->wattbarp)));
}

void ShowDmmBar(Ui::TJUXfrontF *ui, double dmm)
{
    const TBarGeom g = DmmBarGeom(dmm, DmmRange, NtcMode != 0, ui->statDMM->x(),
                                  ui->statDMM->width(), BarOf(ui->dmmBarP));
    SetBar(ui->dmmBarP, g);
}

void ShowDmmReadout(TJUXfrontF *w, Ui::TJUXfrontF *ui, double dmm)
{
    const double range = DmmRange;
    SetText(ui->dmmstat, DmmStatusText(DmmRaw.get(), range));
    // The page follows the meter's function and range also while the value reads as overload:
    // in thermistor mode every reading outside the thermistor's window does, so a meter moved
    // to another function would otherwise keep the thermistor mode and show overload for good.
    w->FollowDmmReport();
    if (!(dmm > InvalidReading)) {
        SetText(ui->statDMM, DmmReadoutText(dmm, 0, false, QString()));
        return;
    }
    SetText(ui->statDMM,
            DmmReadoutText(dmm, DmmFilt, ui->FilterDMMreadingMN->isChecked(), DmmUnit.get()));
    SetText(ui->infoDMM, DmmAuto ? QStringLiteral("AUTO") : QStringLiteral("Manual"));
}

// The taskbar shows window titles here, so the readings go into the main window's title; the
// caption they cover comes back when the option is switched off.
void ShowTaskbarTitle(QWidget *w, const QString &title)
{
    if (w->windowTitle() != TitleWritten)
        CaptionUnderTitle = w->windowTitle();
    if (w->windowTitle() != title)
        w->setWindowTitle(title);
    TitleWritten = title;
    SetApplicationTitle(title);
}

// color: the field's background while the supply is not limiting.
void ShowLimit(QLabel *indicator, QLineEdit *edit, bool limiting, std::int64_t color)
{
    SetVisible(indicator, limiting);
    const QColor bg = ControlColor(limiting ? YellowBackground : color, QPalette::Base);
    SetRole(edit, QPalette::Base, bg);
}

void ShowIndicators(const TJUXfrontF &w, Ui::TJUXfrontF *ui, const TReading &r, int cycleMs)
{
    const TStatusIndicators s = DecodeStatusWord(r.status);
    ShowLimit(ui->vliml, ui->volted, s.cv, w.VoltFieldColor());
    ShowLimit(ui->aliml, ui->amped, s.cc, w.AmpFieldColor());
    SetTextColor(ui->statv, s.voltAlarm ? RedText : ColorBar);
    SetTextColor(ui->stata, s.currAlarm ? RedText : ColorBar);
    SetTextColor(ui->statp, s.powerAlarm ? RedText : ColorBar);
    SetText(ui->statuslabel, StatusLabelText(r.status));
    SetText(ui->psustatusl, PsuStatusLineText(r.status, cycleMs, DrawMs));
}

// onColor: the panel's colour while the output is on.
void ShowOutputControls(Ui::TJUXfrontF *ui, std::uint32_t status, std::int64_t onColor)
{
    if (static_cast<std::int32_t>(status) == LastStatusBits)
        return;
    const TOutputView v = OutputViewFor(status);
    ui->OutputMN->setText(v.caption);
    ui->OutputMN->setIcon(v.on ? ui->enabledoutmn->icon() : ui->disabledoutmn->icon());
    // A change of the output made at the supply itself reaches the output request here.
    OutputRequest = v.on;
    SetRole(ui->Output, QPalette::Window,
            ControlColor(v.on ? onColor : clDefault, QPalette::Window));
    ui->Output->setFrameShadow(v.on ? QFrame::Raised : QFrame::Sunken);
    LastStatusBits = static_cast<std::int32_t>(status);
}

} // namespace

void TJUXfrontF::UpdateDisplay(bool Full, int CycleMs)
{
    TReading r = TakeReading();
    if (DisplayBusy || !ReadingIsValid(r.volt, r.rawCurr))
        return;
    // Qt repaints once control returns to the event loop, so every change below reaches the
    // screen together, as one form update.
    DisplayBusyScope busy;
    if (!SeparatorIsPoint())
        PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::RepairDecimalSeparator, 0);
    DisplayCurrent = r.curr;
    r.res = LoadResistance(r.volt, r.curr, r.status);
    FollowResistanceMean(DisplayStats, r.status);
    CountStatistics(ui, r, m_statisticsPaused);
    if (ui->tabInfo->currentWidget() == ui->Tabstatistic)
        ShowStatisticsPage(ui);
    if (Full) {
        ShowReadouts(ui, r);
        if (DmmPresent)
            ShowDmmReadout(this, ui, r.dmm);
    }
    if (DmmPresent)
        ShowDmmBar(ui, r.dmm);
    ShowLoadBars(ui, r);
    ShowIndicators(*this, ui, r, CycleMs);
    LastCycleMs = CycleMs;
    ShowOutputControls(ui, r.status, m_outputOnColor);
    if (ui->vatittlemn->isChecked())
        ShowTaskbarTitle(this, TaskbarTitleText(r.power, r.volt, r.curr));
    if (ClearStatRequest) {
        PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::ClearStats, 0);
        ClearStatRequest = false;
    }
}

void TJUXfrontF::clearstatmnClick()
{
    ClearStatistics(DisplayStats, GetTickMs());
    PublishExtremes(DisplayStats);
    // The link thread owns the energy and charge totals.
    PostMessage(hCommWnd, WM_COMM_REQUEST, CommRequest::ResetTotals, 0);
}

void TJUXfrontF::sruntimeDblClick()
{
    clearstatmnClick();
}

void TJUXfrontF::CrearDMMStatMNClick()
{
    ClearDmmStatistics(DisplayStats);
}

void TJUXfrontF::statLBDblClick()
{
    CrearDMMStatMNClick();
}

void TJUXfrontF::spointslClick()
{
    m_statisticsPaused = !m_statisticsPaused;
}

void TJUXfrontF::vatittlemnClick()
{
    ui->vatittlemn->setChecked(!ui->vatittlemn->isChecked());
    if (ui->vatittlemn->isChecked())
        return;
    SetApplicationTitle(TitleOption.isEmpty() ? QStringLiteral("JUX power supply controller")
                                              : QStringLiteral("JUX - ") + TitleOption);
    if (!TitleWritten.isEmpty() && windowTitle() == TitleWritten)
        setWindowTitle(CaptionUnderTitle);
    TitleWritten.clear();
    CaptionUnderTitle.clear();
}

void TJUXfrontF::StatSGPrepareCanvas(QStyleOptionViewItem &option, int aCol, int aRow) const
{
    const TStatCellStyle st = StatCellStyle(aCol, aRow);
    if (st.gridDefault)
        return;
    option.displayAlignment = st.alignment;
    if (st.monoFont) {
        option.font.setFamily(MonoFamilyOrLayout(MonoFontName));
        option.font.setStyleHint(QFont::Monospace);
    }
    if (st.colored)
        option.palette.setColor(QPalette::Text, BgrColor(st.color));
}

void TJUXfrontF::ConnectDisplayHandlers()
{
    connect(ui->clearstatmn, &QAction::triggered, this, &TJUXfrontF::clearstatmnClick);
    connect(ui->CrearDMMStatMN, &QAction::triggered, this, &TJUXfrontF::CrearDMMStatMNClick);
    // The item does not check itself: its handler does.
    ui->vatittlemn->setCheckable(true);
    connect(ui->vatittlemn, &QAction::triggered, this, [this] {
        ui->vatittlemn->setChecked(!ui->vatittlemn->isChecked());
        vatittlemnClick();
    });
    ui->StatSG->setItemDelegate(new TStatSGDelegate(this, ui->StatSG));
    auto *filter = new TStatClickFilter(this, ui);
    for (QWidget *w : {static_cast<QWidget *>(ui->spointsl), static_cast<QWidget *>(ui->sruntime),
                       static_cast<QWidget *>(ui->statLB)})
        w->installEventFilter(filter);
}
