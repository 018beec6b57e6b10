// The main window's life cycle, its notifications and the connection states (offscreen).
#include "frontfixture.h"

#include "app/msgwu.h"
#include "link/vcomm.h"
#include "platform/apptitle.h"
#include "platform/sessionend.h"
#include "support/recorderprobe.h"
#include "support/windowaccess.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLocale>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <functional>

// Takes the place of the desktop's file manager.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    // Every URL passed to open, in the order it arrived. The test clears it before each trigger,
    // so one menu action shows up as exactly one entry.
    QList<QUrl> urls;
    // Registered with QDesktopServices::setUrlHandler for the file scheme, so openUrl calls this
    // method by name through the meta-object system instead of starting a file manager.
    // Q_INVOKABLE is what makes it callable that way.
    Q_INVOKABLE void open(const QUrl &url) { urls << url; }
};

namespace {

using FrontPanel = FrontPanelTest;

// Checks the window as the fixture shows it, before any notification. The setpoints 1.000 V and
// 0.100 A both put their bars at 10, so the voltage bar moves ten steps per volt and the current
// bar a hundred steps per ampere.
TEST_F(FrontPanel, CreationAndFirstShowing)
{
    EXPECT_EQ(w->windowTitle(), "JUX Controller");
    EXPECT_EQ(MainCaption.get(), "JUX Controller");
    EXPECT_EQ(w->minimumWidth(), 520);
    EXPECT_EQ(w->maximumWidth(), 520);
    EXPECT_EQ(w->minimumHeight(), 254);
    EXPECT_EQ(w->ConnectionState(), TConnectionState::Disconnected);
    EXPECT_FALSE(ui->contrlm->menuAction()->isEnabled());
    EXPECT_EQ(ui->volted->text(), "1.000");
    EXPECT_EQ(ui->amped->text(), "0.100");
    EXPECT_EQ(ui->voltsb->value(), 10);
    EXPECT_EQ(ui->ampssb->value(), 10);
    EXPECT_TRUE(FirstShowDone);
    EXPECT_EQ(ui->tabInfo->currentWidget(), ui->Tabcurve);
    EXPECT_TRUE(w->HlavnyCasovac->isActive()); // started by StartMainTimer after the showing
    EXPECT_EQ(w->HlavnyCasovac->interval(), 100);
    // The connection state stands at the right end of the menu bar.
    const auto *corner = qobject_cast<QMenuBar *>(ui->frontmenu->cornerWidget(Qt::TopRightCorner));
    ASSERT_NE(corner, nullptr);
    EXPECT_TRUE(corner->actions().contains(ui->timerinfMN));
    EXPECT_EQ(ui->timerinfMN->text(), "Disconnected");
    EXPECT_EQ(ui->voltsb->focusPolicy() & Qt::ClickFocus, Qt::ClickFocus);
    EXPECT_FALSE(ui->tabInfo->isTabVisible(ui->tabInfo->indexOf(ui->tabdmm)));
    // bottom() is the last pixel row of the tab widget, so adding one gives the row just below it.
    // That row must lie eight pixels above the bottom of the central widget.
    EXPECT_EQ(ui->tabInfo->geometry().bottom() + 1, ui->centralwidget->height() - 8);
}

// Runs the notifications of one session in the order the link thread sends them: connected,
// identified, disconnected, thread ended. Each step is checked against the menus, the labels and
// the titles.
TEST_F(FrontPanel, ConnectIdentifyDisconnectAndThreadEnd)
{
    Notify(MainNotify::Connected);
    EXPECT_EQ(ui->connectmi->text(), "&Disconnect !");
    EXPECT_EQ(w->ConnectionState(), TConnectionState::Running);
    EXPECT_TRUE(ui->contrlm->menuAction()->isEnabled());
    EXPECT_EQ(ui->timerinfMN->text(), "Connected");
    EXPECT_EQ(ui->statuslabel->text(), "Please wait...");
    EXPECT_EQ(LastStatusBits, StatusBitsUnknown);

    // These globals play the part of what the identification read from the supply. DeviceInfo
    // takes the bar ranges, the titles and the recorder's setup from them.
    ModelText = "SPE3051";
    SerialText = "SN123";
    MaxVolt = 30;
    MaxAmp = 5;
    // A measurement index other than -1 before the notification, so that the reset to -1 can be
    // seen.
    Rec().MeasIdx = 7;
    // The flush deadline is computed from the tick taken during the notification, so it lies
    // between the two bounds. For example, with ticks 1000 before and 1003 after, it falls between
    // 67000 and 67003.
    const std::int64_t before = GetTickMs();
    Notify(MainNotify::DeviceInfo);
    const std::int64_t after = GetTickMs();
    // 30 V at ten steps per volt gives 300 and 5 A at a hundred steps per ampere gives 500. Each
    // maximum then has two more steps.
    EXPECT_EQ(ui->voltsb->maximum(), 302);
    EXPECT_EQ(ui->ampssb->maximum(), 502);
    EXPECT_EQ(w->windowTitle(), "JUX Controller: SPE3051 SN123");
    EXPECT_EQ(ApplicationTitle(), "JUX SPE3051");
    EXPECT_EQ(Rec().MeasIdx, -1);
    EXPECT_GE(Rec().NextFlushTick, before + 66000);
    EXPECT_LE(Rec().NextFlushTick, after + 66000);
    EXPECT_EQ(ui->panelp->height(), 60);
    EXPECT_EQ(ui->panelp->palette().color(QPalette::Window),
              ui->panelr->palette().color(QPalette::Window));
    // The request count is checked only after one pass of the event loop, which lets a request
    // that was queued during DeviceInfo arrive.
    QCoreApplication::processEvents();
    // The adjustment fields follow the new device.
    EXPECT_EQ(comm->Count(CommRequest::UpdateDmmMathEdits), 1);

    // Set to true beforehand so that the disconnect can be seen clearing the output request.
    OutputRequest = true;
    Notify(MainNotify::Disconnected);
    EXPECT_EQ(ui->connectmi->text(), "&Connect !");
    EXPECT_EQ(w->ConnectionState(), TConnectionState::Disconnected);
    EXPECT_FALSE(ui->contrlm->menuAction()->isEnabled());
    EXPECT_EQ(ui->timerinfMN->text(), "Not Connected");
    EXPECT_TRUE(ui->frontstb->currentMessage().startsWith(" Writing data to measurement file "));
    EXPECT_EQ(ui->statuslabel->text(), "");
    EXPECT_EQ(ui->OutputMN->text(), "&output");
    EXPECT_FALSE(OutputRequest);

    // The title still carries model and serial after Disconnected. It is checked to have lost them
    // only at the thread's end.
    Notify(MainNotify::ThreadEnded);
    EXPECT_EQ(w->windowTitle(), "JUX Controller");
}

// A failed connection shows the error number as text and the description as tooltip. A later
// Connected replaces the text but leaves the tooltip as it was.
TEST_F(FrontPanel, FailedConnectionShowsTheErrorAndKeepsItsHint)
{
    LastConnectError = 2;
    LastConnectErrorDesc = "No such file or directory";
    Notify(MainNotify::Disconnected);
    EXPECT_EQ(ui->timerinfMN->text(), "Error: 2");
    EXPECT_EQ(ui->timerinfMN->toolTip(), "No such file or directory");
    Notify(MainNotify::Connected);
    EXPECT_EQ(ui->timerinfMN->text(), "Connected");
    EXPECT_EQ(ui->timerinfMN->toolTip(), "No such file or directory");
}

TEST_F(FrontPanel, DeviceInfoPageMultimeterAndTitleOption)
{
    // The real communication window, for its port fields, caption and restore option.
    auto comw = std::make_unique<Tpsucomf>();
    // The panel reads the port fields through the global psucomf. It must point at this window
    // before DeviceInfo and be cleared before the window is destroyed at the end.
    psucomf = comw.get();
    comm = std::make_unique<CommRecorder>();
    CommForm(*comw)->hoste->setText("/dev/ttyUSB0");
    CommForm(*comw)->porte->setText("115200");
    CommForm(*comw)->RestoreDmmSetMN->setChecked(false);
    IdnText = "OWON,SPM3103,SN9,FV:1.0";
    ModelText = "SPM3103";
    SerialText = "SN9";
    MaxVolt = 30;
    MaxAmp = 3;
    MaxPower = 90;
    VoltLimit = 31;
    // A negative limit is printed as it stands, giving -1.000 A on the info page.
    CurrLimit = -1;
    DmmPresent = true;
    // A non-empty title option replaces both the window title and the application title, and the
    // model and serial are not shown.
    TitleOption = "Bench A";
    Notify(MainNotify::DeviceInfo);

    const QString info = ui->psuinfost->text();
    EXPECT_EQ(info, "Port: /dev/ttyUSB0 @ 115200\n"
                    "\n"
                    "IDN:   OWON,SPM3103,SN9,FV:1.0\n"
                    "Model: SPM3103\n"
                    "Max. Voltage:    30.000 V\n"
                    "Max. Current:     3.000 A\n"
                    "Max. Power:      90.000 W\n"
                    "Limit Volt.:     31.000 V\n"
                    "Limit Curr.:     -1.000 A");
    EXPECT_EQ(comw->windowTitle(), "PSU Communication: SPM3103 SN9");
    EXPECT_EQ(w->windowTitle(), "Bench A");
    EXPECT_EQ(ApplicationTitle(), "Bench A");
    // With a multimeter present, the statistics grid gets a seventh row named Multimeter, its page
    // becomes visible and current, and its four actions show.
    EXPECT_EQ(ui->StatSG->rowCount(), 7);
    EXPECT_EQ(ui->StatSG->item(6, 0)->text(), "Multimeter");
    EXPECT_TRUE(ui->tabInfo->isTabVisible(ui->tabInfo->indexOf(ui->tabdmm)));
    EXPECT_EQ(ui->tabInfo->currentWidget(), ui->tabdmm);
    for (QAction *a : {ui->DMMfiltMN, ui->ThermistorCalcMN, ui->CrearDMMStatMN, ui->DispKeyMN})
        EXPECT_TRUE(a->isVisible()) << a->objectName().toStdString();

    // Copy: no empty line, CR LF between lines.
    w->psuinfostDblClick();
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_FALSE(copied.contains("\r\n\r\n"));
    EXPECT_TRUE(copied.startsWith("Port: /dev/ttyUSB0 @ 115200\r\nIDN:   "));
    EXPECT_TRUE(copied.endsWith("-1.000 A"));
    // The info text has nine lines, one of them empty. The copy drops the empty line, leaving
    // eight lines joined by seven CR LF pairs.
    EXPECT_EQ(copied.count("\r\n"), 7);

    Notify(MainNotify::ThreadEnded);
    EXPECT_EQ(comw->windowTitle(), "PSU Communication"); // one blank, unlike its creation caption

    // A second identification without multimeter and without title option takes back everything
    // added above. The title falls back to model and serial.
    DmmPresent = false;
    TitleOption.clear();
    Notify(MainNotify::DeviceInfo);
    EXPECT_EQ(ui->StatSG->rowCount(), 6);
    EXPECT_FALSE(ui->tabInfo->isTabVisible(ui->tabInfo->indexOf(ui->tabdmm)));
    EXPECT_EQ(ui->tabInfo->currentWidget(), ui->Tabcurve);
    EXPECT_FALSE(ui->DispKeyMN->isVisible());
    EXPECT_EQ(w->windowTitle(), "JUX Controller: SPM3103 SN9");
    // Torn down in this order: first the recorder, then the global pointer, then the window it
    // pointed to, so no global refers to a destroyed window.
    comm.reset();
    psucomf = nullptr;
    comw.reset();
}

// Covers the notifications that only change labels and the status bar, then a pair of readings,
// then codes the panel does not know.
TEST_F(FrontPanel, NotificationsOfGraphMacroAndSeparator)
{
    Notify(MainNotify::GraphPaused);
    EXPECT_FALSE(ui->freezel->isHidden());
    EXPECT_EQ(ui->freezel->text(), "Graph Paused!");
    Notify(MainNotify::GraphResumed);
    EXPECT_TRUE(ui->freezel->isHidden());

    GraphReadout = "12.3V";
    Notify(MainNotify::ShowGraphReadout);
    EXPECT_EQ(ui->frontstb->currentMessage(), " 12.3V");
    MacroReply = "OWON,SPE";
    Notify(MainNotify::ShowMacroReply, 1);
    EXPECT_EQ(ui->frontstb->currentMessage(), " OWON,SPE");

    // The German locale uses a comma as decimal point. The repair notification sets the default
    // back to a point and reports it in the status bar.
    QLocale::setDefault(QLocale(QLocale::German));
    Notify(MainNotify::RepairDecimalSeparator);
    EXPECT_EQ(QLocale().decimalPoint(), ".");
    EXPECT_TRUE(ui->frontstb->currentMessage().startsWith(" DecimalSeparator updated on "));

    Notify(MainNotify::Connected);
    const auto countBefore = DisplayStats.StatCount;
    PsuVolt = 5;
    PsuCurr = 0.5;
    Notify(MainNotify::FullUpdate, 85);
    Notify(MainNotify::QuickUpdate);
    EXPECT_EQ(DisplayStats.StatCount, countBefore + 2); // both updates counted
    EXPECT_EQ(ui->statv->text(), " 5.000V");

    // Codes the panel does not handle, negative, small or large, must each pass without effect. No
    // request may reach the link.
    for (WParam unknown : {-1, 3, 99, 8196, 70000})
        Notify(MainNotify{unknown}, 5);
    EXPECT_TRUE(comm->requests.empty());
}

// A countdown notification is handled over several passes of the queue. It asks for a measurement
// only when its count has run out.
TEST_F(FrontPanel, CountdownRunsItsPassesThenAsksForOneMeasurement)
{
    Notify(MainNotify::MeasureCountdown, 0); // count 0 acts on its first handling
    EXPECT_TRUE(PumpUntil([&] { return comm->Count(CommRequest::MeasureOnce) == 1; }, 20000));
    // Posted, not sent: each pass lowers the count and posts itself again. A count of 5 therefore
    // needs six passes, and one processEvents is not enough to reach the measurement.
    PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::MeasureCountdown, 5);
    QCoreApplication::processEvents(); // one pass posts the next one
    EXPECT_EQ(comm->Count(CommRequest::MeasureOnce), 1);
    EXPECT_TRUE(PumpUntil([&] { return comm->Count(CommRequest::MeasureOnce) == 2; }, 20000));
}

