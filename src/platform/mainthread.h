#pragma once
// Work that another thread hands to the main thread and waits for. The waiting is done with the
// standard library's mutex and condition variable, so that the thread sanitizer sees that what
// the main thread did happened before the waiting thread goes on (a wait inside Qt it cannot
// follow).
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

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

// Opens its gate when asked, and at the latest when it is destroyed: a request that the main
// thread drops unrun (the program is ending) still lets the waiting thread go.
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

// Runs fn on the main thread and waits for it; on the main thread itself it runs at once. False
// when it did not run: there is no application, or it is closing down.
bool CallOnMainThread(const std::function<void()> &fn);
