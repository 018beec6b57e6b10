// The end of the real program against the simulated supply: however it is asked to end, the
// supply is handed back to local control, the port's lock file goes, and the process ends
// normally with exit code 0.
#include "support/psusim.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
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
        prog.setProcessEnvironment(env);
        prog.start(QStringLiteral(DRALTO_PATH), QStringList{"//address=" + sim.Path(), "/c"} + extraArgs);
        started = prog.waitForStarted(5000) && sim.WaitForLine("MEAS:ALL:INFO?", 10000);
        EXPECT_TRUE(started) << sim.Lines().join(" | ").toStdString();
    }
    ~ConnectedProgram()
    {
        if (prog.state() != QProcess::NotRunning) {
            prog.kill();
            prog.waitForFinished(5000);
        }
    }

    // The supply stops answering; returns once the link has sent a poll that gets no reply, so
    // that the link thread sits in its read.
    bool SilenceAndWaitForAnUnansweredPoll()
    {
        if (!sim.Control("silent 1"))
            return false;
        return sim.WaitForLineCount(int(sim.Lines().size()) + 1, 5000);
    }
    // Lock files that name the simulated port (the serial port takes one while it is open).
    QStringList PortLockFiles() const
    {
        const QString name = "LCK.." + QFileInfo(sim.Path()).absoluteFilePath().replace('/', '_');
        QStringList found;
        for (const QString &dir : {QStringLiteral("/var/lock"), QStringLiteral("/run/lock"), QDir::tempPath()}) {
            const QFileInfo lock(dir + "/" + name);
            if (lock.exists() && !found.contains(lock.canonicalFilePath()))
                found << lock.canonicalFilePath();
        }
        return found;
    }
    void ExpectEndedCleanly()
    {
        EXPECT_TRUE(sim.WaitForLine("SYST:LOC", 10000)) << sim.Lines().join(" | ").toStdString();
        prog.waitForFinished(20000);
        ASSERT_EQ(prog.state(), QProcess::NotRunning);
        stderrText = QString::fromUtf8(prog.readAllStandardError());
        const std::string err = stderrText.toStdString();
        EXPECT_EQ(prog.exitStatus(), QProcess::NormalExit) << err;
        EXPECT_EQ(prog.exitCode(), 0) << err;
        EXPECT_EQ(PortLockFiles().join(' ').toStdString(), "");
    }

    PsuSim sim{{"--model", "SPE3103"}};
    QProcess prog;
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
    p.prog.write("close\n");
    p.ExpectEndedCleanly();
    EXPECT_TRUE(p.stderrText.contains("dialog: Do you want to close?")) << p.stderrText.toStdString();
}

// Ctrl+C in the terminal takes the road of SIGTERM and SIGHUP.
TEST(ProgramEnd, InterruptFromTheTerminalEndsLikeTermination)
{
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent supply" : "answering supply");
        ConnectedProgram p({});
        ASSERT_TRUE(p.started);
        EXPECT_FALSE(p.PortLockFiles().isEmpty());
        if (silent)
            ASSERT_TRUE(p.SilenceAndWaitForAnUnansweredPoll());
        ::kill(pid_t(p.prog.processId()), SIGINT);
        p.ExpectEndedCleanly();
    }
}

} // namespace
