#include "platform/serialport.h"

#include <QFile>
#include <QSerialPort>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/ioctl.h>
#include <system_error>
#include <unistd.h>

// ---- SerialLineBuffer ---------------------------------------------------------------------

namespace {
// The port object's own read buffer: it never holds more, and it is emptied into the line
// buffer after every wait, so what it keeps is bounded twice over.
constexpr qint64 kPortReadBuffer = SerialLineBuffer::kMaxLine;
// The most one read from the descriptor takes in.
constexpr qsizetype kReadChunk = SerialLineBuffer::kMaxLine;

// Copies n bytes into dst, whose room is used again when it is its holder's alone.
void CopyInto(QByteArray &dst, const char *src, qsizetype n)
{
    dst.resize(n);
    if (n > 0) // nothing to copy from a source that may be no storage at all
        std::memcpy(dst.data(), src, size_t(n));
}

// A received line as text. The supply's lines are ASCII: those are widened into the room text
// has; anything else is decoded as UTF-8.
// The loop goes over the whole line without stopping early, which the compiler turns into steps
// of many bytes at a time; a line that turns out not to be ASCII is decoded again.
void LineToText(const QByteArray &bytes, QString &text)
{
    const qsizetype n = bytes.size();
    const auto *const in = reinterpret_cast<const unsigned char *>(bytes.constData());
    text.resize(n);
    auto *const out = reinterpret_cast<char16_t *>(text.data());
    unsigned char high = 0;
    for (qsizetype i = 0; i < n; ++i) {
        high |= in[i];
        out[i] = in[i];
    }
    if (high >= 0x80)
        text = QString::fromUtf8(bytes);
}
} // namespace

void SerialLineBuffer::Append(QByteArrayView bytes)
{
    // The append slides what is left into the room that taken lines leave at the front before
    // it grows the buffer.
    buf_ += bytes;
    if (buf_.size() > kMaxBuffered)
        DropOldest();
}

// Drops at least the bytes beyond kMaxBuffered from the front, up to and including the next line
// end, so that the next line taken is a whole one. Without a line end in reach the rest is one
// overlong line, which TakeLine cuts at kMaxLine anyway.
void SerialLineBuffer::DropOldest()
{
    const qsizetype excess = buf_.size() - kMaxBuffered;
    qsizetype cut = excess;
    partner_ = 0;
    for (qsizetype i = excess - 1; i < buf_.size(); ++i) {
        if (IsLineEnd(buf_.at(i))) {
            cut = PastLineEnd(i);
            break;
        }
    }
    buf_.remove(0, cut);
    dropped_ += cut;
}

// Where the line end at `end` stops: with any-line-end on, the second byte of a CR LF / LF CR
// pair belongs to it; when that byte has not come yet, the next read's first byte is dropped if
// it is the pair's second one.
qsizetype SerialLineBuffer::PastLineEnd(qsizetype end)
{
    qsizetype past = end + 1;
    if (!anyEnd_)
        return past;
    const char other = buf_.at(end) == '\r' ? '\n' : '\r';
    if (past == buf_.size())
        partner_ = other;
    else if (buf_.at(past) == other)
        ++past;
    return past;
}

bool SerialLineBuffer::TakeLine(QByteArray &line)
{
    if (buf_.isEmpty())
        return false; // as every wait for a line begins
    if (partner_ != 0) {
        if (buf_.front() == partner_)
            buf_.remove(0, 1);
        partner_ = 0;
    }
    // The first line end within reach, looked for a block at a time.
    const char *const data = buf_.constData();
    const size_t reach = size_t(qMin<qsizetype>(buf_.size(), kMaxLine + 1));
    const void *lf = std::memchr(data, '\n', reach);
    const void *cr =
        anyEnd_ ? std::memchr(data, '\r', lf ? size_t(static_cast<const char *>(lf) - data) : reach)
                : nullptr;
    const void *first = cr ? cr : lf;
    const qsizetype end = first ? static_cast<const char *>(first) - data : -1;
    if (end < 0 || end > kMaxLine) {
        if (buf_.size() < kMaxLine)
            return false;
        CopyInto(line, buf_.constData(), kMaxLine);
        buf_.remove(0, kMaxLine);
        return true;
    }
    CopyInto(line, buf_.constData(), end);
    buf_.remove(0, PastLineEnd(end));
    return true;
}

