/*
 * Runs the psu-sim program as a ChildProcess whose standard output is captured, keeping its link,
 * log and control paths in a private temporary folder and passing the test's pid. Standard output
 * is read as status lines in order: first the terminal's path, then one acknowledgement per
 * control command; outTaken_ marks how far they have been taken. Log parses the log file's
 * tab-separated rows, and Lines, LinesApartFrom and the Wait methods build on it. Every wait polls
 * every 10 ms through QTest::qWait, so events keep running.
 */
#include "support/psusim.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTest>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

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
    if (!child_.Start(PSUSIM_PATH, args)) {
        error_ = child_.Error();
        return;
    }
    // The first status line is the terminal's path. If it is not there in time, started_ stays
    // false and the simulator's standard error goes into error_.
    if (!ReadStatusLine(ptyPath_, startTimeoutMs)) {
        error_ = "psu-sim gave no terminal: " + QString::fromLocal8Bit(child_.StdErr());
        return;
    }
    started_ = true;
}

PsuSim::~PsuSim()
{
    Stop();
}

void PsuSim::Stop()
{
    // A 3 s grace before SIGKILL. ChildProcess::Stop returns at once when the child has ended, so
    // Stop followed by the destructor is harmless.
    child_.Stop(3000);
}

QString PsuSim::Path() const
{
    return dir_.filePath("tty");
}

bool PsuSim::Running() const
{
    return child_.Running();
}

// The next line of the simulator's standard output: the terminal's path, then the control
// commands' acknowledgements.
bool PsuSim::ReadStatusLine(QString &line, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    bool ended = false;
    for (;;) {
        const QByteArray out = child_.StdOut();
        // Searching from outTaken_ skips lines already returned. With output "a\nb\n" and
        // outTaken_ 2, end is 3, the line is "b", and outTaken_ becomes 4.
        const qsizetype end = out.indexOf('\n', outTaken_);
        if (end >= 0) {
            line = QString::fromUtf8(out.mid(outTaken_, end - outTaken_)).trimmed();
            outTaken_ = end + 1;
            return true;
        }
        if (ended || deadline.hasExpired())
            return false;
        // Once the child has ended, the loop takes one more look at its output, then gives up.
        if (!child_.Running()) {
            // It has ended: what it wrote last is read off, and looked at once more.
            child_.WaitForExit(int(std::max<qint64>(0, deadline.remainingTime())));
            ended = true;
            continue;
        }
        QTest::qWait(10);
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
        // Requiring tab > 0 drops rows with no tab, rows with an empty time, and the empty piece
        // after the final newline.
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

QStringList PsuSim::LinesApartFrom(const QString &skip, qsizetype from) const
{
    QStringList out;
    for (const QString &l : Lines().mid(from))
        if (l != skip)
            out << l;
    return out;
}

bool PsuSim::WaitForLine(const QString &text, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Lines rereads the whole log file on every pass.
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
    // A partial write counts as failure, because the line must reach the simulator whole.
    const bool written = ::write(fd, line.constData(), size_t(line.size())) == line.size();
    ::close(fd);
    if (!written)
        return false;
    // Acknowledgements come in order; skip those of earlier commands.
    QString ack;
    // Each ReadStatusLine gets the full timeoutMs afresh, so the total wait can be longer while
    // acknowledgements of earlier commands come in.
    while (ReadStatusLine(ack, timeoutMs)) {
        if (ack == "ok " + command)
            return true;
        if (ack == "bad " + command)
            return false;
    }
    return false;
}
