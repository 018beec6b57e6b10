#pragma once
#include <cstdint>

// Milliseconds on one process-wide monotonic scale with an arbitrary origin. Any thread.
std::int64_t MonotonicMs();
