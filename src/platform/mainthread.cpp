#include "platform/mainthread.h"

#include <QCoreApplication>
#include <QThread>
#include <array>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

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

// Work for the main thread, carried by Qt's event queue: one piece, or all that a batch held, in
// the order given. It is filled whole before the hand-over is marked, so that nothing of it is
// written after the mark. The first pieces stand in the event itself: a reading's few messages
// need no allocation besides the event's.
class TMainThreadWork : public QEvent
{
public:
    TMainThreadWork() : QEvent(Type()) {}
    // A reading's event is made on the link thread and deleted on the main thread (by Qt, once
    // handled) several times a second: a few kept for the next ones spare an allocation each.
    static void *operator new(size_t size);
    static void operator delete(void *p, size_t size);
    static QEvent::Type Type()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    void Add(const TPlainWork &work) { Next().plain = work; }
    void Add(std::function<void()> fn) { Next().fn = std::move(fn); }
    void Run() const
    {
        for (int i = 0; i < m_count; ++i) {
            const TPiece &p =
                i < InlinePieces ? m_inline[size_t(i)] : m_more[size_t(i - InlinePieces)];
            if (p.plain.run)
                p.plain.run(p.plain.args);
            else if (p.fn)
                p.fn();
        }
    }

private:
    struct TPiece {
        TPlainWork plain;
        std::function<void()> fn;
    };
    static constexpr int InlinePieces = 6;
    TPiece &Next()
    {
        TPiece &p = m_count < InlinePieces ? m_inline[size_t(m_count)] : m_more.emplace_back();
        ++m_count;
        return p;
    }
    std::array<TPiece, InlinePieces> m_inline;
    std::vector<TPiece> m_more;
    int m_count = 0;
};

struct TSpareEvents {
    std::mutex lock;
    std::array<void *, 4> spare{};
    int count = 0;
};

TSpareEvents &SpareEvents()
{
    static TSpareEvents spares;
    return spares;
}

void *TMainThreadWork::operator new(size_t size)
{
    if (size == sizeof(TMainThreadWork)) {
        TSpareEvents &s = SpareEvents();
        std::lock_guard<std::mutex> hold(s.lock);
        if (s.count > 0)
            return s.spare[size_t(--s.count)];
    }
    return ::operator new(size);
}

void TMainThreadWork::operator delete(void *p, size_t size)
{
    if (size == sizeof(TMainThreadWork)) {
        TSpareEvents &s = SpareEvents();
        std::lock_guard<std::mutex> hold(s.lock);
        if (s.count < int(s.spare.size())) {
            s.spare[size_t(s.count++)] = p;
            return;
        }
    }
    ::operator delete(p);
}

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

// Whether this thread holds its work in a batch now, and the work held so far (none yet: the
// event is made with the first piece).
thread_local bool Batching = false;
thread_local TMainThreadWork *HeldWork = nullptr;

void Queue(TMainThreadWork *work)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        delete work;
        return;
    }
    MarkQueuedForMainThread();
    QCoreApplication::postEvent(Runner(app), work);
}

template <typename Work>
void PostNow(Work &&work)
{
    if (!QCoreApplication::instance())
        return;
    auto *event = new TMainThreadWork;
    event->Add(std::forward<Work>(work));
    Queue(event);
}

template <typename Work>
void PostOrHold(Work &&work)
{
    if (!Batching) {
        PostNow(std::forward<Work>(work));
        return;
    }
    if (!HeldWork)
        HeldWork = new TMainThreadWork;
    HeldWork->Add(std::forward<Work>(work));
}

void HandOverHeldWork()
{
    if (!HeldWork)
        return;
    TMainThreadWork *work = HeldWork;
    HeldWork = nullptr;
    Queue(work);
}

} // namespace

TMainThreadBatch::TMainThreadBatch() : m_joined(Batching)
{
    Batching = true;
}

TMainThreadBatch::~TMainThreadBatch()
{
    if (m_joined)
        return;
    HandOverHeldWork();
    Batching = false;
}

bool InMainThreadBatch()
{
    return Batching;
}

void PostToMainThread(std::function<void()> fn)
{
    PostOrHold(std::move(fn));
}

void PostPlainToMainThread(const TPlainWork &work)
{
    PostOrHold(work);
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
        PostNow(std::function<void()>([&fn, opener, ran] {
            fn();
            *ran = true;
            opener->Open();
        }));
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