// A count of zero and a negative count both connect on the first pass. A fresh recorder for each
// value makes the Connect count start from zero.
TEST_F(FrontPanel, ConnectCountdownAtOrBelowZeroConnectsOnItsFirstPass)
{
    auto comw = std::make_unique<Tpsucomf>();
    psucomf = comw.get();
    for (LParam count : {LParam(0), LParam(-3)}) {
        SCOPED_TRACE(count);
        comm = std::make_unique<CommRecorder>();
        Notify(MainNotify::ConnectCountdown, count);
        EXPECT_TRUE(PumpUntil([&] { return comm->Count(CommRequest::Connect) == 1; }, 20000));
    }
    comm.reset();
    psucomf = nullptr;
    comw.reset();
}

// The link thread finishes the pass it is in after a Disconnect: a reading that arrives then
// changes nothing on the panel, the output controls least of all.
TEST_F(FrontPanel, ReadingsAfterTheDisconnectChangeNothing)
{
    // The later check that the button is not green relies on 0x00FF00 being the on color, so it is
    // asserted first.
    ASSERT_EQ(w->OutputOnColor(), 0x00FF00);
    Notify(MainNotify::Connected);
    PsuVolt = 5;
    PsuCurr = 0.5;
    // A status word with which the full update turns the output indication on, as the two
    // assertions below require.
    PsuStatusWord = 0x40;
    Notify(MainNotify::FullUpdate, 85);
    ASSERT_EQ(ui->OutputMN->text(), "&OUTPUT !");
    ASSERT_TRUE(OutputRequest);

    // From here on, the posted readings play the late answer that arrives after the disconnect
    // from the pass the link thread was still finishing.
    Notify(MainNotify::Disconnected);
    const auto counted = DisplayStats.StatCount;
    PsuVolt = 7; // the reading still in flight: output on, voltage moved, voltage limiting
    PsuStatusWord = 0x41;
    // Both kinds of update are posted and then handled in a single processEvents, the way they
    // would come from the thread.
    PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::QuickUpdate, 90);
    PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::FullUpdate, 90);
    QCoreApplication::processEvents();
    EXPECT_EQ(ui->OutputMN->text(), "&output");
    EXPECT_FALSE(OutputRequest);
    EXPECT_EQ(ui->Output->frameShadow(), QFrame::Sunken);
    EXPECT_NE(ui->Output->palette().color(QPalette::Window), QColor(0, 255, 0));
    EXPECT_EQ(ui->statuslabel->text(), "");
    // The readout keeps the last reading before the disconnect, 5 V, not the 7 V that arrived
    // late.
    EXPECT_EQ(ui->statv->text(), " 5.000V");
    EXPECT_FALSE(ui->vliml->isVisible());
    EXPECT_EQ(DisplayStats.StatCount, counted);

    Notify(MainNotify::Connected); // the next connection shows its readings again
    Notify(MainNotify::QuickUpdate);
    EXPECT_EQ(ui->OutputMN->text(), "&OUTPUT !");
    EXPECT_TRUE(ui->vliml->isVisible());
    EXPECT_EQ(DisplayStats.StatCount, counted + 1);
}

