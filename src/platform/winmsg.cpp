#include "platform/winmsg.h"

#include "platform/mainthread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace {

// Handles are never reused, so a stale handle cannot reach a newer window.
std::mutex registryMutex;
std::unordered_map<WndHandle, MessageSink *> registry;
WndHandle nextHandle = 0x100;
// Counts the registry's changes. A thread that found a handle registered knows it still is while
// the count stands: a reading's messages, several times a second to the same window, then need
// neither the lock nor the look-up.
std::atomic<std::uint64_t> registryChanges{0};
thread_local WndHandle knownHandle = 0;
thread_local std::uint64_t knownAtChange = 0;

bool IsRegisteredKnown(WndHandle h)
{
    const std::uint64_t changes = registryChanges.load(std::memory_order_acquire);
    if (h == knownHandle && changes == knownAtChange)
        return true;
    std::lock_guard<std::mutex> lock(registryMutex);
    if (registry.find(h) == registry.end())
        return false;
    knownHandle = h;
    knownAtChange = changes;
    return true;
}

// Hands a message to its window on the window's thread, if the window is still there.
void Deliver(WndHandle h, const WinMsg &m)
{
    MessageSink *target = nullptr;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        auto it = registry.find(h);
        if (it != registry.end())
            target = it->second;
    }
    if (target) {
        WinMsgEvent ev(m);
        QCoreApplication::sendEvent(target, &ev);
    }
}

// A held message: handle, message and its two parameters.
void DeliverHeld(const std::intptr_t *a)
{
    Deliver(a[0], WinMsg{unsigned(a[1]), a[2], a[3]});
}

} // namespace

QEvent::Type WinMsgEvent::type()
{
    static const QEvent::Type t = static_cast<QEvent::Type>(QEvent::registerEventType());
    return t;
}

MessageSink::MessageSink(QObject *window, Handler handler)
    : QObject(window), m_handler(std::move(handler))
{
    std::lock_guard<std::mutex> lock(registryMutex);
    m_handle = nextHandle++;
    registry[m_handle] = this;
    registryChanges.fetch_add(1, std::memory_order_release);
}

MessageSink::~MessageSink()
{
    std::lock_guard<std::mutex> lock(registryMutex);
    registry.erase(m_handle);
    registryChanges.fetch_add(1, std::memory_order_release);
}

bool MessageSink::event(QEvent *e)
{
    if (e->type() == WinMsgEvent::type()) {
        MarkTakenByMainThread();
        if (m_handler)
            m_handler(static_cast<WinMsgEvent *>(e)->message);
        return true;
    }
    return QObject::event(e);
}

bool PostMessage(WndHandle h, unsigned msg, WParam wParam, LParam lParam)
{
    if (h == 0)
        return false;
    if (InMainThreadBatch()) {
        if (!IsRegisteredKnown(h))
            return false;
        // Goes with the rest of the batch, to the window it finds then.
        PostPlainToMainThread({&DeliverHeld, {h, std::intptr_t(msg), wParam, lParam}});
        return true;
    }
    std::lock_guard<std::mutex> lock(registryMutex);
    auto it = registry.find(h);
    if (it == registry.end())
        return false;
    // Posted while the registry is locked: the sink cannot be destroyed in between.
    auto *ev = new WinMsgEvent({msg, wParam, lParam});
    MarkQueuedForMainThread();
    QCoreApplication::postEvent(it->second, ev);
    return true;
}

bool SendMessage(WndHandle h, unsigned msg, WParam wParam, LParam lParam)
{
    if (h == 0)
        return false;
    MessageSink *sink = nullptr;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        auto it = registry.find(h);
        if (it == registry.end())
            return false;
        sink = it->second;
    }
    if (sink->thread() == QThread::currentThread()) {
        WinMsgEvent ev({msg, wParam, lParam});
        QCoreApplication::sendEvent(sink, &ev);
        return true;
    }
    // From another thread: the window's thread runs the handler while this one waits. The sink is
    // looked up again there, since the window may have gone in the meantime.
    CallOnMainThread([h, m = WinMsg{msg, wParam, lParam}] { Deliver(h, m); });
    return true;
}

bool IsWindowHandle(WndHandle h)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    return h != 0 && registry.count(h) != 0;
}
