// The link's readings on their way to the measurement buffer.
#include "record/readingqueue.h"

bool TReadingQueue::Put(const TLinkReading &r) noexcept
{
    // Taken by two putters only while an ended link thread finishes beside a new one.
    while (m_putting.test_and_set(std::memory_order_acquire)) {
    }
    const std::uint64_t tail = m_tail.load(std::memory_order_relaxed);
    const bool room = tail - m_head.load(std::memory_order_acquire) < Capacity;
    if (room) {
        m_slots[tail % Capacity] = r;
        m_tail.store(tail + 1, std::memory_order_release);
    } else {
        m_lost.fetch_add(1, std::memory_order_relaxed);
    }
    m_putting.clear(std::memory_order_release);
    return room;
}

bool TReadingQueue::Take(TLinkReading &r) noexcept
{
    const std::uint64_t head = m_head.load(std::memory_order_relaxed);
    if (head == m_tail.load(std::memory_order_acquire))
        return false;
    r = m_slots[head % Capacity];
    m_head.store(head + 1, std::memory_order_release);
    return true;
}

std::uint64_t TReadingQueue::TakeLost() noexcept
{
    if (m_lost.load(std::memory_order_relaxed) == 0)
        return 0;
    return m_lost.exchange(0, std::memory_order_relaxed);
}

void TReadingQueue::Clear() noexcept
{
    m_head.store(m_tail.load(std::memory_order_acquire), std::memory_order_release);
    m_lost.store(0, std::memory_order_relaxed);
}

TReadingQueue &LinkReadings()
{
    static TReadingQueue queue;
    return queue;
}

void ConnectLinkToRecording()
{
    LinkReadings(); // made before the first link thread can reach it
    SetReadingSink([](const TLinkReading &r) { LinkReadings().Put(r); });
}
