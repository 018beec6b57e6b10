#include "platform/mainthread.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>

void TOneTimeGate::Open()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
    }
    m_opened.notify_all();
}

void TOneTimeGate::Wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_opened.wait(lock, [this] { return m_open; });
}

bool CallOnMainThread(const std::function<void()> &fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QCoreApplication::closingDown())
        return false;
    if (QThread::currentThread() == app->thread()) {
        fn();
        return true;
    }
    const auto gate = std::make_shared<TOneTimeGate>();
    // Written by the main thread before it opens the gate, read here after the gate opened.
    const auto ran = std::make_shared<std::atomic<bool>>(false);
    {
        const auto opener = std::make_shared<TGateOpener>(gate);
        QMetaObject::invokeMethod(
            app,
            [fn, opener, ran] {
                fn();
                *ran = true;
                opener->Open();
            },
            Qt::QueuedConnection);
    }
    gate->Wait();
    return *ran;
}
