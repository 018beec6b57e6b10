// The main window's layouts with the graph window inside, the colour scheme, the home-page item,
// the About box and the start-up picture (offscreen).
#include "frontfixture.h"

#include "app/msgwu_beacon.h"
#include "panel/jxabout.h"
#include "panel/layoutrules.h"
#include "platform/colors.h"
#include "record/jxgraf.h"
#include "support/screenshot.h"
#include "ui_jxgraf.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QUrl>

// Stands in for the browser: QDesktopServices hands each opened https link to the method named
// "open", which this object only records, so no page is really opened.
class OpenedPages : public QObject
{
    Q_OBJECT
public:
    // Every link handed over, in order; the home-page test expects exactly one.
    QList<QUrl> urls;
    // QDesktopServices calls the handler by name through the meta-object system, so it must be
    // invocable, and Q_OBJECT needs the moc file included at the end.
    Q_INVOKABLE void open(const QUrl &url) { urls << url; }
};

// The program's resources taken away and given back (outside any namespace, as the macros need).
static void UnloadResources()
{
    // Unregisters the compiled-in jxfront resources, so that loading the start-up picture fails.
    Q_CLEANUP_RESOURCE(jxfront);
}
static void LoadResources()
{
    // Registers them again; it must follow UnloadResources so that later tests find the resources.
    Q_INIT_RESOURCE(jxfront);
}

namespace {

class LayoutTest : public FrontPanelTest
{
protected:
    // NgrafF is created before the base setup so that the graph window exists when the main window
    // is built. That window ends up inside the main window: the narrow test finds it as a child of
    // centralwidget. Wide is cleared so that every test starts from the narrow layout.
    void SetUp() override
    {
        Wide = false;
        NgrafF = new TNgrafF();
        FrontPanelTest::SetUp();
        w->FormChangeBounds();
    }
    void TearDown() override
    {
        // The main window goes first and the graph window after it; the last test shows that the
        // graph window survives the main window and loses its parent, so deleting it afterwards is
        // valid.
        FrontPanelTest::TearDown();
        delete NgrafF;
        NgrafF = nullptr;
        Wide = false;
    }
    // The graph window's geometry in its parent's coordinates, that is, relative to centralwidget.
    QRect Graph() const { return NgrafF->geometry(); }
};

TEST(ColorScheme, LuminanceRule)
{
    // The weights are 0.30, 0.59 and 0.11: 255 × 0.3 = 76.5, 255 × 0.59 = 150.45 and 255 × 0.11 =
    // 28.05.
    EXPECT_DOUBLE_EQ(Luminance(QColor(255, 0, 0)), 76.5);
    EXPECT_DOUBLE_EQ(Luminance(QColor(0, 255, 0)), 150.45);
    EXPECT_DOUBLE_EQ(Luminance(QColor(0, 0, 255)), 28.05);
    struct Case {
        const char *name;
        QColor window, text;
        bool dark;
    } cases[] = {
        {"black text on white", Qt::white, Qt::black, false},
        {"white text on black", Qt::black, Qt::white, true},
        {"equal luminance", QColor(100, 100, 100), QColor(100, 100, 100), false},
        {"light grey text on dark blue", QColor(20, 30, 60), QColor(220, 220, 220), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsDarkColors(c.window, c.text), c.dark);
    }
}

TEST_F(LayoutTest, SchemeFollowsTheSystemPalette)
{
    // The application palette is saved and put back at the end, so that later tests see the usual
    // one.
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    QApplication::setPalette(dark);
    EXPECT_TRUE(w->IsDarkTheme());
    QPalette light = saved;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    light.setColor(QPalette::WindowText, Qt::black);
    QApplication::setPalette(light);
    EXPECT_FALSE(w->IsDarkTheme());
    QApplication::setPalette(saved);
}

TEST_F(LayoutTest, SchemeColours)
{
    struct Case {
        bool dark;
        QColor panel;
        std::int64_t outputOn;
        std::uint32_t volt, amp, dmm, aux1, aux2;
    } cases[] = {
        {true, QColor(0x20, 0x20, 0x20), 0x008000, 0xFF6040, 0x4040FF, 0xFFFF00, 0x00FFA0,
         0x00FFFF},
        {false, QColor(0xC0, 0xC0, 0xC0), 0x00FF00, 0x804000, 0x000040, 0x808000, 0x009080,
         0x002080},
    };
    // InitCommonVars resets the colours before each case, and hide/show applies the scheme again.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dark ? "dark" : "light");
        InitCommonVars();
        DarkTheme = c.dark;
        w->hide();
        w->show(); // the scheme is applied at every showing
        EXPECT_EQ(ui->panelp->palette().color(QPalette::Window), c.panel);
        EXPECT_EQ(ui->panelr->palette().color(QPalette::Window), c.panel);
        EXPECT_EQ(w->OutputOnColor(), c.outputOn);
        EXPECT_EQ(ColorVolt, c.volt);
        EXPECT_EQ(ColorAmp, c.amp);
        EXPECT_EQ(ColorDmm, c.dmm);
        EXPECT_EQ(ColorAux1, c.aux1);
        EXPECT_EQ(ColorAux2, c.aux2);
        // The colour variables are converted by BgrColor before they go into a palette, so both
        // checks compare after that conversion.
        EXPECT_EQ(ui->dmmBarP->palette().color(QPalette::Window), BgrColor(c.dmm));
        EXPECT_EQ(ui->statDMM->palette().color(QPalette::WindowText), BgrColor(c.dmm));
    }
    // The scheme leaves these three colours as InitCommonVars sets them, in both cases.
    EXPECT_EQ(ColorRes, 0x0080FFu); // the scheme leaves these
    EXPECT_EQ(ColorPow, 0xFF0080u);
    EXPECT_EQ(ColorBar, 0xFF0080u);
    EXPECT_EQ(ui->runpan->palette().color(QPalette::WindowText), QColor(0x80, 0x80, 0x80));
    DarkTheme = false;
    InitCommonVars();
}

