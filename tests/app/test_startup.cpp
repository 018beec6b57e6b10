/*
 * Drives the program's start-up, both in this process and as a separate child process, and checks
 * what the command line leaves in the shared globals and windows. The fixture's start runs
 * InitModules, SetCommandLine and CreateAndStart in that order. TearDown deletes the three forms
 * and resets the title option and the command line, so a loop can start again inside one test. The
 * Program tests launch the built executable with an offscreen platform and an automatic dialog
 * answer, so a help dialog closes by itself, and an instance that keeps running is ended with
 * SIGTERM.
 */
#include "app/commonvars.h"
#include "app/dralto.h"
#include "link/vcomm.h"
#include "panel/jxfront.h"
#include "record/jxgraf.h"
#include "ui_jxfront.h"
#include "ui_vcomm.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Runs the start-up steps that create the windows and apply a command line, and removes the
// windows again afterwards.
class StartupTest : public ::testing::Test
{
protected:
    // Modules are initialised and the command line is stored before the windows are built, so
    // CreateAndStart finds the options already in place.
    void start(const QStringList &args)
    {
        InitModules();
        SetCommandLine(args);
        CreateAndStart();
    }
    // The looping tests call this by hand as well as gtest after each test, so the pointers are
    // nulled after deletion; the second call then deletes null pointers, which does nothing.
    void TearDown() override
    {
        delete NgrafF;
        delete psucomf;
        delete JUXfrontF;
        NgrafF = nullptr;
        psucomf = nullptr;
        JUXfrontF = nullptr;
        TitleOption.clear();
        // Clearing the stored command line keeps one case's options from reaching the next start.
        SetCommandLine({});
    }
};

TEST_F(StartupTest, PortAndTitleFromTheCommandLine)
{
    // "/a" gives the port and "/t" the title suffix, and the trailing bare "2" must disturb
    // neither. PosFromCmdLine stays false because no position option appears.
    start({"/a", "com5", "/t", "Bench", "2"});
    EXPECT_EQ(JUXfrontF->ui->psuinfost->text(), "Connect to: com5");
    EXPECT_EQ(JUXfrontF->windowTitle(), "JUX Controller - Bench");
    EXPECT_EQ(MainCaption.get(), "JUX Controller - Bench");
    EXPECT_EQ(psucomf->windowTitle(), "PSU  Communication - Bench");
    EXPECT_EQ(TitleOption, "Bench");
    EXPECT_FALSE(PosFromCmdLine);
}

TEST_F(StartupTest, WithoutAPortTheHelpTextShowsAndTheDefaultPortIsSet)
{
    start({});
    // Before the port field is emptied, the info label names whatever default the port field
    // holds.
    EXPECT_EQ(JUXfrontF->ui->psuinfost->text(), "Connect to: " + psucomf->ui->hoste->text());
    psucomf->ui->hoste->clear(); // as a configuration without a port leaves it
    // Shown again after clearing, the label gives the help text in place of a "Connect to:" line
    // and the info sheet tab becomes current.
    ShowWhatToConnectTo();
    EXPECT_EQ(JUXfrontF->ui->psuinfost->text(), NoPortHelpText);
    EXPECT_EQ(JUXfrontF->ui->tabInfo->currentWidget(), JUXfrontF->ui->infisheet);
    // The default port is written back into the emptied field even though the label shows the help
    // text.
    EXPECT_EQ(psucomf->ui->hoste->text(), "COM10");
    EXPECT_EQ(JUXfrontF->windowTitle(), "JUX Controller");
}

