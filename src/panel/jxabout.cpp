// The About box and the start-up picture drawn where the graph will appear.
#include "panel/jxabout.h"

#include "app/TextToolsB.h"
#include "app/commonvars.h"
#include "panel/jxfront.h"
#include "panel/layoutrules.h"
#include "platform/messagebox.h"
#include "record/jxgraf.h"
#include "ui_jxfront.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPainter>
#include <algorithm>

const QString SplashText = QStringLiteral("\u26A0\r\n");
const QString SplashResource = QStringLiteral(":/PNG/zobrazok");

void RegisterSplashPicture()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(jxfront);
        return true;
    }();
    (void)registered;
}

TAboutPieces AboutPieces(const TVersionInfo &info)
{
    return {
        GetFileDescription(info), GetProductVersion(info),  GetCompiledDate(), GetCompanyName(info),
        GetLegalCopyright(info),  GetLegalTrademarks(info), GetLCLVersion(),   GetCompilerInfo(),
        GetTargetInfo(),          GetWidgetSet(),           GetCPUInfo()};
}

QString AboutText(const TAboutPieces &p)
{
    const QString nl = QStringLiteral("\r\n");
    return p.fileDescription + nl + nl + "Version:" + nl + p.productVersion + " Build "
           + p.compiledDate + nl + p.companyName + nl + p.legalCopyright + nl + p.legalTrademarks
           + nl + nl + "Compiled:" + nl + p.toolkitVersion + ", " + p.compilerInfo + ", "
           + p.targetInfo + nl + "Widget: " + p.widgetSet + ", " + nl + p.cpuInfo + nl + nl
           + SplashText + CmdLineHelp;
}

// Opened from the message loop, once the menu has closed.
void TJUXfrontF::aboutmnClick()
{
    PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::ShowAbout, 0);
}

void TJUXfrontF::ShowAbout()
{
    // The label breaks lines at LF; a CR before it would show as a mark of its own.
    const QString text = AboutText(AboutPieces()).replace("\r\n", "\n");
    QMessageBox box(QMessageBox::Information, QString(), text, QMessageBox::Ok, this);
    box.setObjectName("aboutbox");
    box.setTextFormat(Qt::PlainText);
    ExecMessageBox(box);
}

// The picture is drawn on the main window's own background; it stays until the graph window,
// shown once a supply is identified, takes its place.
void TJUXfrontF::DrawSplashPicture()
{
    FormChangeBounds();
    QCoreApplication::processEvents();
    QPixmap picture;
    if (!picture.load(SplashResource, "PNG")) {
        ui->runpan->setText("NoPic!");
        return;
    }
    m_splash = picture;
    ui->centralwidget->update();
}

void TJUXfrontF::PaintSplash()
{
    if (m_splash.isNull())
        return;
    if (NgrafF && NgrafF->isVisible()) {
        // Covered for good: released, and the edge the graph does not cover is painted over.
        m_splash = QPixmap();
        ui->centralwidget->update();
        return;
    }
    const TSplashPlace place = SplashPlace(Wide, LayoutPlaces());
    QWidget *canvas = ui->centralwidget;
    QPainter p(canvas);
    // The wide graph's place may be narrower than the picture.
    if (Wide)
        p.setClipRect(place.area);
    p.fillRect(place.area, canvas->palette().color(QPalette::Window));
    p.drawPixmap(place.at, m_splash);
    // The sign stands as far from the picture's right edge (or the area's) as the picture from
    // the window's left.
    const QString sign = StripControlChars(SplashText);
    const int signWidth = p.fontMetrics().horizontalAdvance(sign);
    const int right = std::min(place.at.x() + m_splash.width(), place.area.right() + 1);
    const QRect signBox(right - ui->panelp->x() - signWidth, place.at.y() + 2, signWidth,
                        p.fontMetrics().height());
    p.drawText(signBox, Qt::AlignLeft | Qt::AlignTop, sign);
}
