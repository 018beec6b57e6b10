#pragma once
// What waits for the supply: every command the operator gives (setpoint lines, typed commands,
// macros, multimeter lists, single measurements, ...) in the order given, until the
// communication thread takes it. The communication window submits; the thread takes one command
// per pass of its loop and, when none waits, measures (or idles while measuring is paused)
// without taking a lock.
#include "app/commonvars.h"

#include <QMutex>
#include <QString>
#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

struct TLinkCommand {
    TThreadCmd code = tcNone;
    QString text;
};

class TCommandQueue
{
public:
    // Multimeter lists take seconds each (their lines get no reply): an operator clicking faster
    // than that is refused past this many, and told so, rather than piling up work for minutes.
    static constexpr int MaxWaitingLists = 16;
    // All commands that wait, lists included. A setpoint line is never refused: it takes the place
    // of the one that waits, so at most one waits beyond this bound.
    static constexpr int MaxWaiting = 32;

    enum class Submitted {
        Queued,   // behind everything that waits
        Replaced, // took the place of a waiting command of its kind (the latest setpoint wins)
        Merged,   // the same command waits already, last in the queue: nothing to add
        Refused,  // the bound is reached
    };

    // Main thread.
    Submitted Submit(TThreadCmd code, const QString &text = {});
    // Drops what waits: a connection's loop starts and ends with an empty queue.
    void Clear();
    // Whether a multimeter list still stands between the operator's pick and the readings: it
    // waits, runs, or has run with no reading published since (the shown reading is older).
    bool ListAheadOfReadings() const;

    // Communication thread: the next command, false (no lock, nothing allocated) when none waits.
    bool Take(TThreadCmd &code, QString &text);
    // The list taken last has been sent.
    void ListDone();

    // Either thread: how many commands wait.
    int Waiting() const { return m_count.load(std::memory_order_acquire); }
    // What waits, oldest first (a copy, for the tests' view).
    std::vector<TLinkCommand> Snapshot() const;

private:
    enum class Merge { Never, ReplaceWaiting, SameAtTail, NotQueued };
    static Merge MergeOf(TThreadCmd code);

    mutable QMutex m_lock;
    std::deque<TLinkCommand> m_waiting; // under m_lock
    int m_waitingLists = 0;             // under m_lock
    std::atomic<int> m_count{0};
    // Lists submitted and not yet sent whole, and the reading count when the last one was (-1:
    // none since the queue was cleared).
    std::atomic<int> m_listsOpen{0};
    std::atomic<std::int64_t> m_listDoneAtReading{-1};
};

// The one queue between the communication window and its thread.
extern TCommandQueue LinkCommands;
