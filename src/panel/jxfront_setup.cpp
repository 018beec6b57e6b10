// The parts of the main window's layout that its form file cannot hold: pixel font sizes with a
// fallback family, the application's hint timing and colour, the menu bar's right-hand item and
// the output pictures.
#include "app/commonvars.h"
#include "panel/jxfront.h"
#include "platform/colors.h"
#include "platform/monofont.h"
#include "ui_jxfront.h"

#include <QApplication>
#include <QFileDialog>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <QToolTip>

namespace {

constexpr int HintPauseMs = 200;
constexpr int HintHidePauseMs = 3210;
constexpr std::uint32_t HintColor = 0xFFEEF8;
constexpr int ReadoutFontPx = 43;

// Application-wide: the hint delay, and menu-bar items that show their picture beside their
// caption (the stock styles draw a top-level item's picture in place of its text).
class FrontStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *ret) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return HintPauseMs;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }

    // The bar has to hold eight items in 520 pixels: the items sit close together.
    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        if (metric == PM_MenuBarItemSpacing || metric == PM_MenuBarHMargin)
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        if (type == CT_MenuBarItem)
            return menuBarItemSize(option, size);
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto *mi = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (element != CE_MenuBarItem || !mi || mi->icon.isNull()) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        QStyleOptionMenuItem textOnly(*mi);
        textOnly.icon = QIcon();
        textOnly.rect.setLeft(mi->rect.left() + iconExtent() + IconGap / 2);
        QStyleOptionMenuItem background(*mi);
        background.icon = QIcon();
        background.text.clear();
        QProxyStyle::drawControl(element, &background, painter, widget);
        QProxyStyle::drawControl(element, &textOnly, painter, widget);
        const QRect iconRect(mi->rect.left() + IconGap / 2,
                             mi->rect.center().y() - iconExtent() / 2, iconExtent(), iconExtent());
        mi->icon.paint(painter, iconRect, Qt::AlignCenter,
                       (mi->state & State_Enabled) ? QIcon::Normal : QIcon::Disabled);
    }

private:
    static constexpr int IconGap = 4;
    static constexpr int ItemPadding = 10;

    QSize menuBarItemSize(const QStyleOption *option, const QSize &size) const
    {
        const auto *mi = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (!mi)
            return size;
        const QSize text = mi->fontMetrics.size(Qt::TextShowMnemonic, mi->text);
        int width = text.width() + ItemPadding;
        int height = text.height();
        if (!mi->icon.isNull()) {
            width += iconExtent() + IconGap;
            height = std::max(height, iconExtent());
        }
        return QSize(width, height + 6);
    }
    int iconExtent() const { return QProxyStyle::pixelMetric(PM_SmallIconSize, nullptr, nullptr); }
};

void installFrontStyle()
{
    if (!dynamic_cast<FrontStyle *>(QApplication::style()))
        QApplication::setStyle(new FrontStyle(QApplication::style()->name()));
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, BgrColor(HintColor));
    tips.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(tips);
}

// A round lamp: the output pictures of the menu.
QIcon lampIcon(const QColor &fill)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(fill);
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return QIcon(pm);
}

} // namespace

void TJUXfrontF::SetupForm()
{
    // System menu and minimize only; the maximize button comes with the wide layout.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_Hover);

    for (QLabel *readout : {ui->statv, ui->stata, ui->statp, ui->statr, ui->statDMM})
        readout->setFont(MonoFont(LayoutMonoFamily, ReadoutFontPx));
    ui->psuinfost->setFont(MonoFont(LayoutMonoFamily, 11));
    ui->psustatusl->setFont(MonoFont(LayoutMonoFamily, 12));
    ui->frontstb->setFont(MonoFont(LayoutMonoFamily, 12));

    installFrontStyle();
    for (QWidget *w : findChildren<QWidget *>())
        if (!w->toolTip().isEmpty())
            w->setToolTipDuration(HintHidePauseMs);

    // The connection state stands at the right end of the menu bar.
    auto *corner = new QMenuBar(ui->frontmenu);
    corner->setObjectName("timerinfbar");
    corner->addAction(ui->timerinfMN);
    ui->frontmenu->setCornerWidget(corner, Qt::TopRightCorner);

    ui->enabledoutmn->setIcon(lampIcon(QColor(0, 200, 0)));
    ui->disabledoutmn->setIcon(lampIcon(QColor(150, 150, 150)));
    ui->OutputMN->setIcon(ui->disabledoutmn->icon());

    for (QAction *a : {ui->nastvolt, ui->nastprud, ui->nastwatt, ui->OutputMN})
        addAction(a);

    ui->contrlm->menuAction()->setEnabled(false);
    ShowDmmPage(false);
    // A duration shows every unit it has, a week-long step's "6d 23h 59m 59s" too; the Runtime
    // column's texts keep at most three units ("1w 1d 1h", "Waiting").
    const int curveWidths[] = {48, 72, 105, 64, 66};
    for (int c = 0; c < 5; ++c)
        ui->vacurvesg->setColumnWidth(c, curveWidths[c]);
    ui->StatSG->setColumnWidth(0, 108);
    for (int c = 1; c < 5; ++c)
        ui->StatSG->setColumnWidth(c, 94);
    ui->volted->setFocus();

    HlavnyCasovac = new QTimer(this);
    HlavnyCasovac->setObjectName("HlavnyCasovac");
    HlavnyCasovac->setInterval(100);
    const QString filter = QStringLiteral("timing (*.time);;all files (*.*)");
    SaveDialog1 = new QFileDialog(this, QString(), QString(), filter);
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    OpenDialog1 = new QFileDialog(this, QString(), QString(), filter);
}