QByteArray SerialLineBuffer::TakeAll()
{
    QByteArray all;
    all.swap(buf_);
    partner_ = 0;
    return all;
}

void SerialLineBuffer::Clear()
{
    buf_.clear();
    partner_ = 0;
}

// ---- errors -------------------------------------------------------------------------------

QString SerialErrorText(int code)
{
    if (code == 0)
        return QStringLiteral("OK");
    if (code == TBlockSerial::kErrTimeout)
        return QStringLiteral("Timeout during operation");
    return QString::fromStdString(std::generic_category().message(code));
}

void TBlockSerial::ClearError()
{
    if (error_ == 0 && !errorDesc_.isEmpty())
        return; // already clear, as it is for nearly every line
    error_ = 0;
    errorDesc_ = SerialErrorText(0);
}

// The port object's own error is read only after opening and configuring; it is cleared before
// those. Clearing makes the port object translate its "No error" text and tell its listeners:
// not when there is nothing to clear.
void TBlockSerial::ClearPortError()
{
    if (port_->error() != QSerialPort::NoError)
        port_->clearError();
}

void TBlockSerial::SetError(int code, const QString &desc)
{
    error_ = code;
    errorDesc_ = desc.isEmpty() ? SerialErrorText(code) : desc;
}

// The port object only knows kinds of failure; give each the system's number for it.
void TBlockSerial::SetPortError()
{
    switch (port_->error()) {
    case QSerialPort::NoError: return;
    case QSerialPort::TimeoutError: SetError(kErrTimeout); return;
    case QSerialPort::DeviceNotFoundError: SetError(ENOENT); return;
    case QSerialPort::PermissionError: SetError(EACCES); return;
    case QSerialPort::OpenError: SetError(EBUSY); return;
    case QSerialPort::NotOpenError: SetError(EBADF); return;
    case QSerialPort::UnsupportedOperationError: SetError(EINVAL); return;
    default: SetError(EIO); return;
    }
}

// The port object takes a lock file named "LCK.." followed by the port's path below /dev/ (its
// whole path elsewhere) with "/" made "_". A long path makes that name too long for a file
// name, which the port object reports as a permission problem.
bool TBlockSerial::LockFileNameTooLong()
{
    QString name = port_->portName();
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    const qsizetype bytes = QFile::encodeName(QStringLiteral("LCK..") + name).size();
    if (bytes <= NAME_MAX)
        return false;
    SetError(ENAMETOOLONG,
             SerialErrorText(ENAMETOOLONG)
                 + QStringLiteral(": lock file name for this port path has %1 bytes (at most %2)")
                       .arg(bytes)
                       .arg(NAME_MAX));
    return true;
}

// errno still holds the reason of a failed open(); it is used when it fits the kind of failure
// the port object reports (the lock file handling may have left an unrelated value behind).
void TBlockSerial::SetOpenError(int savedErrno)
{
    const auto kind = port_->error();
    if (kind == QSerialPort::PermissionError && LockFileNameTooLong())
        return;
    const int e = savedErrno;
    bool fits = false;
    if (kind == QSerialPort::DeviceNotFoundError)
        fits = e == ENOENT || e == ENODEV || e == ENXIO || e == ENOTDIR;
    else if (kind == QSerialPort::PermissionError)
        fits = e == EACCES || e == EPERM || e == EBUSY;
    else if (kind != QSerialPort::OpenError && kind != QSerialPort::NoError)
        fits = e > 0;
    if (fits)
        SetError(e);
    else if (kind == QSerialPort::NoError)
        SetError(EIO);
    else
        SetPortError();
    const QString text = port_->errorString();
    if (!fits && !text.isEmpty() && text != QLatin1String("Unknown error"))
        errorDesc_ = text;
}

// ---- TBlockSerial -------------------------------------------------------------------------

TBlockSerial::TBlockSerial() : port_(std::make_unique<QSerialPort>()), readBuf_(kReadChunk, '\0')
{
    // Unbounded by default. Our own reads pass it by, but it still reads whenever the creating
    // thread serves events.
    port_->setReadBufferSize(kPortReadBuffer);
    baud_ = port_->baudRate();
    ClearError();
    ClearPortError();
}

qint64 TBlockSerial::Buffered() const
{
    return rx_.Size() + port_->bytesAvailable();
}

TBlockSerial::~TBlockSerial()
{
    if (port_->isOpen())
        port_->close();
}

