#pragma once
// Lets the main thread's events run (posted messages, blocking calls from the link thread, timers,
// deferred deletions) until a condition holds or the time is up. The time only bounds a failure:
// it is generous, so that a busy machine (ctest runs many tests side by side) never ends a wait
// that would have succeeded.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

inline bool PumpUntil(const std::function<bool()> &pred, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// The bound for a wait on another program or thread, given as it would be on a quiet machine:
// several times that on a busy one (ctest runs many tests, maybe beside a second suite, and every
// step takes its turn), and again for a sanitizer build. Like every bound here it only limits a
// failure.
constexpr int BusyBoundMs(int ms)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return ms * 12;
#else
    return ms * 3;
#endif
}