// The narrow size, 520x798, on a screen low enough (the offscreen one is not quite) fitted with
// its frame to the work area.
QSize NarrowSize(const QWidget &w)
{
    // The frame is the window's outer height minus its client height. With a work area 768 high
    // and a 30-pixel frame, the height is min(798, 738) = 738.
    const int frame = w.frameGeometry().height() - w.height();
    return QSize(520, std::min(798, w.screen()->availableGeometry().height() - frame));
}

TEST_F(LayoutTest, NarrowLayoutHoldsTheGraphBetweenReadoutsAndStatusRow)
{
    EXPECT_EQ(NgrafF->parentWidget(), ui->centralwidget);
    EXPECT_FALSE(NgrafF->isWindow());
    EXPECT_FALSE(NgrafF->isVisible()); // until a supply is identified
    EXPECT_EQ(Graph(), QRect(17, 212, 487, 204));

    w->resize(520, 600);
    w->narrowMNClick();
    EXPECT_EQ(w->size(), NarrowSize(*w));
    // 999 × 580 are the stored wide sizes at start; narrowing a window that was never wide leaves
    // them as they are.
    EXPECT_EQ(WideWidth, 999); // never wide: nothing remembered
    EXPECT_EQ(WideHeight, 580);
    EXPECT_EQ(ui->tabInfo->y(), 464);
    for (QWidget *row : {static_cast<QWidget *>(ui->runpan), static_cast<QWidget *>(ui->Output),
                         static_cast<QWidget *>(ui->freezel)})
        EXPECT_EQ(row->y(), 424) << row->objectName().toStdString();
    // The tabs end 8 pixels above the bottom of centralwidget.
    EXPECT_EQ(ui->tabInfo->geometry().bottom() + 1, ui->centralwidget->height() - 8);
    EXPECT_EQ(w->maximumWidth(), 520);
    EXPECT_TRUE(ui->narrowMN->isChecked());
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(Graph(), QRect(17, 212, 487, 204));
}

