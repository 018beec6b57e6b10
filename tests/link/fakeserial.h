#pragma once
// An in-memory serial port for the communication thread's tests. The test keeps the FakeWire;
// the thread gets a FakeSerial on it through SerialFactory. Every line the thread sends is
// recorded and answered by the test's responder; the replies queue up as received lines.
#include "platform/seriallink.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

class FakeWire
{
    // A copy of its own for the test thread: a copy that shared its storage with the list the
    // link thread appends to would be detached later without the lock, racing that append.
    template <class List>
    static List Unshared(const List &list)
    {
        List copy = list;
        copy.detach();
        return copy;
    }

public:
    using Responder = std::function<QStringList(const QString &line)>;

    void setResponder(Responder r)
    {
        std::lock_guard<std::mutex> lock(m);
        responder = std::move(r);
    }
    // Lines that arrive as if the supply had sent them.
    void push(const QStringList &lines)
    {
        {
            std::lock_guard<std::mutex> lock(m);
            for (const QString &l : lines) {
                int delay = 0;
                for (const auto &[start, ms] : delays) {
                    if (l.startsWith(start))
                        delay = ms;
                }
                input.push_back({l, delay});
            }
        }
        cv.notify_all();
    }
    // Reply lines that begin with `start` come ms after the line before them (a slow meter or
    // link), on the reader's time: a read that waits at least that long gets the line, a shorter
    // one gets nothing but uses up its time, and a look at what is waiting does not see it. The
    // supply answers in order, so a line sent to it lets every late line arrive first. 0: none.
    void delayReplies(const QString &start, int ms)
    {
        std::lock_guard<std::mutex> lock(m);
        delays.emplace_back(start, ms);
    }
    // The time-out of every line read, in order.
    QList<int> recvTimeouts()
    {
        std::lock_guard<std::mutex> lock(m);
        return Unshared(recvWaits);
    }
    QStringList sentLines()
    {
        std::lock_guard<std::mutex> lock(m);
        return Unshared(sent);
    }
    // What happened on the line, in order: "send <line>", and whatever a test notes ("sleep 10").
    void note(const QString &event)
    {
        std::lock_guard<std::mutex> lock(m);
        events << event;
    }
    QStringList eventList()
    {
        std::lock_guard<std::mutex> lock(m);
        return Unshared(events);
    }
    int countSent(const QString &line)
    {
        std::lock_guard<std::mutex> lock(m);
        return int(sent.count(line));
    }

    struct Line {
        QString text;
        int delayMs = 0; // still to come after this many milliseconds of reading
    };

    std::mutex m;
    std::condition_variable cv;
    std::deque<Line> input;
    std::vector<std::pair<QString, int>> delays;
    QList<int> recvWaits;
    QStringList sent;
    QStringList events;
    Responder responder;
    QString openedName;
    int baud = 0;
    bool lineEndsConverted = false;
    bool closed = false;
    // Faults: the port cannot be opened; every operation fails at once (cable pulled); the
    // identification wait throws.
    int connectError = 0;
    QString connectErrorDesc;
    bool unplugged = false;
    bool throwOnCanRead = false;
};

class FakeSerial : public SerialLink
{
public:
    explicit FakeSerial(std::shared_ptr<FakeWire> wire) : w(std::move(wire)) {}
    ~FakeSerial() override
    {
        std::lock_guard<std::mutex> lock(w->m);
        w->closed = true;
    }

    void SetLinuxLock(bool) override {}
    void Connect(const QString &port) override
    {
        std::lock_guard<std::mutex> lock(w->m);
        w->openedName = port;
        setErr(w->connectError, w->connectErrorDesc);
    }
    void Config(int baud, int, char, int, bool, bool) override
    {
        std::lock_guard<std::mutex> lock(w->m);
        w->baud = baud;
    }
    void SetConvertLineEnd(bool on) override
    {
        std::lock_guard<std::mutex> lock(w->m);
        w->lineEndsConverted = on;
    }
    void SendString(const QString &text) override
    {
        FakeWire::Responder r;
        QString line = text;
        if (line.endsWith(QLatin1Char('\n')))
            line.chop(1);
        {
            std::lock_guard<std::mutex> lock(w->m);
            if (w->unplugged) {
                setErr(5, QStringLiteral("Input/output error"));
                return;
            }
            w->sent << line;
            w->events << QStringLiteral("send ") + line;
            for (FakeWire::Line &l : w->input)
                l.delayMs = 0;
            r = w->responder;
            setErr(0, {});
        }
        if (r)
            w->push(r(line));
    }
    QString RecvString(int timeoutMs) override
    {
        std::unique_lock<std::mutex> lock(w->m);
        if (w->unplugged) {
            setErr(5, QStringLiteral("Input/output error"));
            return {};
        }
        w->recvWaits << timeoutMs;
        w->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [this] { return !w->input.empty() || w->unplugged; });
        if (!w->input.empty() && w->input.front().delayMs > timeoutMs) {
            w->input.front().delayMs -= timeoutMs;
        } else if (!w->input.empty()) {
            const QString line = w->input.front().text;
            w->input.pop_front();
            setErr(0, {});
            return line;
        }
        setErr(9997, QStringLiteral("Timeout during operation"));
        return {};
    }
    QString RecvPacket(int timeoutMs) override
    {
        std::unique_lock<std::mutex> lock(w->m);
        w->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [this] { return !w->input.empty(); });
        QString all;
        while (!w->input.empty() && w->input.front().delayMs == 0) {
            all += w->input.front().text + QStringLiteral("\r\n");
            w->input.pop_front();
        }
        setErr(all.isEmpty() ? 9997 : 0,
               all.isEmpty() ? QStringLiteral("Timeout during operation") : QString());
        return all;
    }
    bool CanRead(int timeoutMs) override
    {
        std::unique_lock<std::mutex> lock(w->m);
        if (w->throwOnCanRead)
            throw std::runtime_error("port gone");
        return w->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
            return !w->input.empty() && w->input.front().delayMs == 0;
        });
    }
    int WaitingDataEx() override
    {
        std::lock_guard<std::mutex> lock(w->m);
        int bytes = 0;
        for (const FakeWire::Line &l : w->input) {
            if (l.delayMs > 0)
                break;
            bytes += int(l.text.toUtf8().size()) + 2;
        }
        return bytes;
    }
    void Purge() override
    {
        std::lock_guard<std::mutex> lock(w->m);
        w->input.clear();
    }
    int LastError() const override { return err; }
    QString LastErrorDesc() const override { return desc; }

private:
    void setErr(int e, const QString &d)
    {
        err = e;
        desc = d;
    }
    std::shared_ptr<FakeWire> w;
    int err = 0;
    QString desc;
};