// Stands in front of the main window: keeps every notification posted to it, in order, with
// whether the action being waited for had happened before it, and hands it on.
class MainNotifyRecorder
{
public:
    // One notification as the recorder received it: its code, its argument, and whether the
    // awaited action had already happened at that moment.
    struct Seen {
        MainNotify code;
        LParam arg;
        bool actedBefore;
    };
    // Takes the place of the main window's handle. Whatever is posted to hMainWnd reaches the
    // sink, is recorded, and is then passed to the saved window with SendMessage. The panel
    // therefore still handles every message, in the order posted.
    explicit MainNotifyRecorder(std::function<bool()> acted)
        : m_window(hMainWnd), m_acted(std::move(acted)),
          m_sink(std::make_unique<MessageSink>(&m_host, [this](const WinMsg &m) {
              // m_acted is evaluated before forwarding. actedBefore therefore tells whether the
              // action happened during an earlier message, never during this one.
              seen.push_back({m.code<MainNotify>(), m.lParam, m_acted()});
              SendMessage(m_window, m.msg, m.wParam, m.lParam);
          }))
    {
        // From here on, every post to hMainWnd goes through the sink, including the countdown
        // passes that the panel posts to itself.
        hMainWnd = m_sink->handle();
    }
    // Puts back the handle that was current at construction.
    ~MainNotifyRecorder() { hMainWnd = m_window; }
    bool Saw(MainNotify code) const
    {
        return std::any_of(seen.begin(), seen.end(),
                           [code](const Seen &x) { return x.code == code; });
    }
    std::vector<Seen> seen;

private:
    // The handle in force when the recorder was built. Forwarding goes to it, and the destructor
    // restores it.
    WndHandle m_window;
    std::function<bool()> m_acted;
    // Parent object of the sink. It is declared before m_sink, so it is destroyed after the sink.
    QObject m_host;
    std::unique_ptr<MessageSink> m_sink;
};

