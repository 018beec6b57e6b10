#pragma once
// The real serial port behind SerialLink, used from the thread that created it. QSerialPort opens,
// locks and configures the port; lines are written to and read from its descriptor directly, so a
// poll costs no more system calls than the wire needs. No event loop is needed; every wait is a
// poll() on the descriptor with a time-out, so a port whose device went away (cable pulled,
// pseudo-terminal closed) reports an error at once instead of leaving the caller spinning on a
// descriptor that is always "ready".
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

#include "platform/seriallink.h"

class QSerialPort;

// Cuts the received byte stream into lines. With any-line-end on, CR, LF, CR LF and LF CR each
// end one line; the second byte of a pair is dropped even when it arrives in a later read. With
// it off only LF ends a line and a CR stays part of it. A line that reaches kMaxLine bytes
// without a line end ends there. At most kMaxBuffered bytes wait unread: a device that sends
// more than is read (babbling, or streaming at the line's full rate) pushes the oldest whole
// lines out, as those are the ones nobody will read any more; Dropped() counts their bytes.
class SerialLineBuffer
{
public:
    static constexpr int kMaxLine = 64 * 1024;
    static constexpr int kMaxBuffered = 2 * kMaxLine;

    void SetAnyLineEnd(bool on) { anyEnd_ = on; }
    void Append(QByteArrayView bytes);
    // Takes the next complete (or capped) line without its line end, into the room line has.
    bool TakeLine(QByteArray &line);
    // Everything buffered, as it came.
    QByteArray TakeAll();
    void Clear();
    int Size() const { return int(buf_.size()); }
    // How many more bytes may be taken in before a line is certain to be complete.
    int Room() const { return buf_.size() >= kMaxLine ? 0 : kMaxLine - int(buf_.size()); }
    qint64 Dropped() const { return dropped_; }

private:
    bool IsLineEnd(char c) const { return c == '\n' || (anyEnd_ && c == '\r'); }
    void DropOldest();
    qsizetype PastLineEnd(qsizetype end);

    QByteArray buf_;
    qint64 dropped_ = 0;
    char partner_ = 0; // second byte of a CR LF / LF CR pair still to come, 0 when none
    bool anyEnd_ = true;
};

class TBlockSerial : public SerialLink
{
public:
    static constexpr int kErrTimeout = 9997;

    TBlockSerial();
    ~TBlockSerial() override;

    // QSerialPort always takes the port's lock file and exclusive access on opening; there is no
    // way to open it without, so "off" is remembered but changes nothing.
    void SetLinuxLock(bool on) override { linuxLock_ = on; }
    bool LinuxLock() const { return linuxLock_; }
    void Connect(const QString &port) override;
    void Config(int baud, int dataBits, char parity, int stopBits, bool softFlow,
                bool hardFlow) override;
    void SetConvertLineEnd(bool on) override { rx_.SetAnyLineEnd(on); }
    void SendString(const QString &text) override;
    void SendBytes(QByteArrayView bytes) override;
    QString RecvString(int timeoutMs) override;
    void RecvLine(QString &line, int timeoutMs) override;
    QString RecvPacket(int timeoutMs) override;
    bool CanRead(int timeoutMs) override;
    int WaitingDataEx() override;
    void Purge() override;
    int LastError() const override { return error_; }
    QString LastErrorDesc() const override { return errorDesc_; }

    // Received bytes held in this process (ours and the port object's) and those dropped
    // unread so far; the former never exceeds SerialLineBuffer::kMaxBuffered between calls.
    qint64 Buffered() const;
    qint64 DroppedBytes() const { return rx_.Dropped(); }

private:
    enum class Wait { Ready, Timeout, Failed };

    // Deadlines are nanoseconds on the monotonic clock (DeadlineAfter).
    static std::int64_t DeadlineAfter(std::int64_t ms);
    Wait WaitFd(short events, std::int64_t deadline);
    Wait Pull(std::int64_t deadline);
    Wait ReadWaiting();
    void TakeFromPort();
    bool CheckOpen();
    bool CheckAlive();
    void MarkGone();
    void SetError(int code, const QString &desc = {});
    void SetPortError();
    void SetOpenError(int savedErrno);
    bool LockFileNameTooLong();
    void ClearError();
    void ClearPortError();

    std::unique_ptr<QSerialPort> port_;
    // The open port's descriptor and its speed, kept here: a line read or written asks the port
    // object nothing.
    int fd_ = -1;
    qint64 baud_ = 0;
    SerialLineBuffer rx_;
    int error_ = 0;
    QString errorDesc_;
    QByteArray readBuf_; // what one read from the descriptor lands in
    QByteArray line_;    // the line taken last, kept for its room
    bool gone_ = false;
    bool linuxLock_ = true;
};

// Text of an error number of the serial layer: the system's text, or the layer's own for 9997.
QString SerialErrorText(int code);
