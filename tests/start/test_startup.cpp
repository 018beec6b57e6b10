/*
 * These tests check the program's start-up. StartupTest::start runs ResetSharedState, InitModules,
 * SetCommandLine and CreateAndStart in that order, and the tests then look at the windows, the
 * shared variables and the requests that the command line produces; TearDown deletes the three
 * windows and clears the title and the command line. ReachablePosition is tested apart, as a
 * function of wanted point, window size and screen areas. The connection tests put MessageSinks in
 * place of the window handles to record what the start-up posts. The Program tests run the built
 * program as a child process and watch its exit code, stderr and, through /proc, its caught
 * signals.
 */
#include "app/commonvars.h"
#include "app/msgwu.h"
#include "link/clnttcpth.h"
#include "link/vcomm.h"
#include "panel/jxfront.h"
#include "record/jxgraf.h"
#include "start/dralto.h"
#include "support/childprocess.h"
#include "support/pump.h"
#include "support/sharedstate.h"
#include "support/windowaccess.h"
#include "ui_jxfront.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

// Runs the start-up steps that create the windows and apply a command line, and removes the
// windows again afterwards.
class StartupTest : public ::testing::Test
{
protected:
    void start(const QStringList &args)
    {
        // The reset and InitModules give every shared variable its start value, and the command
        // line is set only after them and before CreateAndStart reads it.
        ResetSharedState();
        InitModules();
        SetCommandLine(args);
        CreateAndStart();
    }
    void TearDown() override
    {
        // Each pointer is nulled after its delete, so TearDown can be called by hand inside a loop
        // and again by gtest at the end without deleting twice: deleting nullptr does nothing.
        delete NgrafF;
        delete psucomf;
        delete JUXfrontF;
        NgrafF = nullptr;
        psucomf = nullptr;
        JUXfrontF = nullptr;
        // TitleOption is covered by ResetSharedState but not by InitModules, so a test that runs
        // only InitModules would otherwise inherit the last title.
        TitleOption.clear();
        SetCommandLine({});
    }
};

TEST_F(StartupTest, PortAndTitleFromTheCommandLine)
{
    // /a gives the port and /t the title, which every caption carries after " - ".
    start({"/a", "com5", "/t", "Bench", "2"});
    EXPECT_EQ(FrontForm(*JUXfrontF)->psuinfost->text(), "Connect to: com5");
    EXPECT_EQ(JUXfrontF->windowTitle(), "JUX Controller - Bench");
    EXPECT_EQ(MainCaption.get(), "JUX Controller - Bench");
    EXPECT_EQ(psucomf->windowTitle(), "PSU  Communication - Bench");
    EXPECT_EQ(TitleOption, "Bench");
    // Neither /l nor /u was given, so the position is not taken from the command line.
    EXPECT_FALSE(PosFromCmdLine);
}

TEST_F(StartupTest, WithoutAPortTheHelpTextShowsAndTheDefaultPortIsSet)
{
    start({}); // no configuration file: its empty port replaces the form's
    const QString help = FrontForm(*JUXfrontF)->psuinfost->text();
    EXPECT_TRUE(help.startsWith("Connect to an PSU first.\r\nClick on [Communication] in menu "
                                "[Settings] and set Serial port\r\n"))
        << help.toStdString();
    EXPECT_TRUE(
        help.endsWith("[Save Program Configuration] in [Tools] on Communication screen.\r\n"))
        << help.toStdString();
    EXPECT_EQ(FrontForm(*JUXfrontF)->tabInfo->currentWidget(), FrontForm(*JUXfrontF)->infisheet);
    EXPECT_EQ(CommForm(*psucomf)->hoste->text(), "COM10");
    EXPECT_EQ(JUXfrontF->windowTitle(), "JUX Controller");
}

