#include "support/psusim.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

PsuSim::PsuSim(const QStringList &options, int startTimeoutMs)
{
    if (!dir_.isValid()) {
        error_ = "no temporary folder";
        return;
    }
    QStringList args = options;
    args << "--link" << Path() << "--log" << dir_.filePath("log") << "--control"
         << dir_.filePath("control") << "--parent-pid"
         << QString::number(QCoreApplication::applicationPid());
    if (!Spawn(args))
        return;
    if (!ReadStatusLine(ptyPath_, startTimeoutMs)) {
        QFile err(dir_.filePath("stderr"));
        error_ = "psu-sim gave no terminal: "
                 + (err.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(err.readAll()) : "");
        return;
    }
    started_ = true;
}

PsuSim::~PsuSim()
{
    Stop();
    if (out_ >= 0)
        ::close(out_);
}

// Started by posix_spawn, not QProcess: QProcess starts its child through clone() with the
// test's memory shared until the exec, and ThreadSanitizer's handling of that clone runs its
// bookkeeping for a child in the parent's memory. From then on it no longer sees the locks the
// starting thread takes, and reports every hand-over between the main thread and the link
// thread as a race. posix_spawn's child runs none of the sanitizer's code.
bool PsuSim::Spawn(const QStringList &args)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        error_ = QString("psu-sim did not start: ") + std::strerror(errno);
        return false;
    }
    std::vector<QByteArray> texts = {QByteArray(PSUSIM_PATH)};
    for (const QString &a : args)
        texts.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &t : texts)
        argv.push_back(t.data());
    argv.push_back(nullptr);
    const QByteArray errPath = QFile::encodeName(dir_.filePath("stderr"));

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&files, out[1], 1);
    posix_spawn_file_actions_addopen(&files, 2, errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // It starts with no signal blocked and every signal at its default, whatever the test's.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, PSUSIM_PATH, &files, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&files);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        error_ = QString("psu-sim did not start: ") + std::strerror(rc);
        return false;
    }
    pid_ = pid;
    out_ = out[0];
    ::fcntl(out_, F_SETFL, ::fcntl(out_, F_GETFL) | O_NONBLOCK);
    return true;
}

bool PsuSim::WaitForExit(int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    while (Running()) {
        if (deadline.hasExpired())
            return false;
        ::usleep(5000);
    }
    return true;
}

void PsuSim::Stop()
{
    if (!Running())
        return;
    ::kill(pid_, SIGTERM);
    if (!WaitForExit(3000)) {
        ::kill(pid_, SIGKILL);
        WaitForExit(3000);
    }
}

QString PsuSim::Path() const
{
    return dir_.filePath("tty");
}

bool PsuSim::Running() const
{
    if (pid_ <= 0)
        return false;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == 0)
        return true;
    if (r == pid_ || (r < 0 && errno == ECHILD))
        pid_ = -1;
    return pid_ > 0;
}

// The next line of the simulator's standard output: the terminal's path, then the control
// commands' acknowledgements.
bool PsuSim::ReadStatusLine(QString &line, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const qsizetype end = outBuf_.indexOf('\n');
        if (end >= 0) {
            line = QString::fromUtf8(outBuf_.left(end)).trimmed();
            outBuf_.remove(0, end + 1);
            return true;
        }
        if (out_ < 0 || deadline.hasExpired())
            return false;
        QCoreApplication::processEvents();
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = ::read(out_, buf, sizeof buf);
        if (n > 0)
            outBuf_.append(buf, n);
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            return false; // the simulator has ended
    }
}

QList<PsuSim::LogLine> PsuSim::Log() const
{
    QList<LogLine> lines;
    QFile f(dir_.filePath("log"));
    if (!f.open(QIODevice::ReadOnly))
        return lines;
    const QList<QByteArray> rows = f.readAll().split('\n');
    for (const QByteArray &row : rows) {
        const qsizetype tab = row.indexOf('\t');
        if (tab > 0)
            lines.append({row.left(tab).toLongLong(), QString::fromUtf8(row.mid(tab + 1))});
    }
    return lines;
}

QStringList PsuSim::Lines() const
{
    QStringList texts;
    for (const LogLine &l : Log())
        texts << l.text;
    return texts;
}

bool PsuSim::WaitForLine(const QString &text, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (Lines().contains(text))
            return true;
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
}

bool PsuSim::WaitForLineCount(int count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (Log().size() >= count)
            return true;
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
}

bool PsuSim::Control(const QString &command, int timeoutMs)
{
    if (!Running())
        return false;
    const QByteArray line = command.toUtf8() + '\n';
    const int fd = ::open(QFile::encodeName(dir_.filePath("control")).constData(),
                          O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, line.constData(), size_t(line.size())) == line.size();
    ::close(fd);
    if (!written)
        return false;
    // Acknowledgements come in order; skip those of earlier commands.
    QString ack;
    while (ReadStatusLine(ack, timeoutMs)) {
        if (ack == "ok " + command)
            return true;
        if (ack == "bad " + command)
            return false;
    }
    return false;
}
