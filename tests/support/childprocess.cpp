#include "support/childprocess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

ChildProcess::~ChildProcess()
{
    Stop();
    CloseStdin();
    stopReading_ = true;
    if (reader_.joinable())
        reader_.join();
    for (int fd : {out_, err_})
        if (fd >= 0)
            ::close(fd);
}

bool ChildProcess::Start(const QString &program, const QStringList &args)
{
    if (pid_ > 0) {
        error_ = "already started";
        return false;
    }
    // Pipes: [0] is read, [1] written; the test's ends are closed in the child.
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    const auto closeAll = [&] {
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            if (fd >= 0)
                ::close(fd);
    };
    if ((stdinPipe_ && ::pipe2(in, O_CLOEXEC) != 0)
        || (outMode_ == Output::Capture && ::pipe2(out, O_CLOEXEC) != 0)
        || (errMode_ == Output::Capture && ::pipe2(err, O_CLOEXEC) != 0)) {
        error_ = QString("no pipe: ") + std::strerror(errno);
        closeAll();
        return false;
    }

    std::vector<QByteArray> texts = {QFile::encodeName(program)};
    for (const QString &a : args)
        texts.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &t : texts)
        argv.push_back(t.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> envTexts;
    for (const QString &kv : env_.toStringList())
        envTexts.push_back(kv.toLocal8Bit());
    std::vector<char *> envp;
    for (QByteArray &t : envTexts)
        envp.push_back(t.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (stdinPipe_)
        posix_spawn_file_actions_adddup2(&files, in[0], 0);
    else
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    const auto output = [&](Output mode, int fd, int pipeEnd) {
        if (mode == Output::Capture)
            posix_spawn_file_actions_adddup2(&files, pipeEnd, fd);
        else if (mode == Output::Discard)
            posix_spawn_file_actions_addopen(&files, fd, "/dev/null", O_WRONLY, 0);
    };
    output(outMode_, 1, out[1]);
    output(errMode_, 2, err[1]);
    const QByteArray dir = QFile::encodeName(workDir_);
    if (!workDir_.isEmpty())
        posix_spawn_file_actions_addchdir_np(&files, dir.constData());
    // It starts with no signal blocked and SIGPIPE at its default. A signal the test ignores stays
    // ignored, as across any exec: a test that holds the files' size down ignores SIGXFSZ, so that
    // the program sees the failed write, and the program inherits both.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, pipeSig;
    sigemptyset(&none);
    sigemptyset(&pipeSig);
    sigaddset(&pipeSig, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &pipeSig);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int rc = program.contains('/')
                       ? ::posix_spawn(&pid, argv[0], &files, &attr, argv.data(), envp.data())
                       : ::posix_spawnp(&pid, argv[0], &files, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&files);
    for (int *fd : {&in[0], &out[1], &err[1]})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    if (rc != 0) {
        error_ = program + " did not start: " + std::strerror(rc);
        closeAll();
        return false;
    }
    pid_ = pid;
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    if (out_ >= 0 || err_ >= 0)
        reader_ = std::thread([this] { ReadOutput(); });
    return true;
}

// Reads both pipes until each has ended (every writer, grandchildren too, has closed it) or the
// object goes.
void ChildProcess::ReadOutput()
{
    std::vector<pollfd> fds;
    if (out_ >= 0)
        fds.push_back({out_, POLLIN, 0});
    if (err_ >= 0)
        fds.push_back({err_, POLLIN, 0});
    size_t open = fds.size();
    char buf[65536];
    while (open > 0 && !stopReading_.load()) {
        if (::poll(fds.data(), fds.size(), 50) <= 0)
            continue;
        for (pollfd &p : fds) {
            if (p.fd < 0 || p.revents == 0)
                continue;
            const ssize_t n = ::read(p.fd, buf, sizeof buf);
            if (n > 0) {
                const std::lock_guard<std::mutex> lock(mutex_);
                (p.fd == out_ ? outText_ : errText_).append(buf, n);
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                p.fd = -1; // poll passes over it from now on
                --open;
            }
        }
    }
    readerDone_ = true;
}

QByteArray ChildProcess::StdOut() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return outText_;
}

QByteArray ChildProcess::StdErr() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return errText_;
}

void ChildProcess::Reap(int status)
{
    ended_ = true;
    if (WIFEXITED(status)) {
        exitCode_ = WEXITSTATUS(status);
        signal_ = 0;
    } else if (WIFSIGNALED(status)) {
        signal_ = WTERMSIG(status);
    }
}

bool ChildProcess::Running()
{
    if (pid_ <= 0 || ended_)
        return false;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_)
        Reap(status);
    else if (r < 0 && errno == ECHILD)
        ended_ = true; // reaped by someone else: how it ended is not known
    return !ended_;
}

bool ChildProcess::WaitForExit(int ms)
{
    const QDeadlineTimer deadline(ms);
    while (Running()) {
        if (deadline.hasExpired())
            return false;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ::usleep(2000);
    }
    // What it wrote last is read off too (unless a child of its own still holds the pipe).
    while (reader_.joinable() && !readerDone_.load() && !deadline.hasExpired())
        ::usleep(2000);
    return pid_ > 0;
}

bool ChildProcess::Signal(int sig)
{
    return Running() && ::kill(pid_, sig) == 0;
}

void ChildProcess::Stop(int graceMs)
{
    if (!Running())
        return;
    ::kill(pid_, SIGCONT); // a stopped child could not take the signal
    ::kill(pid_, SIGTERM);
    const QDeadlineTimer deadline(graceMs);
    while (Running() && !deadline.hasExpired())
        ::usleep(2000);
    if (Running()) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        if (::waitpid(pid_, &status, 0) == pid_)
            Reap(status);
    }
}

bool ChildProcess::Write(const QByteArray &bytes)
{
    if (in_ < 0)
        return false;
    // A child that has closed its input raises SIGPIPE in the writer: held back here, and taken
    // off again, so the test sees only a failed write.
    sigset_t pipeSig, old;
    sigemptyset(&pipeSig);
    sigaddset(&pipeSig, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSig, &old);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(in_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    const timespec zero{0, 0};
    while (sigtimedwait(&pipeSig, nullptr, &zero) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return done == bytes.size();
}

void ChildProcess::CloseStdin()
{
    if (in_ >= 0)
        ::close(in_);
    in_ = -1;
}

QString RunTool(const QString &display, const QString &tool, const QStringList &args, int ms)
{
    ChildProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    p.SetEnvironment(env);
    p.SetStderr(ChildProcess::Output::Discard);
    if (!p.Start(tool, args) || !p.WaitForExit(ms) || !p.Succeeded())
        return {};
    return QString::fromLocal8Bit(p.StdOut());
}