// The first showing brings the program's page up, except on a start that does not know what to
// connect to: the newcomer reads the help first.
TEST_F(StartupTest, FirstShowingKeepsTheHelpTextInView)
{
    struct Case {
        QStringList args;
        bool help;
    } cases[] = {{{"/n"}, true}, {{"/n", "/a", "com5"}, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        start(c.args);
        JUXfrontF->show();
        // Waiting for exposure makes sure the first showing has taken effect before the page is
        // checked.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(JUXfrontF));
        EXPECT_EQ(FrontForm(*JUXfrontF)->tabInfo->currentWidget(),
                  c.help ? FrontForm(*JUXfrontF)->infisheet : FrontForm(*JUXfrontF)->Tabcurve);
        EXPECT_EQ(FrontForm(*JUXfrontF)->psuinfost->text().startsWith("Connect to an PSU first."),
                  c.help);
        // A later showing is the program's again.
        JUXfrontF->hide();
        JUXfrontF->show();
        EXPECT_EQ(FrontForm(*JUXfrontF)->tabInfo->currentWidget(), FrontForm(*JUXfrontF)->Tabcurve);
        // Called inside the loop so that each case gets new windows; the nulled pointers make
        // gtest's own TearDown call harmless.
        TearDown();
    }
}

TEST_F(StartupTest, PositionOptions)
{
    struct Case {
        QStringList args;
        bool fromCmdLine;
        int left; // -1: not looked at
        int top;
    };
    // A value that is not a number still counts as a position from the command line and lands at
    // 10 ("/l abc", "//upper=xyz"), while an option with no value at all does not count.
    const Case cases[] = {
        // The offscreen screen keeps a shown window's client area off its left edge: a left
        // edge below 0 alone, placed once shown, is seen under a window manager (WindowEndToEnd).
        {{"/l", "abc"}, true, 10, -1},   {{"/l", "-5", "/u", "30"}, true, -5, 30},
        {{"//left=300"}, true, 300, -1}, {{"/l"}, false, -1, -1},
        {{"/u", "40"}, true, -1, 40},    {{"//upper=xyz"}, true, -1, 10},
        {{"/u"}, false, -1, -1},         {{"/l", "120", "/u", "30"}, true, 120, 30},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        start(c.args);
        EXPECT_EQ(PosFromCmdLine, c.fromCmdLine);
        // One edge alone is placed once the window has been shown and framed.
        if (c.left == -1 || c.top == -1) {
            JUXfrontF->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(JUXfrontF));
        }
        if (c.left != -1) {
            EXPECT_EQ(JUXfrontF->x(), c.left);
        }
        if (c.top != -1) {
            EXPECT_EQ(JUXfrontF->y(), c.top);
        }
        TearDown();
    }
}

// Whatever position the command line asks for, the shown window keeps enough of itself on the
// screen to be taken hold of (and no arithmetic on the far-off position overflows).
TEST_F(StartupTest, FarOffPositionsKeepTheWindowOnTheScreen)
{
    const QStringList lists[] = {
        {"//left=2147483647", "//upper=2147483647"},
        {"/l", "-100000", "/u", "-100000"},
        {"/l", "-2147483648", "/u", "-2147483648"},
    };
    for (const QStringList &args : lists) {
        SCOPED_TRACE(args.join(' ').toStdString());
        start(args);
        JUXfrontF->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(JUXfrontF));
        // availableGeometry leaves out the parts of the screen reserved by the desktop, and the
        // intersection below is the part of the frame that can actually be reached.
        const QRect screen = JUXfrontF->screen()->availableGeometry();
        const QRect onScreen = JUXfrontF->frameGeometry() & screen;
        EXPECT_GE(onScreen.width(), 100);
        EXPECT_GE(onScreen.height(), 100);
        EXPECT_GE(JUXfrontF->frameGeometry().top(), screen.top()); // the title bar too
        TearDown();
    }
}

