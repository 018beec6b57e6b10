#include "support/psusim.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <fcntl.h>
#include <unistd.h>

PsuSim::PsuSim(const QStringList &options, int startTimeoutMs) : proc_(new QProcess)
{
    if (!dir_.isValid()) {
        error_ = "no temporary folder";
        return;
    }
    QStringList args = options;
    args << "--link" << Path() << "--log" << dir_.filePath("log") << "--control"
         << dir_.filePath("control") << "--parent-pid"
         << QString::number(QCoreApplication::applicationPid());
    proc_->setProcessChannelMode(QProcess::SeparateChannels);
    proc_->start(PSUSIM_PATH, args);
    if (!proc_->waitForStarted(startTimeoutMs)) {
        error_ = "psu-sim did not start: " + proc_->errorString();
        return;
    }
    if (!ReadStatusLine(ptyPath_, startTimeoutMs)) {
        error_ =
            "psu-sim gave no terminal: " + QString::fromLocal8Bit(proc_->readAllStandardError());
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
    if (proc_->state() == QProcess::NotRunning)
        return;
    proc_->terminate();
    if (!proc_->waitForFinished(3000)) {
        proc_->kill();
        proc_->waitForFinished(3000);
    }
}

QString PsuSim::Path() const
{
    return dir_.filePath("tty");
}

bool PsuSim::Running() const
{
    return proc_->state() == QProcess::Running;
}

bool PsuSim::ReadStatusLine(QString &line, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!proc_->canReadLine()) {
        if (proc_->state() != QProcess::Running || deadline.hasExpired())
            return false;
        QCoreApplication::processEvents();
        proc_->waitForReadyRead(10);
    }
    line = QString::fromUtf8(proc_->readLine()).trimmed();
    return true;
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
