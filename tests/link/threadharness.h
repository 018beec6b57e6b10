#pragma once
// Stand-ins for the communication window and the main window while a communication thread runs
// in a test: they record what the thread sends them, and the communication stand-in does what
// the real window does with the log hand-over (AddPendingLog) and the disconnect request.
#include "app/commonvars.h"
#include "app/msgwu.h"
#include "link/clnttcpth.h"
#include "link/cmdqueue.h"
#include "link/linkvars.h"
#include "platform/winmsg.h"
#include "support/pump.h"
#include "support/sharedstate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

// Keeps the main thread's events running for ms.
inline void PumpFor(int ms)
{
    PumpUntil([] { return false; }, ms);
}

// A clock for the communication thread that moves only when the test moves it. The thread reads
// it once per pass of its loop, so its reads also tell how many passes have run. Between polls
// the thread waits on this clock: only the test's move (or another wake-up) ends that wait, so
// in real time it may last for ever.
struct TestClock {
    static inline std::atomic<std::int64_t> now{1000000};
    static inline std::atomic<std::int64_t> reads{0};
    static std::int64_t Read()
    {
        reads.fetch_add(1);
        return now.load();
    }
    static void Advance(std::int64_t ms)
    {
        now.fetch_add(ms);
        WakeLink();
    }
    // Waits until the thread has read the clock n more times: n - 1 passes have run whole.
    static bool WaitReads(int n)
    {
        const std::int64_t until = reads.load() + n;
        return PumpUntil([until] { return reads.load() >= until; });
    }

    // The thread's wait between polls (LinkWait): what it waits for, while it waits.
    static inline std::mutex waitMutex;
    static inline bool waiting = false;
    static inline std::int64_t waitSeenNow = 0; // the clock as the waiting pass read it
    static inline std::int64_t waitUntil = 0;
    static inline std::int64_t waits = 0; // waits begun
    static void Wait(std::uint32_t seen, std::int64_t nowMs, std::int64_t untilMs)
    {
        {
            std::lock_guard<std::mutex> lock(waitMutex);
            ++waits;
            waiting = true;
            waitSeenNow = nowMs;
            waitUntil = untilMs;
        }
        WaitForLinkWake(seen, -1); // no time-out: moving the clock wakes the thread
        std::lock_guard<std::mutex> lock(waitMutex);
        waiting = false;
    }
    static std::int64_t WaitsBegun()
    {
        std::lock_guard<std::mutex> lock(waitMutex);
        return waits;
    }
    // Waits until the thread waits after a pass that read the clock as it stands now (and, with
    // `after`, in a wait begun after WaitsBegun() returned it): that pass has ended whole and
    // nothing is due before the time it waits for. Returns that time as milliseconds after the
    // present clock (-1 when the thread did not come to wait).
    static std::int64_t WaitIdle(std::int64_t after = -1)
    {
        std::int64_t in = -1;
        const bool idle = PumpUntil([&] {
            std::lock_guard<std::mutex> lock(waitMutex);
            if (!waiting || waitSeenNow != now.load() || waits <= after)
                return false;
            in = waitUntil - waitSeenNow;
            return true;
        });
        return idle ? in : -1;
    }
};

struct WindowStandIn {
    QObject window;
    std::unique_ptr<MessageSink> sink;
    QList<WinMsg> msgs;
    QStringList log; // one entry per log hand-over
    std::function<void(const WinMsg &)> onMessage;

    WindowStandIn()
    {
        sink = std::make_unique<MessageSink>(&window, [this](const WinMsg &m) {
            msgs << m;
            if (onMessage)
                onMessage(m);
        });
    }
    WndHandle handle() const { return sink->handle(); }
    template <typename Code>
    int count(Code code) const
    {
        int n = 0;
        for (const WinMsg &m : msgs)
            n += m.code<Code>() == code ? 1 : 0;
        return n;
    }
    int countLog(const QString &part) const
    {
        int n = 0;
        for (const QString &l : log)
            n += l.contains(part) ? 1 : 0;
        return n;
    }
    int indexOfLog(const QString &part) const
    {
        for (int i = 0; i < log.size(); ++i) {
            if (log[i].contains(part))
                return i;
        }
        return -1;
    }
};

// Both windows, wired as the program wires them: the communication stand-in takes the log
// text and, on a disconnect request, asks the thread to terminate (nobody waits for it).
class LinkHarness
{
public:
    LinkHarness()
    {
        comm.onMessage = [this](const WinMsg &m) {
            if (m.msg != WM_COMM_REQUEST)
                return;
            if (m.code<CommRequest>() == CommRequest::AddPendingLog) {
                comm.log << PendingLog;
                PendingLog.clear();
                if (onLog)
                    onLog(comm.log.last());
            } else if (m.code<CommRequest>() == CommRequest::Disconnect) {
                // The thread posts the request right after handing over the log line that says
                // why, so this is the log as it stood when the request was made.
                if (logAtDisconnect.isEmpty())
                    logAtDisconnect = comm.log;
                if (thread && disconnectOnRequest)
                    thread->Terminate();
            }
        };
        hCommWnd = comm.handle();
        hMainWnd = main.handle();
    }
    ~LinkHarness()
    {
        Stop();
        hCommWnd = 0;
        hMainWnd = 0;
        LinkClock = &GetTickMs;
        LinkSleep = nullptr;
        LinkWait = nullptr;
    }
    // The next thread decides its timing on TestClock, and waits on it between polls.
    static void UseTestClock()
    {
        LinkClock = &TestClock::Read;
        LinkWait = &TestClock::Wait;
    }

    void Start(const QString &port, int baud)
    {
        auto *t = new TClntTcpTh();
        t->StatusText = port;
        CommBaud = baud;
        thread = t;
        t->start();
        t->setPriority(QThread::TimeCriticalPriority);
    }
    // Asks the thread to end and waits until it has freed itself.
    bool Stop(int timeoutMs = 20000)
    {
        if (thread)
            thread->Terminate();
        return PumpUntil([this] { return thread.isNull(); }, timeoutMs);
    }
    bool WaitLog(const QString &part, int timeoutMs = 20000, int times = 1)
    {
        return PumpUntil([&] { return comm.countLog(part) >= times; }, timeoutMs);
    }
    bool WaitMain(MainNotify code, int times = 1, int timeoutMs = 20000)
    {
        return PumpUntil([&] { return main.count(code) >= times; }, timeoutMs);
    }

    WindowStandIn comm;
    WindowStandIn main;
    QPointer<TClntTcpTh> thread;
    std::function<void(const QString &)> onLog;
    QStringList logAtDisconnect; // the log when the first disconnect request came
    // Off: the disconnect request is only recorded, and the thread goes on.
    bool disconnectOnRequest = true;
};