TEST(ReachablePosition, MovesTheWindowOnlyAsFarAsNeeded)
{
    const QSize mainWindow(520, 797);
    // With one 1920x1040 screen and a 520x797 window, keeping 100 pixels reachable bounds x to the
    // range -420 (100-520) to 1820 (1920-100), and y to the range 0 to 940; y never goes above 0,
    // so the title bar stays reachable.
    const QList<QRect> one = {QRect(0, 0, 1920, 1040)};
    const QList<QRect> two = {QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 984)};
    const QList<QRect> leftOfPrimary = {QRect(-1280, 0, 1280, 1024), QRect(0, 0, 1920, 1080)};
    struct Case {
        const char *what;
        QPoint wanted;
        QSize window;
        QList<QRect> areas;
        QPoint expected;
    };
    // Beyond the second screen, 5000,2000 becomes 3100,884 (3200-100 and 984-100); left of the
    // primary, -2000 becomes -1700 (-1280+100-520); a window smaller than 100 pixels is kept whole
    // (1920-80 and 1040-60); with no screen areas, the point is left as it is.
    const Case cases[] = {
        {"on the screen", {741, 161}, mainWindow, one, {741, 161}},
        {"a little off to the left", {-5, 10}, mainWindow, one, {-5, 10}},
        {"right part still reachable", {-420, 0}, mainWindow, one, {-420, 0}},
        {"far off to the top left", {-100000, -100000}, mainWindow, one, {-420, 0}},
        {"largest int", {2147483647, 2147483647}, mainWindow, one, {1820, 940}},
        {"smallest int", {-2147483647 - 1, -2147483647 - 1}, mainWindow, one, {-420, 0}},
        {"on the second screen", {2500, 100}, mainWindow, two, {2500, 100}},
        {"beyond the second screen", {5000, 2000}, mainWindow, two, {3100, 884}},
        {"beyond a screen left of the primary",
         {-2000, 500},
         mainWindow,
         leftOfPrimary,
         {-1700, 500}},
        {"a window smaller than the part kept", {5000, 5000}, QSize(80, 60), one, {1840, 980}},
        {"no screen known", {-100000, 7}, mainWindow, {}, {-100000, 7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReachablePosition(c.wanted, c.window, c.areas), c.expected);
    }
}

TEST_F(StartupTest, SpeedFromEitherForm)
{
    // The short and long spellings, each with either a separate value or "=", all put the speed
    // into the communication form.
    for (const QStringList &args : {QStringList{"/p", "9600"}, QStringList{"//port=9600"},
                                    QStringList{"/port", "9600"}, QStringList{"//p=9600"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        start(args);
        EXPECT_EQ(CommForm(*psucomf)->porte->text(), "9600");
        TearDown();
    }
}

// What the start-up asks for, taken from the window handles in place of the windows.
struct StartRequests {
    // host is declared first, so it is made before the sinks and destroyed after them.
    QObject host;
    std::vector<CommRequest> comm;
    std::vector<std::pair<MainNotify, LParam>> main;
    // Each message posted to the comm handle is recorded as its CommRequest code; the main sink
    // records the code together with lParam.
    MessageSink commSink{&host, [this](const WinMsg &m) { comm.push_back(m.code<CommRequest>()); }};
    MessageSink mainSink{
        &host, [this](const WinMsg &m) { main.emplace_back(m.code<MainNotify>(), m.lParam); }};
};

TEST_F(StartupTest, ConnectionAtStart)
{
    using Main = std::vector<std::pair<MainNotify, LParam>>;
    // /c asks the communication window to uncheck logging and then to connect, in that order.
    const std::vector<CommRequest> connect = {CommRequest::UncheckLogging, CommRequest::Connect};
    // An automatic connection with Shift up posts a countdown notice with lParam 100 instead of
    // connecting at once.
    const Main countdown = {{MainNotify::ConnectCountdown, 100}};
    struct Case {
        QStringList args;
        bool automatic; // the communication window's autoconnectmn, as the configuration sets it
        bool shift;
        std::vector<CommRequest> comm;
        Main main;
    };
    // /n and //noconnect stop every connection; Shift held stops the automatic countdown but not
    // /c.
    const Case cases[] = {
        {{"/c"}, false, false, connect, {}},
        {{"/c", "/?"}, false, false, connect, {}}, // only the first argument asks for help
        {{"/c"}, true, true, connect, {}},         // /c connects whatever Shift says
        {{"/n", "/c"}, false, false, {}, {}},
        {{}, false, false, {}, {}},
        {{}, true, false, {}, countdown},
        {{}, true, true, {}, {}},
        {{"/n"}, true, false, {}, {}},
        {{"//noconnect"}, true, false, {}, {}},
    };
    QWidget keyboard; // takes the operator's Shift key
    keyboard.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&keyboard));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString() + (c.automatic ? " automatic" : "")
                     + (c.shift ? " shift" : ""));
        // The windows and the command line are handled in separate steps here, so that the handles
        // can be swapped for the sinks before ApplyCommandLine posts anything.
        InitModules();
        SetCommandLine(c.args);
        CreateWindowsAndLoadConfiguration();
        // Set after the configuration has been loaded, since loading sets it too.
        CommForm(*psucomf)->autoconnectmn->setChecked(c.automatic);
        StartRequests seen;
        hCommWnd = seen.commSink.handle();
        hMainWnd = seen.mainSink.handle();
        // Shift is held only while ApplyCommandLine runs.
        if (c.shift)
            QTest::keyPress(&keyboard, Qt::Key_Shift, Qt::ShiftModifier);
        ApplyCommandLine();
        if (c.shift)
            QTest::keyRelease(&keyboard, Qt::Key_Shift, Qt::NoModifier);
        // Posted messages reach the sinks only while events are processed, so this must come
        // before the checks.
        QCoreApplication::processEvents();
        EXPECT_EQ(seen.comm, c.comm);
        EXPECT_EQ(seen.main, c.main);
        // The handles are cleared before seen goes out of scope, so they never name a destroyed
        // sink.
        hCommWnd = 0;
        hMainWnd = 0;
        TearDown();
    }
}

