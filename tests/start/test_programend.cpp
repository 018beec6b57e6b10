// The end of the program: however it is asked to end, the supply is handed back to local control,
// the port's lock file goes, and the process ends normally with exit code 0. Mostly the real
// program against the simulated supply.
#include "app/commonvars.h"
#include "link/clnttcpth.h"
#include "link/vcomm.h"
#include "panel/jxfront.h"
#include "platform/sessionend.h"
#include "record/jxgraf.h"
#include "start/dralto.h"
#include "support/childprocess.h"
#include "support/psusim.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One run of the program, connected to its own simulated supply.
class ConnectedProgram
{
public:
    explicit ConnectedProgram(const QStringList &extraArgs)
    {
        if (!sim.Started()) {
            ADD_FAILURE() << sim.Error().toStdString();
            return;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("JUX_TEST_DIALOG_ANSWER", "yes");
        env.insert("JUX_TEST_CLOSE_ON_INPUT", "1");
        prog.SetEnvironment(env);
        prog.SetStdinPipe(true);
        started = prog.Start(QStringLiteral(DRALTO_PATH),
                             QStringList{"//address=" + sim.Path(), "/c"} + extraArgs)
                  && sim.WaitForLine("MEAS:ALL:INFO?", BusyBoundMs(30000));
        EXPECT_TRUE(started) << prog.Error().toStdString() << sim.Lines().join(" | ").toStdString();
    }
    ~ConnectedProgram() { prog.Stop(0); }

    // The supply stops answering; returns once the link has sent a poll that gets no reply, so
    // that the link thread sits in its read.
    bool SilenceAndWaitForAnUnansweredPoll()
    {
        if (!sim.Control("silent 1", BusyBoundMs(20000)))
            return false;
        return sim.WaitForLineCount(int(sim.Lines().size()) + 1, BusyBoundMs(20000));
    }
    // Lock files that name the simulated port (the serial port takes one while it is open).
    QStringList PortLockFiles() const
    {
        const QString name = "LCK.." + QFileInfo(sim.Path()).absoluteFilePath().replace('/', '_');
        QStringList found;
        for (const QString &dir :
             {QStringLiteral("/var/lock"), QStringLiteral("/run/lock"), QDir::tempPath()}) {
            const QFileInfo lock(dir + "/" + name);
            if (lock.exists() && !found.contains(lock.canonicalFilePath()))
                found << lock.canonicalFilePath();
        }
        return found;
    }
    void ExpectEndedCleanly()
    {
        EXPECT_TRUE(sim.WaitForLine("SYST:LOC", BusyBoundMs(20000)))
            << sim.Lines().join(" | ").toStdString();
        ASSERT_TRUE(prog.WaitForExit(BusyBoundMs(30000)));
        stderrText = QString::fromUtf8(prog.StdErr());
        const std::string err = stderrText.toStdString();
        EXPECT_TRUE(prog.ExitedNormally()) << prog.TermSignal() << err;
        EXPECT_EQ(prog.ExitCode(), 0) << err;
        EXPECT_EQ(PortLockFiles().join(' ').toStdString(), "");
    }

    PsuSim sim{{"--model", "SPE3103"}, 20000};
    ChildProcess prog;
    bool started = false;
    QString stderrText; // what the program wrote there, once it has ended
};

// The main window deletes itself on close while the program still waits for the link: nothing
// may touch it any more, also not the window title that a disconnect with /t rewrites.
TEST(ProgramEnd, ClosingWithATitleWhileTheLinkWaitsInARead)
{
    ConnectedProgram p({"/t", "Bench"});
    ASSERT_TRUE(p.started);
    EXPECT_FALSE(p.PortLockFiles().isEmpty());
    ASSERT_TRUE(p.SilenceAndWaitForAnUnansweredPoll());
    ASSERT_TRUE(p.prog.Write("close\n"));
    p.ExpectEndedCleanly();
    EXPECT_TRUE(p.stderrText.contains("dialog: Do you want to close?"))
        << p.stderrText.toStdString();
}

// Ends the program with a signal, the link either polling or sitting in an unanswered read.
void ExpectSignalEndsCleanly(int sig, bool silent)
{
    ConnectedProgram p({});
    ASSERT_TRUE(p.started);
    EXPECT_FALSE(p.PortLockFiles().isEmpty());
    if (silent) {
        ASSERT_TRUE(p.SilenceAndWaitForAnUnansweredPoll());
    }
    ASSERT_TRUE(p.prog.Signal(sig));
    p.ExpectEndedCleanly();
}

// Ctrl+C in the terminal takes the road of SIGTERM and SIGHUP.
TEST(ProgramEnd, InterruptWhileTheSupplyAnswers)
{
    ExpectSignalEndsCleanly(SIGINT, false);
}

TEST(ProgramEnd, InterruptWhileTheLinkWaitsInARead)
{
    ExpectSignalEndsCleanly(SIGINT, true);
}

TEST(ProgramEnd, HangupWhileTheLinkWaitsInARead)
{
    ExpectSignalEndsCleanly(SIGHUP, true);
}

// A signal that comes while the start-up still waits for its first requests (with /c) ends the
// program as well: the message loop is not entered at all.
TEST(ProgramEnd, SignalDuringTheStartUpEndsTheProgram)
{
    {
        SessionEndWatcher installsTheHandlers(nullptr, {});
    }
    RaiseTerminationSignalForTest(); // waits in the signal pipe until the main window watches it
    bool loopKeptRunning = false;
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [&] {
        loopKeptRunning = true;
        QCoreApplication::quit();
    });
    safety.start(20000);
    EXPECT_EQ(RunDralto({"//address=/nonexistent/port", "/c"}), 0);
    EXPECT_FALSE(loopKeptRunning);
    EXPECT_EQ(JUXfrontF, nullptr);
    EXPECT_EQ(psucomf, nullptr);
    EXPECT_EQ(NgrafF, nullptr);
    EXPECT_EQ(TClntTcpTh::RunningCount(), 0);
    SetCommandLine({});
    TitleOption.clear();
}

} // namespace