// A chain started with 100 runs 101 passes through the queue, counting down to 0, and acts on
// the last one only.
TEST_F(FrontPanel, CountdownsOf100RunTheirPassesThenAct)
{
    auto comw = std::make_unique<Tpsucomf>();
    psucomf = comw.get();
    comm = std::make_unique<CommRecorder>();
    struct Row {
        MainNotify code;
        const char *action;
    } rows[] = {
        {MainNotify::MeasureCountdown, "one measurement"},
        {MainNotify::DmmRangeCountdown, "restore the multimeter range"},
        {MainNotify::DmmStatsCountdown, "clear the multimeter statistics"},
        {MainNotify::ConnectCountdown, "connect"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.action);
        comm->requests.clear();
        // A nonzero multimeter count, so the clearing done by the statistics countdown can be seen
        // dropping it to 0.
        DisplayStats.DmmCount = 4;
        // Declared before acted, which captures it by reference. It is filled in once the recorder
        // exists, and acted is only called after that, when messages flow.
        MainNotifyRecorder *recorder = nullptr;
        const std::function<bool()> acted = [&, code = r.code] {
            switch (code) {
            case MainNotify::MeasureCountdown: return comm->Count(CommRequest::MeasureOnce) > 0;
            case MainNotify::DmmRangeCountdown: return recorder->Saw(MainNotify::RestoreDmmRange);
            case MainNotify::DmmStatsCountdown: return recorder->Saw(MainNotify::ClearDmmStats);
            default: return comm->Count(CommRequest::Connect) > 0;
            }
        };
        MainNotifyRecorder main(acted);
        recorder = &main;
        // Count 100: the recorder must see the counts 100 down to 0, which is 101 passes.
        PostMessage(hMainWnd, WM_MAIN_NOTIFY, r.code, 100);
        ASSERT_TRUE(PumpUntil(acted, 20000));
        std::vector<LParam> counts;
        for (const auto &x : main.seen) {
            if (x.code != r.code)
                continue;
            counts.push_back(x.arg);
            // No pass may find the action already done. Not even the last pass, with count 0, may,
            // because the action happens while that pass is handled, after actedBefore was
            // sampled.
            EXPECT_FALSE(x.actedBefore) << "acted before the pass with " << x.arg;
        }
        ASSERT_EQ(counts.size(), 101u);
        for (int k = 0; k <= 100; ++k)
            EXPECT_EQ(counts[std::size_t(k)], 100 - k);
        if (r.code == MainNotify::DmmStatsCountdown) {
            EXPECT_TRUE(PumpUntil([] { return DisplayStats.DmmCount == 0; }, 20000));
        }
        // The connection request of the communication window.
        if (r.code == MainNotify::ConnectCountdown) {
            // Connecting from the countdown sends UncheckLogging before Connect, the opposite of
            // the order the menu item uses.
            ASSERT_EQ(comm->requests.size(), 2u);
            EXPECT_EQ(comm->requests[0].code, CommRequest::UncheckLogging);
            EXPECT_EQ(comm->requests[1].code, CommRequest::Connect);
        }
    }
    comm.reset();
    psucomf = nullptr;
    comw.reset();
}

