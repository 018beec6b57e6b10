// The main window's two layouts with the graph window placed inside, the colour scheme, the
// home-page item and the side-by-side placement beside another running copy.
#include "app/commonvars.h"
#include "app/msgwu_beacon.h"
#include "app/sidebyside.h"
#include "panel/jxabout.h"
#include "panel/jxfront.h"
#include "panel/layoutrules.h"
#include "platform/colors.h"
#include "platform/versionres.h"
#include "platform/windowframe.h"
#include "record/jxgraf.h"
#include "ui_jxfront.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QUrl>
#include <QWindow>

namespace {

void setWindowColor(QWidget *w, std::uint32_t bgr)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, BgrColor(bgr));
    w->setPalette(pal);
}

} // namespace

// The items of this file's handlers, and the start-up picture registered with the resources.
void TJUXfrontF::SetupLayout()
{
    RegisterSplashPicture();
    connect(ui->narrowMN, &QAction::triggered, this, &TJUXfrontF::narrowMNClick);
    connect(ui->wideMN, &QAction::triggered, this, &TJUXfrontF::wideMNClick);
    connect(ui->mirbMN, &QAction::triggered, this, &TJUXfrontF::mirbMNClick);
    connect(ui->aboutmn, &QAction::triggered, this, &TJUXfrontF::aboutmnClick);
}

bool TJUXfrontF::IsDarkTheme()
{
    const QPalette pal = QGuiApplication::palette();
    return IsDarkColors(pal.color(QPalette::Window), pal.color(QPalette::WindowText));
}

void TJUXfrontF::ApplyColorScheme()
{
    const TSchemeControls c = ApplySchemeColors(DarkTheme);
    setWindowColor(ui->panelp, c.panel);
    setWindowColor(ui->panelr, c.panel);
    if (c.greyRunpanFont) {
        QPalette pal = ui->runpan->palette();
        pal.setColor(QPalette::WindowText, BgrColor(0x808080));
        ui->runpan->setPalette(pal);
    }
    m_outputOnColor = c.outputOn;
}

void TJUXfrontF::narrowMNClick()
{
    if (Wide && !m_wideWaitsForFrame) {
        WideWidth = width();
        WideHeight = height();
    }
    Wide = false;
    resize(NarrowWidth, NarrowHeight);
    PlaceLowerHalf(NarrowTabTop, NarrowStatusRowTop);
    setMaximumWidth(NarrowWidth);
    ShowLayout(false);
    // The narrow layout is taller than the wide one: on a low screen it is fitted as at start.
    FitFrameToWorkArea();
}

// The wide size is asked for once the window manager has framed the window: one that is still
// mapping it (the configuration asks for the wide layout while the window is being shown, and a
// busy machine makes that take long) keeps the size it maps the window with.
void TJUXfrontF::wideMNClick()
{
    Wide = true;
    setMaximumWidth(QWIDGETSIZE_MAX);
    QCoreApplication::processEvents();
    m_wideWaitsForFrame = true;
    TracePlacement("layout: wide asked for");
    WhenFramed(this, [this] {
        m_wideWaitsForFrame = false;
        if (!Wide) // the narrow layout was chosen meanwhile
            return;
        resize(WideWidth, WideHeight);
        PlaceLowerHalf(WideTabTop, WideStatusRowTop);
        setMaximumWidth(QWIDGETSIZE_MAX);
        ShowLayout(true);
        TracePlacement(QStringLiteral("layout: wide %1x%2").arg(width()).arg(height()));
    });
}

// A screen lower than the window gets the whole frame, title bar included, into its work area;
// the frame is known once the window manager has framed the window.
void TJUXfrontF::FitFrameToWorkArea()
{
    WhenFramed(this, [this] {
        const QScreen *s = screen();
        if (!s)
            return;
        const int over = frameGeometry().height() - s->availableGeometry().height();
        if (over > 0)
            resize(width(), height() - over);
    });
}

// The status row and the lower half at the layout's heights.
void TJUXfrontF::PlaceLowerHalf(int tabTop, int statusRowTop)
{
    ui->tabInfo->move(ui->tabInfo->x(), tabTop);
    for (QWidget *w : {static_cast<QWidget *>(ui->runpan), static_cast<QWidget *>(ui->Output),
                       static_cast<QWidget *>(ui->freezel)})
        w->move(w->x(), statusRowTop);
    FitLowerHalf();
}