TEST_F(LayoutTest, WideLayoutPutsTheGraphBesideTheLowerHalfAndRemembersItsSize)
{
    ui->tabInfo->setCurrentWidget(ui->Tabstatistic);
    // As the configuration asks for the wide window.
    PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::WideLayout, 0);
    ASSERT_TRUE(PumpUntil([] { return Wide; }));
    EXPECT_EQ(w->size(), QSize(999, 580));
    EXPECT_EQ(ui->tabInfo->y(), 248);
    for (QWidget *row : {static_cast<QWidget *>(ui->runpan), static_cast<QWidget *>(ui->Output),
                         static_cast<QWidget *>(ui->freezel)})
        EXPECT_EQ(row->y(), 211) << row->objectName().toStdString();
    const int tabBottom = ui->centralwidget->height() - 8;
    EXPECT_EQ(ui->tabInfo->geometry().bottom() + 1, tabBottom);
    EXPECT_EQ(w->maximumWidth(), QWIDGETSIZE_MAX);
    EXPECT_TRUE(ui->wideMN->isChecked());
    EXPECT_FALSE(ui->narrowMN->isChecked());
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(ui->tabInfo->currentWidget(), ui->Tabstatistic); // no new showing
    // In the wide layout the graph starts at x 529 and keeps 17 pixels to the right edge. For a
    // 999-wide window that gives a width of 453, and it reaches from y 15 down to the bottom of
    // the tabs.
    EXPECT_EQ(Graph(), QRect(529, 15, 999 - 529 - 17, tabBottom - 15));

    w->resize(1200, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(Graph(), QRect(529, 15, 1200 - 529 - 17, ui->centralwidget->height() - 8 - 15));
    w->narrowMNClick();
    // Going narrow stores the current wide size, and triggering wideMN brings that size back.
    EXPECT_EQ(WideWidth, 1200);
    EXPECT_EQ(WideHeight, 700);
    EXPECT_EQ(w->size(), NarrowSize(*w));
    EXPECT_EQ(Graph(), QRect(17, 212, 487, 204));
    ui->wideMN->trigger();
    EXPECT_EQ(w->size(), QSize(1200, 700));
}

// A double click as the window system delivers it: press, release, double click, release.
void DoubleClick(QWidget *target, QPoint at)
{
    QTest::mousePress(target, Qt::LeftButton, {}, at);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
    QTest::mouseDClick(target, Qt::LeftButton, {}, at);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
    // Lets any work posted by the click handlers run before the caller checks the result.
    QCoreApplication::processEvents();
}

// Only the window's own background restores the height, and the beacon follows the window; the
// graph takes a double click as one click.
TEST_F(LayoutTest, DoubleClickRestoresTheHeightOnlyOnTheBackground)
{
    // The beacon window is created for this test only and destroyed at the end; hMsgWnd is then 0
    // again.
    CreateBeaconWindow(w.get());
    NgrafF->show();
    // A height of 700 keeps the lower half in sight; the background row expects a restore to 798.
    const QSize size(520, 700); // the lower half in sight
    w->resize(size);
    QCoreApplication::processEvents();
    QWidget *page = ui->tabInfo->currentWidget();
    struct Row {
        const char *name;
        QWidget *target;
        QPoint at;
        int height;
    } rows[] = {
        {"a readout", ui->statv, QPoint(5, 5), 700},
        {"a panel", ui->panelv, QPoint(2, 2), 700},
        {"a tab page", page, QPoint(page->width() - 3, page->height() - 3), 700},
        {"the graph", NgrafF->ui->GrafIM, QPoint(100, 50), 700},
        {"the background", ui->centralwidget, QPoint(3, 300), 798},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        w->resize(size);
        QCoreApplication::processEvents();
        // Reset for every row, so that each graph row is seen to pause exactly once.
        GraphPaused = false;
        // Makes sure the click lands on the target's own background and not on one of its
        // children.
        ASSERT_EQ(r.target->childAt(r.at), nullptr); // on the target's own background
        // Counts only the notifications sent during this row's double click.
        const NotifyWatcher notes(*w);
        DoubleClick(r.target, r.at);
        EXPECT_EQ(w->height(), r.height);
        // The beacon's position must equal the window's after any resize.
        EXPECT_EQ(WMirbMsg->pos(), w->pos());
        EXPECT_EQ(ui->spointsl->y(), ui->sruntime->y());
        const bool graph = r.target == NgrafF->ui->GrafIM;
        EXPECT_EQ(GraphPaused, graph);
        EXPECT_EQ(notes.Count(MainNotify::GraphPaused), graph ? 1 : 0);
        EXPECT_EQ(notes.Count(MainNotify::GraphResumed), 0);
    }
    GraphPaused = false;
    DestroyBeaconWindow();
    EXPECT_EQ(hMsgWnd.load(), 0);
}

