#pragma once
// A count that one thread sleeps on until another changes it. Looking at it costs no system
// call, and a sleep costs one: a futex on the count itself, not a mutex and a condition
// variable, whose timed wait takes a second call to hand the mutex back.
#include <atomic>
#include <cstdint>

class TWakeCounter
{
public:
    // Counts one more and wakes every thread that sleeps on the count.
    void Wake();
    std::uint32_t Count() const { return m_count.load(); }
    // Returns once the count differs from `seen`, or after ms (no time-out when ms is negative).
    void WaitForChange(std::uint32_t seen, std::int64_t ms) const;

private:
    std::atomic<std::uint32_t> m_count{0};
};