TEST_F(StartupTest, PositionOptions)
{
    struct Case {
        QStringList args;
        bool fromCmdLine;
        int left;
    };
    // "/l abc" still counts as a position from the command line and leaves the left edge at 10,
    // while "//left=300" is read like the short form. A bare "/l" with no value does not count,
    // and -1 marks a case whose x is not checked.
    const Case cases[] = {
        {{"/l", "abc"}, true, 10},
        {{"/l", "-5"}, true, -5},
        {{"//left=300"}, true, 300},
        {{"/l"}, false, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        start(c.args);
        EXPECT_EQ(PosFromCmdLine, c.fromCmdLine);
        if (c.left != -1)
            EXPECT_EQ(JUXfrontF->x(), c.left);
        // Destroys this case's windows so the next case builds fresh ones; gtest calls TearDown
        // once more after the loop.
        TearDown();
    }
}

TEST_F(StartupTest, SpeedFromEitherForm)
{
    // The short and long names, each with a separate value or an "=" value, must all set the same
    // speed field text.
    for (const QStringList &args : {QStringList{"/p", "9600"}, QStringList{"//port=9600"},
                                    QStringList{"/port", "9600"}, QStringList{"//p=9600"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        start(args);
        EXPECT_EQ(psucomf->ui->porte->text(), "9600");
        TearDown();
    }
}

TEST_F(StartupTest, ConnectionAtStart)
{
    struct Case {
        QStringList args;
        bool connects;
    };
    // "/c" starts a connection, seen as a "Starting ..." log line for the given address, while
    // "/n" before it or no "/c" at all starts none. The address does not exist, so the attempt
    // only has to begin.
    const Case cases[] = {
        {{"//address=/nonexistent/port", "/c"}, true},
        {{"//address=/nonexistent/port", "/c", "/?"}, true}, // only the first argument asks for help
        {{"//address=/nonexistent/port", "/n", "/c"}, false},
        {{"//address=/nonexistent/port"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        start(c.args);
        // Gives the connection time to write its log line before the log is read.
        Delay(300);
        const QString log = psucomf->ui->LogMemo->toPlainText();
        EXPECT_EQ(log.contains("Starting ... /nonexistent/port"), c.connects) << log.toStdString();
        // The request is posted to hCommWnd, and the short delay lets it be handled before
        // TearDown deletes the forms.
        PostMessage(hCommWnd, WM_COMM_REQUEST, 3, 0);
        Delay(50);
        TearDown();
    }
}

TEST(SharedState, StartValues)
{
    // InitModules alone sets these values. The two filter weights must sum to 1, and the config
    // directory lies under XDG_CONFIG_HOME with no doubled slash where the pieces join.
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

// Children inherit this test's environment plus the offscreen platform, so no display is needed,
// and the dialog answer hook that closes boxes without a click.
QProcessEnvironment programEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("JUX_TEST_DIALOG_ANSWER", "ok");
    return env;
}

TEST(Program, QuestionMarkShowsTheHelpAndEndsWithZero)
{
    // The slash and dash forms of the help option must both print the help text to standard error
    // and exit with code 0; the 20-second wait bounds a hang.
    for (const QString &first : {QString("/?"), QString("-?")}) {
        SCOPED_TRACE(first.toStdString());
        QProcess p;
        p.setProcessEnvironment(programEnvironment());
        p.start(DRALTO_PATH, {first});
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(err.contains("dialog: Command line options: \n /t - application \"title\""))
            << err.toStdString();
        EXPECT_TRUE(err.contains("dralto-x86_64.exe /a com5"));
    }
}

TEST(Program, OddArgumentListsStartNormally)
{
    // A 20000-character title value, and lists full of empty names, bare separators, non-numbers
    // and an overlong negative number, must not stop start-up.
    const QString longValue(20000, QChar('x'));
    const QList<QStringList> lists = {
        {"/n", "/", "//", "///", "/=", "//=", "/l", "/u", "abc", "/p", "x", "/a", ""},
        {"/n", "//t=" + longValue, "/l", "-99999999999", "/P", "1", "/c", "//noconnect"},
    };
    for (const QStringList &args : lists) {
        SCOPED_TRACE(args.mid(0, 4).join(' ').toStdString());
        QProcess p;
        p.setProcessEnvironment(programEnvironment());
        p.start(DRALTO_PATH, args);
        ASSERT_TRUE(p.waitForStarted(5000));
        // A process still running after 1.5 seconds counts as started; SIGTERM must then end it
        // with exit code 0.
        EXPECT_FALSE(p.waitForFinished(1500)); // still running: it started normally
        ::kill(pid_t(p.processId()), SIGTERM);
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
    }
}

} // namespace