// The statistics page's texts and the Info page answer real mouse clicks on the window.
TEST_F(FrontPanel, StatisticsTextsAndInfoPageAnswerTheMouse)
{
    // Clicks are sent to the QWindow at positions mapped into the window, so they go through the
    // same widget lookup as real mouse input.
    QWindow *win = w->windowHandle();
    const auto at = [&](QWidget *x) { return x->mapTo(w.get(), x->rect().center()); };
    ui->tabInfo->setCurrentWidget(ui->Tabstatistic);
    QCoreApplication::processEvents();

    // Points counter: a click pauses, the next resumes, a double click is one click.
    ASSERT_FALSE(w->StatisticsPaused());
    QTest::mouseClick(win, Qt::LeftButton, {}, at(ui->spointsl));
    EXPECT_TRUE(w->StatisticsPaused());
    QTest::mouseClick(win, Qt::LeftButton, {}, at(ui->spointsl));
    EXPECT_FALSE(w->StatisticsPaused());
    // A double click counts as a single click, so from running it toggles once, to paused.
    QTest::mouseDClick(win, Qt::LeftButton, {}, at(ui->spointsl));
    EXPECT_TRUE(w->StatisticsPaused());

    // Run time: a double click resets the statistics and the energy totals; a click does not.
    DisplayStats.StatCount = 7;
    QTest::mouseClick(win, Qt::LeftButton, {}, at(ui->sruntime));
    QCoreApplication::processEvents();
    EXPECT_EQ(DisplayStats.StatCount, 7);
    EXPECT_EQ(comm->Count(CommRequest::ResetTotals), 0);
    QTest::mouseDClick(win, Qt::LeftButton, {}, at(ui->sruntime));
    QCoreApplication::processEvents();
    EXPECT_EQ(DisplayStats.StatCount, 0);
    EXPECT_EQ(DisplayStats.StatMax1, -1e14);
    EXPECT_EQ(comm->Count(CommRequest::ResetTotals), 1);

    // Multimeter label: a double click resets the multimeter statistics only.
    DisplayStats.StatCount = 3;
    DisplayStats.DmmCount = 4;
    DisplayStats.DmmSum = 8;
    QTest::mouseDClick(win, Qt::LeftButton, {}, at(ui->statLB));
    EXPECT_EQ(DisplayStats.DmmCount, 0);
    EXPECT_EQ(DisplayStats.DmmSum, 0);
    EXPECT_EQ(DisplayStats.StatCount, 3);

    // Info page: a double click copies the text with CR LF and without the empty line.
    ui->tabInfo->setCurrentWidget(ui->infisheet);
    QCoreApplication::processEvents();
    // Set directly to a text with an empty second line, which the copy must drop.
    ui->psuinfost->setText("Port: /dev/ttyUSB0 @ 9600\n\nIDN:   OWON,SPE3103\nModel: SPE3103");
    QGuiApplication::clipboard()->clear();
    QTest::mouseDClick(win, Qt::LeftButton, {}, at(ui->psuinfost));
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "Port: /dev/ttyUSB0 @ 9600\r\nIDN:   OWON,SPE3103\r\nModel: SPE3103");
}