// The View menu's marks, the maximize button and the graph's place follow the layout.
void TJUXfrontF::ShowLayout(bool wide)
{
    ui->narrowMN->setChecked(!wide);
    ui->wideMN->setChecked(wide);
    SetMaximizeButton(wide);
    FormChangeBounds();
}

// The border icons change on the window system's window in place. A change of the widget's
// flags would hide the window and show it anew: a window manager that is still mapping it may
// then leave it unmapped, and loses a size asked for meanwhile.
void TJUXfrontF::SetMaximizeButton(bool on)
{
    Qt::WindowFlags flags = windowFlags();
    if (bool(flags & Qt::WindowMaximizeButtonHint) == on)
        return;
    flags.setFlag(Qt::WindowMaximizeButtonHint, on);
    QWindow *native = windowHandle();
    if (!native) {
        setWindowFlags(flags);
        return;
    }
    overrideWindowFlags(flags);
    native->setFlags(flags);
}

// The lower half is anchored to the bottom of the window.
void TJUXfrontF::FitLowerHalf()
{
    QRect g = ui->tabInfo->geometry();
    g.setHeight(std::max(0, ui->centralwidget->height() - g.top() - 8));
    ui->tabInfo->setGeometry(g);
}

void TJUXfrontF::CentralResized()
{
    FitLowerHalf();
    FormChangeBounds();
}

TLayoutPlaces TJUXfrontF::LayoutPlaces() const
{
    TLayoutPlaces p;
    p.panelv = ui->panelv->geometry();
    p.panelp = ui->panelp->geometry();
    p.tabInfo = ui->tabInfo->geometry();
    p.runpanTop = ui->runpan->y();
    p.windowWidth = width();
    p.clientWidth = ui->centralwidget->width();
    return p;
}

void TJUXfrontF::FormChangeBounds()
{
    if (!NgrafF)
        return;
    const QRect g = GraphBounds(Wide, LayoutPlaces());
    if (NgrafF->parentWidget() != ui->centralwidget) {
        const bool visible = NgrafF->isVisible();
        NgrafF->setParent(ui->centralwidget);
        NgrafF->setGeometry(g);
        // Shown when a supply is identified, not with the main window.
        NgrafF->setVisible(visible);
    }
    NgrafF->setGeometry(g);
}

void TJUXfrontF::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    FormResize();
}

void TJUXfrontF::FormResize()
{
    if (hMsgWnd != 0 && WMirbMsg)
        WMirbMsg->move(pos());
    ui->spointsl->move(ui->spointsl->x(), ui->sruntime->y());
}

void TJUXfrontF::FormDblClick()
{
    resize(width(), NarrowHeight);
}

// Only a web address is handed to the desktop: the setting cannot start anything else.
void TJUXfrontF::mirbMNClick()
{
    const QUrl url(ProductHomePage(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != "https" && url.scheme() != "http")) {
        ui->frontstb->showMessage(" No home page is set for this build");
        return;
    }
    QDesktopServices::openUrl(url);
}

// The told edge counts at once; the window goes beside the peer by its frame, once that is known.
void TJUXfrontF::PlaceBesidePeer(LParam peerLeft)
{
    TileLeftMax = PeerPlacement(peerLeft).tileLeftMax;
    WhenFramed(this, [this, peerLeft] {
        const TPeerPlacement r = PeerPlacement(peerLeft);
        if (r.moveTo)
            move(*r.moveTo);
        TracePlacement(QStringLiteral("placement: at %1,%2 width %3 TileLeftMax %4")
                           .arg(x())
                           .arg(y())
                           .arg(frameGeometry().width())
                           .arg(TileLeftMax));
    });
}

TPeerPlacement TJUXfrontF::PeerPlacement(LParam peerLeft) const
{
    const QRect desktop = screen() ? screen()->virtualGeometry() : QRect();
    return PlaceBesidePeerRule(PosFromCmdLine, TileLeftMax, peerLeft, frameGeometry().width(),
                               desktop);
}
