// The count the communication thread sleeps on between polls: a wake ends the sleep whenever it
// comes, and without one the sleep lasts its time-out.
#include "platform/clock.h"
#include "platform/wakecounter.h"

#include <gtest/gtest.h>
#include <thread>

TEST(WakeCounter, SleepsItsTimeOutWhenNothingWakesIt)
{
    TWakeCounter counter;
    const std::int64_t start = MonotonicMs();
    counter.WaitForChange(counter.Count(), 30);
    EXPECT_GE(MonotonicMs() - start, 30);
}

TEST(WakeCounter, AWakeEndsTheSleepWhenItComes)
{
    TWakeCounter counter;
    const std::uint32_t seen = counter.Count();
    // Before the sleep: the sleep does not begin.
    counter.Wake();
    counter.WaitForChange(seen, -1);
    // During it, from another thread: the sleep ends (no time-out, so only the wake ends it).
    const std::uint32_t later = counter.Count();
    std::thread waker([&counter] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        counter.Wake();
    });
    counter.WaitForChange(later, -1);
    waker.join();
    EXPECT_EQ(counter.Count(), later + 1);
}