TEST_F(FrontPanel, ClosingWhileDisconnectedAsksNothingAndDisconnects)
{
    qputenv("JUX_TEST_DIALOG_ANSWER", "no"); // a question would be refused
    EXPECT_TRUE(w->close());
    EXPECT_EQ(comm->Count(CommRequest::Disconnect), 1);
}

// The dialog's answer comes from JUX_TEST_DIALOG_ANSWER. "no" keeps the window open and sends
// nothing; "yes" closes it and sends one Disconnect.
TEST_F(FrontPanel, ClosingWhileConnectedAsks)
{
    Notify(MainNotify::Connected);
    qputenv("JUX_TEST_DIALOG_ANSWER", "no");
    EXPECT_FALSE(w->close());
    EXPECT_EQ(comm->Count(CommRequest::Disconnect), 0);
    EXPECT_EQ(w->ConnectionState(), TConnectionState::Running);

    qputenv("JUX_TEST_DIALOG_ANSWER", "yes");
    EXPECT_TRUE(w->close());
    EXPECT_EQ(comm->Count(CommRequest::Disconnect), 1);
}

TEST_F(FrontPanel, TerminationSignalDisconnects)
{
    // The signal reaches the panel through the event loop, so the disconnect is waited for by
    // pumping events.
    RaiseTerminationSignalForTest();
    EXPECT_TRUE(PumpUntil([&] { return comm->Count(CommRequest::Disconnect) == 1; }, 20000));
}