// The whole road to the port: the link thread starts and tries to open it.
TEST_F(StartupTest, ConnectsAtOnceOrAfterTheCountdown)
{
    for (const bool automatic : {false, true}) {
        SCOPED_TRACE(automatic ? "automatic connection" : "/c");
        InitModules();
        // An address that does not exist lets the link thread start and log its attempt without
        // reaching any device.
        SetCommandLine(automatic ? QStringList{"//address=/nonexistent/port"}
                                 : QStringList{"//address=/nonexistent/port", "/c"});
        CreateWindowsAndLoadConfiguration();
        CommForm(*psucomf)->autoconnectmn->setChecked(automatic);
        ApplyCommandLine();
        EXPECT_TRUE(PumpUntil(
            [] {
                return CommForm(*psucomf)->LogMemo->toPlainText().contains(
                    "Starting ... /nonexistent/port");
            },
            20000));
        // The link thread is asked to disconnect, and the test waits until no TClntTcpTh runs
        // before TearDown deletes the windows it reports to.
        PostMessage(hCommWnd, WM_COMM_REQUEST, CommRequest::Disconnect, 0);
        EXPECT_TRUE(PumpUntil([] { return TClntTcpTh::RunningCount() == 0; }, 20000));
        TearDown();
    }
}

TEST(SharedState, StartValues)
{
    InitModules();
    EXPECT_DOUBLE_EQ(CurrFiltA + CurrFiltB, 1.0);
    EXPECT_EQ(MeasPeriodMs, 80);
    EXPECT_EQ(IdleSleepMs, 10);
    EXPECT_EQ(GraphAddMs, 10);
    EXPECT_GT(AppStartTime, 40000.0); // a day count well after 1999
    EXPECT_TRUE(CfgDir.endsWith("/config/brindlow/JUX-PSU/"));
    EXPECT_TRUE(DocsDir.endsWith("/brindlow/JUX-PSU/"));
    EXPECT_TRUE(CfgDir.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    EXPECT_FALSE(CfgDir.contains("//"));
}

QProcessEnvironment programEnvironment()
{
    // Starts from the test's own environment, so settings such as XDG_CONFIG_HOME carry over, and
    // the offscreen platform lets the child run without a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("JUX_TEST_DIALOG_ANSWER", "ok");
    return env;
}

TEST(Program, QuestionMarkShowsTheHelpAndEndsWithZero)
{
    // Both the slash and the dash spellings of the help option are tried.
    for (const QString &first : {QString("/?"), QString("-?")}) {
        SCOPED_TRACE(first.toStdString());
        ChildProcess p;
        p.SetEnvironment(programEnvironment());
        ASSERT_TRUE(p.Start(DRALTO_PATH, {first})) << p.Error().toStdString();
        ASSERT_TRUE(p.WaitForExit(BusyBoundMs(20000)));
        // When a signal ended the child, the failure message shows which one.
        EXPECT_TRUE(p.ExitedNormally()) << p.TermSignal();
        EXPECT_EQ(p.ExitCode(), 0);
        const QString err = QString::fromUtf8(p.StdErr());
        // The help reaches stderr behind the "dialog: " prefix, carrying the text that the dialog
        // shows.
        EXPECT_TRUE(err.contains("dialog: Command line options: \n /t - application \"title\""))
            << err.toStdString();
        EXPECT_TRUE(err.contains("dralto-x86_64.exe /a com5"));
    }
}

// Waits until the running program has installed its own handler for the signal.
bool WaitUntilCaught(ChildProcess &p, int sig)
{
    // SigCgt is a hex mask of the signals the process catches, where bit sig-1 stands for signal
    // sig: SIGTERM (15) is bit 14, the mask value 0x4000.
    const auto caught = [&] {
        QFile status(QString("/proc/%1/status").arg(p.Pid()));
        // A status file that cannot be opened counts as not caught; the loop below then checks
        // whether the child still runs.
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("SigCgt:"))
                return ((line.mid(7).trimmed().toULongLong(nullptr, 16) >> (sig - 1)) & 1) != 0;
        return false;
    };
    // The deadline is taken once, so the 10 ms sleeps plus the reads cannot stretch the wait past
    // it.
    const std::int64_t until = GetTickMs() + BusyBoundMs(30000);
    while (!caught()) {
        if (!p.Running() || GetTickMs() > until)
            return false;
        QThread::msleep(10);
    }
    return true;
}

