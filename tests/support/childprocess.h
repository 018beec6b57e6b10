#pragma once
// Another program run by a test: the built program, the simulated supply's neighbours (Xvfb,
// openbox, xdotool, xwininfo), each as a process of its own.
//
//   ChildProcess p;
//   p.SetEnvironment(env);                       // a QProcessEnvironment; default: this one's
//   ASSERT_TRUE(p.Start(DRALTO_PATH, {"/n"})) << p.Error().toStdString();
//   ...
//   p.Signal(SIGTERM);
//   ASSERT_TRUE(p.WaitForExit(BusyBoundMs(30000)));
//   EXPECT_TRUE(p.Succeeded()) << p.StdErr().toStdString();
//
// Started by posix_spawn, not QProcess: QProcess starts its child through clone() with the
// test's memory shared until the exec, and ThreadSanitizer's handling of that clone runs its
// bookkeeping for a child in the parent's memory. From then on it no longer sees the locks the
// test's threads take and reports races that are none. posix_spawn's child runs none of the
// sanitizer's code.
//
// Standard output and error are read as they come by a thread of the object's own (so a chatty
// child never stops on a full pipe) and kept whole; or discarded, or shared with the test. The
// destructor ends a child still running (SIGTERM, then SIGKILL) and reaps it.
// Use it from one thread.
#include "support/pump.h"
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <sys/types.h>
#include <thread>

class ChildProcess
{
public:
    enum class Output { Capture, Discard, Inherit };

    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Before Start: the child's whole environment, its working folder, where its output goes,
    // and whether the test writes to its standard input (else it reads /dev/null).
    void SetEnvironment(const QProcessEnvironment &env) { env_ = env; }
    void SetWorkingDirectory(const QString &dir) { workDir_ = dir; }
    void SetStdout(Output o) { outMode_ = o; }
    void SetStderr(Output o) { errMode_ = o; }
    void SetStdinPipe(bool on) { stdinPipe_ = on; }

    // A program without a slash in its name is looked for along PATH.
    bool Start(const QString &program, const QStringList &args);
    QString Error() const { return error_; }
    pid_t Pid() const { return pid_; }

    // Whether it has started and not yet ended; reaps it once it has.
    bool Running();
    // Waits, running the test's events meanwhile, until the child has ended and its output is read
    // off; false when the time ran out before it ended.
    bool WaitForExit(int ms);
    bool Signal(int sig);
    // Ends it as the desktop does (SIGTERM), after grace ms by SIGKILL, and reaps it.
    void Stop(int graceMs = 10000);

    bool Ended() const { return ended_; }
    bool ExitedNormally() const { return ended_ && signal_ == 0; }
    int ExitCode() const { return exitCode_; }
    int TermSignal() const { return signal_; } // the signal that ended it, or 0
    // Ended by itself (exit or return from main) with 0.
    bool Succeeded() const { return ExitedNormally() && exitCode_ == 0; }

    // Everything it has written so far (Output::Capture).
    QByteArray StdOut() const;
    QByteArray StdErr() const;

    // To its standard input (SetStdinPipe); false when it was not all taken.
    bool Write(const QByteArray &bytes);
    void CloseStdin();

private:
    void Reap(int status);
    void ReadOutput();

    QProcessEnvironment env_ = QProcessEnvironment::systemEnvironment();
    QString workDir_;
    Output outMode_ = Output::Capture;
    Output errMode_ = Output::Capture;
    bool stdinPipe_ = false;

    pid_t pid_ = -1;
    bool ended_ = false;
    int exitCode_ = -1;
    int signal_ = 0;
    QString error_;

    int in_ = -1;
    int out_ = -1;
    int err_ = -1;
    mutable std::mutex mutex_;
    QByteArray outText_, errText_;
    std::atomic<bool> stopReading_{false};
    std::atomic<bool> readerDone_{false};
    std::thread reader_;
};

// The output of a short tool run on an X display, or nothing when it fails; such a tool answers
// within a second on a quiet machine.
QString RunTool(const QString &display, const QString &tool, const QStringList &args,
                int ms = BusyBoundMs(5000));
