#pragma once
// The bounded queue between the link thread, which hands each reading over, and the main thread,
// which takes them into the measurement buffer where it runs anyway (the per-reading notification,
// the main window's timer, the ends of a connection and of the program). Its slots are allocated
// once; putting a reading in takes neither a lock that can sleep nor a system call, and wakes
// nobody. A reading that finds the queue full is counted, never lost unseen.
#include "link/readingsink.h"

#include <array>
#include <atomic>
#include <cstdint>

class TReadingQueue
{
public:
    // About five minutes of readings at the fastest poll: a main thread held up that long still
    // loses nothing.
    static constexpr std::size_t Capacity = 4096;

    // Link thread (a second link thread that still ends its last pass beside a new one may put
    // at the same time). False when the queue is full: the reading is counted as lost.
    bool Put(const TLinkReading &r) noexcept;
    // Main thread: the oldest reading, false when none waits.
    bool Take(TLinkReading &r) noexcept;
    // Main thread: the readings lost since the last call.
    std::uint64_t TakeLost() noexcept;
    // Main thread, while no link thread puts: empties the queue and forgets the lost count.
    void Clear() noexcept;

private:
    std::array<TLinkReading, Capacity> m_slots{};
    std::atomic<std::uint64_t> m_head{0}; // next to take; the main thread's
    std::atomic<std::uint64_t> m_tail{0}; // next to put; under m_putting
    std::atomic<std::uint64_t> m_lost{0};
    std::atomic_flag m_putting = ATOMIC_FLAG_INIT;
};

// The queue the recording takes the link's readings from; start-up makes it the link's sink.
TReadingQueue &LinkReadings();
void ConnectLinkToRecording();
