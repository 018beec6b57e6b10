#include "platform/wakecounter.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

static_assert(std::atomic<std::uint32_t>::is_always_lock_free
                  && sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t),
              "the count is the futex word itself");

constexpr long NsPerSecond = 1000000000;

long Futex(const std::atomic<std::uint32_t> &word, int op, std::uint32_t value,
           const timespec *deadline)
{
    return syscall(SYS_futex, reinterpret_cast<const std::uint32_t *>(&word), op, value, deadline,
                   nullptr, FUTEX_BITSET_MATCH_ANY);
}

timespec MonotonicAfter(std::int64_t ms)
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    t.tv_sec += time_t(ms / 1000);
    t.tv_nsec += long(ms % 1000) * 1000000;
    if (t.tv_nsec >= NsPerSecond) {
        t.tv_nsec -= NsPerSecond;
        ++t.tv_sec;
    }
    return t;
}

} // namespace

void TWakeCounter::Wake()
{
    m_count.fetch_add(1);
    Futex(m_count, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr);
}

void TWakeCounter::WaitForChange(std::uint32_t seen, std::int64_t ms) const
{
    const timespec deadline = ms < 0 ? timespec{} : MonotonicAfter(ms);
    // The kernel sleeps only while the count still reads `seen`, so a wake between the look and
    // the sleep is not lost. Woken for nothing (a signal), it sleeps again until the same deadline.
    while (m_count.load() == seen) {
        if (Futex(m_count, FUTEX_WAIT_BITSET_PRIVATE, seen, ms < 0 ? nullptr : &deadline) == 0)
            continue;
        if (errno == ETIMEDOUT)
            return;
    }
}
