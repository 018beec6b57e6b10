// The writer thread: appends the handed-over records to their measurement file.
#include "app/msgwu.h"
#include "link/vcomm.h"
#include "platform/mainthread.h"
#include "record/jxsavethu.h"
#include "record/measfile.h"
#include "record/recorder.h"

#include <QCoreApplication>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t WriterStackBytes = 4194304;
// Records go out in blocks of about this size; a block that fails is taken back whole.
constexpr qsizetype BlockBytes = qsizetype{64} * 1024;

QString SystemErrorText(int code)
{
    char buf[256];
    // The GNU form: thread-safe, and it returns the text (perhaps not in buf).
    return QString::fromLocal8Bit(strerror_r(code, buf, sizeof buf));
}

// The traffic log lives on the main thread.
void LogFromWriter(const QString &line)
{
    PostToMainThread([line] {
        if (psucomf)
            psucomf->AddLogLine(line);
    });
}

void LogFileError(int code, const QString &fileName)
{
    LogFromWriter(QStringLiteral("Measurements to file Error: ") + SystemErrorText(code) + u' '
                  + fileName);
}

// From the batch's record from on, every record waits for the next hand-off.
void LogKept(int code, const TSaveBatch &batch, int from, const QString &fileName)
{
    LogFromWriter(QStringLiteral("Measurements to file Error: ") + SystemErrorText(code)
                  + QStringLiteral(", %1 records kept for the next hand-off: ")
                        .arg(batch.SaveLastIdx - from + 1)
                  + fileName);
}

bool WriteAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// The last error text a writer told on stderr: each end's attempt meets the same fault again, and
// once is enough there.
std::mutex ToldMutex;
QString LastTold;

bool NewToTell(const QString &text)
{
    const std::lock_guard<std::mutex> lock(ToldMutex);
    if (text == LastTold)
        return false;
    LastTold = text;
    return true;
}

qint64 FileSize(int fd)
{
    struct stat st = {};
    return ::fstat(fd, &st) == 0 ? qint64(st.st_size) : -1;
}

} // namespace

TSaveLogTH::TSaveLogTH(TSaveBatch &batch, const QLocale &timeLocale, bool box)
    : m_batch(batch), m_timeText(timeLocale), m_box(box)
{
    setStackSize(WriterStackBytes);
    // On the main thread, in this order: the hand-off after the writer, which looks at SaveBusy
    // first (the writer's last step, so everything the writer did is seen from here on), then
    // the writer's deletion.
    connect(this, &QThread::finished, QCoreApplication::instance(), [this] {
        Recorder().HandOffAfterWriter();
        deleteLater();
    });
}

void TSaveLogTH::run()
{
    Execute();
}

void TSaveLogTH::Execute()
{
    int keptFrom = m_batch.SaveLastIdx + 1;
    for (size_t i = 0; i < m_batch.SaveSegments.size(); ++i) {
        const TSaveSegment &s = m_batch.SaveSegments[i];
        const int last = m_batch.SegmentEnd(i) - 1;
        // A source without records gets no file.
        if (last < s.first)
            continue;
        const int next = WriteSegment(s.source, s.first, last);
        if (next <= last) {
            keptFrom = next;
            break;
        }
    }
    m_batch.SaveKeptFrom = keptFrom;
    // Last: clearing the flag hands the batch back to the main thread.
    m_batch.SaveBusy = false;
}

int TSaveLogTH::OpenFile(const TMeasSource &source)
{
    const QString &fileName = source.fileName;
    const QByteArray path = QFile::encodeName(fileName);
    bool exists = ::access(path.constData(), F_OK) == 0;
    int fd = -1;
    if (!exists) {
        // Never truncates: a file that appeared since the look above is appended to as it stands.
        fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        exists = fd < 0 && errno == EEXIST;
    }
    if (exists)
        fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        const QString op = exists ? QStringLiteral("APPEND") : QStringLiteral("ReWrite");
        ReportOpenError(QStringLiteral("Error in file operation ") + op + QStringLiteral(": ")
                        + SystemErrorText(errno) + u'\n' + fileName);
        return -1;
    }
    if (exists)
        return fd;
    const QByteArray head = MeasHeaderLines(source.caption, source.idn, source.dmmColumns);
    if (WriteAll(fd, head.constData(), head.size()))
        return fd;
    // A file without its comment lines would later be appended to as it stands.
    const int err = errno;
    ::close(fd);
    ::unlink(path.constData());
    LogFileError(err, fileName);
    return -1;
}

// With nobody to answer a box (the program ends unattended), the text goes to stderr and to the
// traffic log, and the writer goes on at once.
void TSaveLogTH::ReportOpenError(const QString &text) const
{
    if (m_box) {
        WarnBox(text);
        return;
    }
    if (NewToTell(text)) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        std::fflush(stderr);
    }
    LogFromWriter(QStringLiteral("Measurements to file ") + QString(text).replace(u'\n', u' '));
}

int TSaveLogTH::WriteSegment(const TMeasSource &source, int first, int last)
{
    const QString &fileName = source.fileName;
    const int fd = OpenFile(source);
    if (fd < 0)
        return first;
    const qint64 recordsFrom = FileSize(fd);
    const int failedFrom = WriteRecords(fd, source, first, last);
    if (::close(fd) == 0)
        return failedFrom;
    // The file system may not hold what it took: none of this hand-off's records counts as
    // written, and the file is cut back to where they began.
    const int err = errno;
    if (recordsFrom >= 0 && ::truncate(QFile::encodeName(fileName).constData(), recordsFrom) != 0) {
        // A device or a vanished file: nothing to take back.
    }
    LogKept(err, m_batch, first, fileName);
    return first;
}

// On a failed block the file is cut back to where the block began, so no half line stays behind
// and the block's records go out whole with the next hand-off.
int TSaveLogTH::WriteRecords(int fd, const TMeasSource &source, int first, int last)
{
    QByteArray block;
    block.reserve(BlockBytes + 256);
    int blockFirst = first;
    for (int i = first; i <= last; ++i) {
        const TMeasRecord &r = m_batch.SaveBuf[size_t(i)];
        if (r.time > MeasEarliestTime)
            block += MeasRecordLine(r, source.dmmColumns, m_timeText);
        if (block.size() < BlockBytes && i < last)
            continue;
        const qint64 before = FileSize(fd);
        if (!WriteAll(fd, block.constData(), block.size())) {
            const int err = errno;
            if (before >= 0 && ::ftruncate(fd, before) != 0) {
                // A device or a vanished file: nothing to take back.
            }
            LogKept(err, m_batch, blockFirst, source.fileName);
            return blockFirst;
        }
        block.clear();
        blockFirst = i + 1;
    }
    return last + 1;
}
