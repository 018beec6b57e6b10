#pragma once
// Work that another thread hands to the main thread.
//
// Qt's event queue carries such work under locks that the thread sanitizer cannot see, so every
// hand-over is also marked for it: what a thread did before it queued the work happened before
// the main thread runs it. Waiting for the main thread uses the standard library's mutex and
// condition variable, which the sanitizer follows.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

// Whether the calling thread is the application's main thread (false when there is no
// application).
bool OnMainThread();

// Queues fn to run on the main thread and returns at once. Dropped when there is no application.
void PostToMainThread(std::function<void()> fn);

// Work of a fixed shape: a plain function and the four words it is given. Held in a batch it
// costs no allocation of its own, where a std::function whose capture is larger than a pointer or
// two does: a reading's messages go this way.
struct TPlainWork {
    void (*run)(const std::intptr_t *args) = nullptr;
    std::intptr_t args[4] = {};
};
// Queues plain work for the main thread, as PostToMainThread does.
void PostPlainToMainThread(const TPlainWork &work);

// Runs fn on the main thread and waits for it; on the main thread itself it runs at once. False
// when it did not run: there is no application, or it is closing down.
bool CallOnMainThread(const std::function<void()> &fn);

// While one lives on a thread, the work that thread queues for the main thread (PostToMainThread,
// and PostMessage) is held and handed over in one piece when it ends: the main thread wakes once
// for all of it. A call that waits for the main thread (CallOnMainThread, so SendMessage too)
// hands the held work over first, so that nothing overtakes it. Held work waits for the end of
// the batch, so a batch spans no wait and no sleep. A batch made inside another joins it. The
// held work travels as one event, made when the first work is held: a batch costs one allocation
// and one wake of the main thread however much it holds.
class TMainThreadBatch
{
public:
    TMainThreadBatch();
    ~TMainThreadBatch();
    TMainThreadBatch(const TMainThreadBatch &) = delete;
    TMainThreadBatch &operator=(const TMainThreadBatch &) = delete;

private:
    bool m_joined;
};

// Whether this thread holds its work for the main thread in a batch now.
bool InMainThreadBatch();

// The two marks around a hand-over through Qt's event queue, for queues other than the above
// (window messages): the sender marks before it queues, the main thread before it handles.
void MarkQueuedForMainThread();
void MarkTakenByMainThread();

// Hand-overs queued for the main thread so far (each wakes it once): batches, blocking calls,
// messages posted outside a batch.
std::uint64_t MainThreadHandOvers();

// Opens once and stays open; Wait() returns once it is open.
class TOneTimeGate
{
public:
    void Open();
    void Wait();

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
};

// Opens its gate when asked, and at the latest when it is destroyed: work that the main thread
// drops unrun (the program is ending) still lets the waiting thread go.
class TGateOpener
{
public:
    explicit TGateOpener(std::shared_ptr<TOneTimeGate> gate) : m_gate(std::move(gate)) {}
    ~TGateOpener() { Open(); }
    TGateOpener(const TGateOpener &) = delete;
    TGateOpener &operator=(const TGateOpener &) = delete;
    void Open() { m_gate->Open(); }

private:
    std::shared_ptr<TOneTimeGate> m_gate;
};
