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

// A time limit for waiting on this build: the sanitizers make every step several times slower,
// a busy machine again. Like every limit here it only bounds a failure.
constexpr int SlowBuildMs(int ms)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return ms * 4;
#else
    return ms;
#endif
}