TEST(Program, OddArgumentListsStartNormally)
{
    const QString longValue(20000, QChar('x'));
    // The first list holds lone slashes, options with no value or an empty value, and values that
    // are not numbers; the second holds a 20000-character title, a left edge far below the int
    // range, an upper-case /P, and /c next to //noconnect.
    const QList<QStringList> lists = {
        {"/n", "/", "//", "///", "/=", "//=", "/l", "/u", "abc", "/p", "x", "/a", ""},
        {"/n", "//t=" + longValue, "/l", "-99999999999", "/P", "1", "/c", "//noconnect"},
    };
    for (const QStringList &args : lists) {
        // Only the first four arguments go into the trace, so the long title stays out of failure
        // messages.
        SCOPED_TRACE(args.mid(0, 4).join(' ').toStdString());
        ChildProcess p;
        p.SetEnvironment(programEnvironment());
        ASSERT_TRUE(p.Start(DRALTO_PATH, args)) << p.Error().toStdString();
        // The windows are being created once the program catches SIGTERM itself.
        EXPECT_TRUE(WaitUntilCaught(p, SIGTERM));
        EXPECT_TRUE(p.Running()); // it did not end by itself
        // With its own handler installed, the program ends through that handler, which the exit
        // code 0 below is expected to show.
        ASSERT_TRUE(p.Signal(SIGTERM));
        ASSERT_TRUE(p.WaitForExit(BusyBoundMs(30000)));
        EXPECT_TRUE(p.ExitedNormally()) << p.TermSignal();
        EXPECT_EQ(p.ExitCode(), 0) << p.StdErr().toStdString();
    }
}

} // namespace