void TBlockSerial::Connect(const QString &port)
{
    if (port_->isOpen())
        port_->close();
    fd_ = -1;
    rx_.Clear();
    gone_ = false;
    ClearError();
    ClearPortError();
    // A bare name (ttyUSB0) means /dev/ttyUSB0; a path (also a symbolic link) is used as it is.
    port_->setPortName(port);
    errno = 0;
    if (!port_->open(QIODevice::ReadWrite)) {
        SetOpenError(errno);
        return;
    }
    fd_ = int(port_->handle());
    baud_ = port_->baudRate();
}

void TBlockSerial::Config(int baud, int dataBits, char parity, int stopBits, bool softFlow,
                          bool hardFlow)
{
    ClearError();
    ClearPortError();
    QSerialPort::Parity par = QSerialPort::NoParity;
    switch (parity) {
    case 'E':
    case 'e': par = QSerialPort::EvenParity; break;
    case 'O':
    case 'o': par = QSerialPort::OddParity; break;
    case 'M':
    case 'm': par = QSerialPort::MarkParity; break;
    case 'S':
    case 's': par = QSerialPort::SpaceParity; break;
    default: break;
    }
    const auto stop = stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop;
    const auto flow = hardFlow   ? QSerialPort::HardwareControl
                      : softFlow ? QSerialPort::SoftwareControl
                                 : QSerialPort::NoFlowControl;
    const bool ok = port_->setBaudRate(baud) && port_->setDataBits(QSerialPort::DataBits(dataBits))
                    && port_->setParity(par) && port_->setStopBits(stop)
                    && port_->setFlowControl(flow);
    baud_ = port_->baudRate();
    if (!ok)
        SetPortError();
}

bool TBlockSerial::CheckOpen()
{
    if (gone_) {
        SetError(EIO);
        return false;
    }
    if (fd_ < 0 || !port_->isOpen()) {
        SetError(EBADF);
        return false;
    }
    return true;
}

// A device that went away leaves a descriptor that polls "ready" forever and reads nothing. The
// port is closed at once, so neither we nor the port object's notifiers ever touch it again.
void TBlockSerial::MarkGone()
{
    gone_ = true;
    port_->close();
    fd_ = -1;
    SetError(EIO);
}

std::int64_t TBlockSerial::DeadlineAfter(std::int64_t ms)
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec
           + std::max<std::int64_t>(0, ms) * 1000000;
}

TBlockSerial::Wait TBlockSerial::WaitFd(short events, std::int64_t deadline)
{
    pollfd p{fd_, events, 0};
    for (;;) {
        // The milliseconds left, rounded up: a wait never ends before its deadline.
        const std::int64_t leftNs = deadline - DeadlineAfter(0);
        const std::int64_t left = leftNs <= 0 ? 0 : (leftNs + 999999) / 1000000;
        const int r = ::poll(&p, 1, int(std::min<std::int64_t>(left, 1000000000)));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            SetError(errno);
            return Wait::Failed;
        }
        if (r == 0)
            return Wait::Timeout;
        // Input may still be waiting behind a hang-up, so a read goes ahead and meets the end of
        // file; a write never does (a descriptor that reports only a hang-up or an error never
        // becomes writable).
        const bool broken = (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        if (broken && (events == POLLOUT || (p.revents & events) == 0)) {
            MarkGone();
            return Wait::Failed;
        }
        return Wait::Ready;
    }
}

bool TBlockSerial::CheckAlive()
{
    if (!CheckOpen())
        return false;
    pollfd p{fd_, 0, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        MarkGone();
        return false;
    }
    return true;
}

// Empties the port object's buffer into ours, where the oldest lines give way when too much
// waits unread.
void TBlockSerial::TakeFromPort()
{
    if (port_->bytesAvailable() > 0)
        rx_.Append(port_->readAll());
}

// Brings more received bytes into rx_, waiting for them until the deadline.
TBlockSerial::Wait TBlockSerial::Pull(std::int64_t deadline)
{
    if (!CheckOpen())
        return Wait::Failed;
    if (port_->bytesAvailable() > 0) {
        TakeFromPort();
        return Wait::Ready;
    }
    const Wait w = WaitFd(POLLIN, deadline);
    if (w != Wait::Ready)
        return w;
    const Wait read = ReadWaiting();
    if (read != Wait::Timeout)
        return read;
    // Readable but nothing to read: end of file on a terminal, the device is gone.
    MarkGone();
    return Wait::Failed;
}