TEST_F(FrontPanel, ConnectMenuNeedsAPortThenConnectsOrDisconnects)
{
    auto comw = std::make_unique<Tpsucomf>();
    psucomf = comw.get();
    comm = std::make_unique<CommRecorder>();
    // With an empty port field, the menu item sends no request at all.
    CommForm(*comw)->hoste->clear();
    w->connectmiClick();
    QCoreApplication::processEvents();
    EXPECT_TRUE(comm->requests.empty());

    CommForm(*comw)->hoste->setText("/dev/null-port");
    w->connectmiClick();
    // From the menu, Connect comes before UncheckLogging.
    ASSERT_EQ(comm->requests.size(), 2u);
    EXPECT_EQ(comm->requests[0].code, CommRequest::Connect);
    EXPECT_EQ(comm->requests[1].code, CommRequest::UncheckLogging);

    Notify(MainNotify::Connected); // connected: the same item disconnects
    comm->requests.clear();
    ui->connectmi->trigger();
    ASSERT_EQ(comm->requests.size(), 1u);
    EXPECT_EQ(comm->requests[0].code, CommRequest::Disconnect);
    comm.reset();
    psucomf = nullptr;
    comw.reset();
}

} // namespace

TEST_F(FrontPanel, OpensTheMeasurementFolder)
{
    OpenedUrls opened;
    // File URLs now go to opened.open instead of the desktop's file manager.
    QDesktopServices::setUrlHandler("file", &opened, "open");
    // The test changes this global, so its value is saved here and restored at the end.
    const bool dirForSN = DirForSN;
    struct Row {
        bool bySerial;
        const char *model, *serial, *folder;
    } rows[] = {
        {false, "SPE3103", "SN1", "Measured"},
        {true, "SPE3103", "SN1", "Measured/SPE3103/SN1"},
        {true, "", "", "Measured//"}, // before any identification: passed on unchecked
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.folder);
        DirForSN = r.bySerial;
        ModelText = QString::fromUtf8(r.model);
        SerialText = QString::fromUtf8(r.serial);
        opened.urls.clear();
        ui->opendatadirmn->trigger();
        ASSERT_EQ(opened.urls.size(), 1);
        // The path opened is DocsDir followed by the folder. With empty model and serial, the
        // double slash is kept.
        EXPECT_EQ(opened.urls[0].toLocalFile(), DocsDir + QString::fromUtf8(r.folder));
        EXPECT_EQ(ui->frontstb->currentMessage(), "");
    }
    QDesktopServices::unsetUrlHandler("file");

    // Nothing on the desktop that opens a folder: the status bar says so.
    const QByteArray path = qgetenv("PATH");
    // An empty PATH and no browser variables leave the desktop service nothing that could open a
    // folder. The failure message in the status bar is what gets checked.
    QTemporaryDir noTools;
    qputenv("PATH", noTools.path().toLocal8Bit());
    for (const char *var : {"BROWSER", "DEFAULT_BROWSER"})
        qunsetenv(var);
    ui->opendatadirmn->trigger();
    // PATH is restored right after the trigger, before any expectation runs.
    qputenv("PATH", path);
    EXPECT_EQ(ui->frontstb->currentMessage().toStdString(),
              (" No file manager could open " + DocsDir + "Measured//").toStdString());
    DirForSN = dirForSN;
}

#include "test_frontpanel.moc"
