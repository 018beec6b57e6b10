#pragma once
// The serial transport the communication thread talks through. Blocking calls, used from one
// thread. Texts are UTF-8 on the wire. Error numbers are the system's (13 permission denied,
// 2 no such file or device, ...) and 9997 "Timeout during operation"; 0 means success.
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <memory>

class SerialLink
{
public:
    virtual ~SerialLink() = default;

    // Take the system's lock on the port when opening.
    virtual void SetLinuxLock(bool on) = 0;
    // Open a port by name: a bare name (ttyUSB0) or a full path. LastError tells the outcome.
    virtual void Connect(const QString &port) = 0;
    virtual void Config(int baud, int dataBits, char parity, int stopBits, bool softFlow,
                        bool hardFlow) = 0;
    // CR, LF, CR LF and LF CR all end a received line.
    virtual void SetConvertLineEnd(bool on) = 0;
    virtual void SendString(const QString &text) = 0;
    // Bytes as they stand, for a text that is UTF-8 already (a fixed question with its line end).
    virtual void SendBytes(QByteArrayView bytes) { SendString(QString::fromUtf8(bytes)); }
    // One line without its line end; empty with LastError 9997 when none arrives in time.
    virtual QString RecvString(int timeoutMs) = 0;
    // The same into a text the caller keeps from line to line, which then costs no allocation
    // once it has room for the line (the poll's reply, several times a second).
    virtual void RecvLine(QString &line, int timeoutMs) { line = RecvString(timeoutMs); }
    // Whatever arrives within the time.
    virtual QString RecvPacket(int timeoutMs) = 0;
    // Whether input becomes readable within the time.
    virtual bool CanRead(int timeoutMs) = 0;
    // Bytes waiting (those already buffered first).
    virtual int WaitingDataEx() = 0;
    // Drop pending input.
    virtual void Purge() = 0;
    virtual int LastError() const = 0;
    virtual QString LastErrorDesc() const = 0;
};

using SerialLinkFactory = std::function<std::unique_ptr<SerialLink>()>;