// One read of what the descriptor holds, without waiting (the port is opened non-blocking, and
// a terminal set up without a minimum count reads nothing at once): Timeout when nothing came.
// Straight from the descriptor, as the port object's own read would first ask it once more
// whether it is readable.
TBlockSerial::Wait TBlockSerial::ReadWaiting()
{
    for (;;) {
        const ssize_t n = ::read(fd_, readBuf_.data(), size_t(readBuf_.size()));
        if (n > 0) {
            rx_.Append(QByteArrayView(readBuf_.constData(), n));
            return Wait::Ready;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || errno == EAGAIN)
            return Wait::Timeout;
        // The other end of the terminal is closed, or the device went away.
        MarkGone();
        return Wait::Failed;
    }
}

QString TBlockSerial::RecvString(int timeoutMs)
{
    QString line;
    RecvLine(line, timeoutMs);
    return line;
}

void TBlockSerial::RecvLine(QString &text, int timeoutMs)
{
    // With lines already waiting, what has come in since is taken in first: a device that sends
    // more than is read loses its oldest lines, not the newest. A hang-up found here shows with
    // the first call that finds no line left.
    if (rx_.Size() > 0 && CheckOpen())
        ReadWaiting();
    ClearError();
    const std::int64_t deadline = DeadlineAfter(timeoutMs);
    for (;;) {
        if (rx_.TakeLine(line_)) {
            LineToText(line_, text);
            return;
        }
        const Wait w = Pull(deadline);
        if (w == Wait::Timeout)
            SetError(kErrTimeout);
        if (w != Wait::Ready) {
            text.resize(0);
            return;
        }
    }
}

QString TBlockSerial::RecvPacket(int timeoutMs)
{
    ClearError();
    if (rx_.Size() == 0) {
        const Wait w = Pull(DeadlineAfter(timeoutMs));
        if (w == Wait::Timeout)
            SetError(kErrTimeout);
        if (w != Wait::Ready)
            return {};
    }
    // Whatever else has already arrived belongs to the same packet.
    while (rx_.Room() > 0 && Pull(DeadlineAfter(0)) == Wait::Ready) {
    }
    if (error_ != 0 && error_ != kErrTimeout && rx_.Size() == 0)
        return {};
    ClearError();
    return QString::fromUtf8(rx_.TakeAll());
}

bool TBlockSerial::CanRead(int timeoutMs)
{
    ClearError();
    if (rx_.Size() > 0)
        return true;
    return Pull(DeadlineAfter(timeoutMs)) == Wait::Ready;
}

int TBlockSerial::WaitingDataEx()
{
    ClearError();
    if (!CheckAlive())
        return rx_.Size();
    TakeFromPort();
    qint64 n = rx_.Size();
    int queued = 0;
    if (::ioctl(fd_, FIONREAD, &queued) == 0)
        n += queued;
    return int(qMin<qint64>(n, INT_MAX));
}

void TBlockSerial::Purge()
{
    ClearError();
    rx_.Clear();
    if (CheckOpen()) {
        port_->readAll();
        // Input only: a line sent a moment ago may still be on its way out.
        port_->clear(QSerialPort::Input);
    }
}

void TBlockSerial::SendString(const QString &text)
{
    SendBytes(text.toUtf8());
}

void TBlockSerial::SendBytes(QByteArrayView data)
{
    ClearError();
    if (data.isEmpty() || !CheckOpen())
        return;
    // The time the bytes take on the wire, plus a second for a slow driver; worked out only when
    // the output queue is full.
    const qint64 baud = std::max<qint64>(baud_, 300);
    std::int64_t deadline = -1;
    // Straight to the descriptor: a line the terminal takes whole, the usual case, costs one
    // call, and a device that went away refuses it at once. A full output queue is waited for.
    for (qsizetype done = 0; done < data.size();) {
        const ssize_t n = ::write(fd_, data.constData() + done, size_t(data.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            if (CheckAlive())
                SetError(EIO);
            return;
        }
        if (deadline < 0)
            deadline = DeadlineAfter(1000 + data.size() * 10 * 1000 / baud);
        const Wait w = WaitFd(POLLOUT, deadline);
        if (w == Wait::Timeout)
            SetError(kErrTimeout);
        if (w != Wait::Ready) {
            if (port_->isOpen())
                port_->clear(QSerialPort::Output);
            return;
        }
    }
}