TEST_F(LayoutTest, HomePageOpensInTheBrowser)
{
    OpenedPages opened;
    // Routes https links to opened.open. The handler is removed right after the trigger, before
    // `opened` goes out of scope.
    QDesktopServices::setUrlHandler("https", &opened, "open");
    ui->mirbMN->trigger();
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0], QUrl("https://github.com/brindlow/JUX-PSU"));
    EXPECT_EQ(ui->mirbMN->toolTip(), " open a home page of the JUX software ");
}

TEST(AboutText, PieceByPiece)
{
    // The pieces in the order AboutText takes them: description, version, build time, company,
    // rights, trademarks, Qt, compiler, platform, widget style and architecture.
    const TAboutPieces p{
        "Desc",     "1.2.3.4",    "2026-02-05 at 15:00:40", "Company", "Rights",     "Marks",
        "Qt 6.4.2", "GCC 12.2.0", "x86_64 - Linux",         "xcb",     " 64b x86_64"};
    const QString text = AboutText(p);
    // The text joins the pieces with \r\n, puts the Qt, compiler and platform pieces on one line
    // separated by commas, and ends with CmdLineHelp.
    EXPECT_EQ(text, QString::fromUtf8("Desc\r\n\r\n"
                                      "Version:\r\n"
                                      "1.2.3.4 Build 2026-02-05 at 15:00:40\r\n"
                                      "Company\r\n"
                                      "Rights\r\n"
                                      "Marks\r\n\r\n"
                                      "Compiled:\r\n"
                                      "Qt 6.4.2, GCC 12.2.0, x86_64 - Linux\r\n"
                                      "Widget: xcb, \r\n"
                                      " 64b x86_64\r\n\r\n"
                                      "\u26A0\r\n")
                        + CmdLineHelp);
    EXPECT_TRUE(text.endsWith("\n\u26A0\r\nCommand line options: \n /t - application \"title\"\n"
                              " /a - serial port\n /p - port speed\n /c - connect on startup\n"
                              " /n - do not autoconnect on startup\n /l - left position of window\n"
                              " /u - upper position of window\n\ndralto-x86_64.exe /a com5"));

    TVersionInfo none;
    // Loading from nullptr leaves the fallback texts: "N/A" four times and "Not available" for the
    // version.
    none.Load(nullptr);
    const QString fallback = AboutText(AboutPieces(none));
    EXPECT_TRUE(fallback.startsWith("N/A\r\n\r\nVersion:\r\nNot available Build "))
        << fallback.toStdString();
    EXPECT_EQ(fallback.count("N/A\r\n"), 4);
}

TEST_F(LayoutTest, AboutBoxOpensFromTheMessageLoop)
{
    // Starts as "-" so that an empty window title on the box can be told apart from a box that was
    // never seen.
    QString caption = "-", text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    // Polls every 20 ms. The box runs its own event loop, so the timer fires while the box is
    // open, records it and closes it.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = int(box->buttons().size());
        EXPECT_TRUE(SaveScreenshot(box->grab(), "about_box.png"));
        box->accept();
    });
    closer.start(20);
    ui->aboutmn->trigger();
    // trigger returns before the box exists; PumpUntil then runs the loop until the timer has read
    // it.
    EXPECT_EQ(text, QString()); // not yet: the box opens once the menu is done
    ASSERT_TRUE(PumpUntil([&] { return !text.isEmpty(); }, 10000));
    EXPECT_EQ(caption, "");
    EXPECT_EQ(icon, QMessageBox::Information);
    EXPECT_EQ(buttons, 1);
    EXPECT_TRUE(text.startsWith("JUX PSU Control for USB/Serial unit\n\nVersion:\n1.0.0.0 Build "))
        << text.toStdString();
    EXPECT_TRUE(text.contains("\nWidget: offscreen, \n"));
    // The box text uses line feeds only, unlike the \r\n of AboutText.
    EXPECT_FALSE(text.contains('\r'));
}

