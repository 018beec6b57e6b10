#include "platform/mainthread.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>

namespace {

// The address the sanitizer's marks name; its value is never used.
char QueueMark;

} // namespace
#endif

namespace {

std::atomic<std::uint64_t> HandOvers{0};

} // namespace

std::uint64_t MainThreadHandOvers()
{
    return HandOvers.load(std::memory_order_relaxed);
}

void MarkQueuedForMainThread()
{
    HandOvers.fetch_add(1, std::memory_order_relaxed);
#if defined(__SANITIZE_THREAD__)
    __tsan_release(&QueueMark);
#endif
}

void MarkTakenByMainThread()
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(&QueueMark);
#endif
}

namespace {

// Work for the main thread, carried by Qt's event queue. It is built whole before the hand-over is
// marked, so that nothing of it is written after the mark.
class TMainThreadWork : public QEvent
{
public:
    explicit TMainThreadWork(std::function<void()> fn) : QEvent(Type()), m_fn(std::move(fn)) {}
    static QEvent::Type Type()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    void Run() const { m_fn(); }

private:
    std::function<void()> m_fn;
};

class TMainThreadRunner : public QObject
{
protected:
    bool event(QEvent *e) override
    {
        if (e->type() != TMainThreadWork::Type())
            return QObject::event(e);
        MarkTakenByMainThread();
        static_cast<TMainThreadWork *>(e)->Run();
        return true;
    }
};

// Lives as long as the program, on the main thread, whichever thread asks for it first.
QObject *Runner(QCoreApplication *app)
{
    static QObject *const runner = [app] {
        auto *r = new TMainThreadRunner;
        r->moveToThread(app->thread());
        return r;
    }();
    return runner;
}

} // namespace

namespace {

// The work this thread's batch holds; none without a batch.
thread_local std::vector<std::function<void()>> *HeldWork = nullptr;

void PostNow(std::function<void()> fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    auto *work = new TMainThreadWork(std::move(fn));
    MarkQueuedForMainThread();
    QCoreApplication::postEvent(Runner(app), work);
}

void HandOverHeldWork()
{
    if (!HeldWork || HeldWork->empty())
        return;
    PostNow([work = std::move(*HeldWork)] {
        for (const auto &fn : work)
            fn();
    });
    HeldWork->clear();
}

} // namespace

TMainThreadBatch::TMainThreadBatch() : m_joined(HeldWork != nullptr)
{
    if (m_joined)
        return;
    // A reading posts a few messages: room for them at once, not grown one by one.
    m_work.reserve(4);
    HeldWork = &m_work;
}

TMainThreadBatch::~TMainThreadBatch()
{
    if (m_joined)
        return;
    HandOverHeldWork();
    HeldWork = nullptr;
}

bool InMainThreadBatch()
{
    return HeldWork != nullptr;
}

void PostToMainThread(std::function<void()> fn)
{
    if (HeldWork)
        HeldWork->push_back(std::move(fn));
    else
        PostNow(std::move(fn));
}

bool OnMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool CallOnMainThread(const std::function<void()> &fn)
{
    if (!QCoreApplication::instance() || QCoreApplication::closingDown())
        return false;
    if (OnMainThread()) {
        fn();
        return true;
    }
    HandOverHeldWork();
    const auto gate = std::make_shared<TOneTimeGate>();
    // Set by the main thread before it opens the gate, read here after the gate opened.
    const auto ran = std::make_shared<std::atomic<bool>>(false);
    {
        const auto opener = std::make_shared<TGateOpener>(gate);
        // Straight to the queue, also inside a batch: held there, it would wait for ever.
        PostNow([&fn, opener, ran] {
            fn();
            *ran = true;
            opener->Open();
        });
    }
    gate->Wait();
    return *ran;
}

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
