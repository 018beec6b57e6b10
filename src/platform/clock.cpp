/*
 * Reads the steady clock as whole milliseconds, unaffected by changes to the wall clock.
 */
#include "platform/clock.h"

#include <chrono>

std::int64_t MonotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