TEST_F(LayoutTest, StartUpPictureWhereTheGraphWillBeUntilTheGraphIsShown)
{
    const QImage logo(SplashResource);
    // The picture is 477 × 208 with an alpha channel; its transparent pixels let the background
    // through.
    ASSERT_EQ(logo.size(), QSize(477, 208));
    EXPECT_EQ(logo.format(), QImage::Format_ARGB32);
    EXPECT_TRUE(logo.hasAlphaChannel());

    w->DrawSplashPicture();
    QImage shot = ui->centralwidget->grab().toImage();
    const QPoint inside(120, 100); // a point of the picture that is not see-through
    ASSERT_EQ(qAlpha(logo.pixel(inside)), 255);
    // The picture is drawn with its corner at (17, 215) in centralwidget. The chosen point is
    // opaque, so its colour must match exactly.
    EXPECT_EQ(shot.pixelColor(QPoint(17, 215) + inside), logo.pixelColor(inside));
    EXPECT_NE(ui->runpan->text(), "NoPic!");
    EXPECT_TRUE(SaveScreenshot(w->grab(), "startup_picture.png"));

    // Once the graph window is shown it covers the picture at the same point.
    NgrafF->show(); // a supply identified: the graph takes the place
    QCoreApplication::processEvents();
    shot = ui->centralwidget->grab().toImage();
    EXPECT_NE(shot.pixelColor(QPoint(17, 215) + inside), logo.pixelColor(inside));
}

// What the main window paints on its own background, without its controls.
QImage OwnPainting(QWidget *w)
{
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Empty render flags leave out both the background and the children, so only what the widget
    // paints itself ends up over the transparent fill. Untouched pixels keep alpha 0.
    w->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// Never under the status row or the tabs; in the wide layout, where the graph will stand.
TEST_F(LayoutTest, StartUpPictureOnlyWhereTheGraphWillStand)
{
    const QImage logo(SplashResource);
    const QPoint inside(120, 100);
    struct Row {
        const char *name;
        bool wide;
        QPoint at;
    } rows[] = {
        {"narrow: below the readouts", false, QPoint(17, 215)},
        {"wide: beside the lower half", true, QPoint(529, 15)},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        if (r.wide)
            w->wideMNClick();
        else
            w->narrowMNClick();
        QCoreApplication::processEvents();
        w->DrawSplashPicture();
        const QImage painted = OwnPainting(ui->centralwidget);
        EXPECT_EQ(painted.pixelColor(r.at + inside), logo.pixelColor(inside));
        const QRect statusRow = ui->runpan->geometry().united(ui->Output->geometry());
        int underControls = 0, outsideGraph = 0;
        // Counts every painted pixel that lies under the status row or the tabs, and every one
        // outside the graph's rectangle.
        for (int y = 0; y < painted.height(); ++y)
            for (int x = 0; x < painted.width(); ++x) {
                if (qAlpha(painted.pixel(x, y)) == 0)
                    continue;
                underControls += statusRow.contains(x, y) || ui->tabInfo->geometry().contains(x, y);
                outsideGraph += !Graph().contains(x, y);
            }
        EXPECT_EQ(underControls, 0);
        // Only the wide layout must keep the whole picture inside the graph's rectangle.
        if (r.wide) {
            EXPECT_EQ(outsideGraph, 0);
        }
    }
}

TEST_F(LayoutTest, MissingPictureShowsNoPic)
{
    // Drawing runs while the resources are gone, and they are registered again right after, before
    // anything else needs them.
    UnloadResources();
    w->DrawSplashPicture();
    LoadResources();
    EXPECT_EQ(ui->runpan->text(), "NoPic!");
}

TEST_F(LayoutTest, GraphWindowOutlivesTheMainWindowInside)
{
    // The QPointer turns null if the graph window is deleted, so the check shows whether
    // destroying the main window deleted it too.
    QPointer<TNgrafF> graph = NgrafF;
    w.reset();
    ASSERT_FALSE(graph.isNull());
    EXPECT_EQ(graph->parentWidget(), nullptr);
}

} // namespace

#include "test_layout.moc"
