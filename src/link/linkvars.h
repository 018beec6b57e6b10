#pragma once
// State of the link shared by the communication window and the communication thread.
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/seriallink.h"

// The port speed of a supply whose speed is not given, in bit/s.
inline constexpr int DefaultPortSpeed = 115200;
// Port speed for the next connection (DefaultPortSpeed when the speed field holds no number).
extern std::atomic<int> CommBaud;
// Log text waiting for the traffic log; main thread only.
extern QString PendingLog;
// Time-out of one line read: RecvTimeoutStartMs at start and again at every Connect.
inline constexpr int RecvTimeoutStartMs = 1000;
extern std::atomic<int> RecvTimeoutMs;

// Creates the serial port of a new connection; tests replace it with an in-memory fake.
extern SerialLinkFactory SerialFactory;

// The communication thread's millisecond clock (GetTickMs) and its sleep; tests set their own
// before a thread starts, so that the poll timing is decided on a clock they move.
using LinkClockFn = std::int64_t (*)();
extern LinkClockFn LinkClock;
extern std::function<void(int ms)> LinkSleep; // empty: sleep for real

// Between polls the thread waits for the next thing that is due instead of waking every 10 ms.
// Whatever a pass of its loop reacts to wakes it at once: a command put in the queue, a
// request of the main thread, the request to end. Each waker changes its state first and then
// calls WakeLink.
void WakeLink();
// The number of wake-ups so far; the thread takes it at the start of a pass, before it looks at
// anything that a waker changes.
std::uint32_t LinkWakeCount();
// Returns once WakeLink has been called since `seen` was taken, or after ms (no time-out when
// ms is negative).
void WaitForLinkWake(std::uint32_t seen, std::int64_t ms);
// The thread's wait until its clock reads untilMs (it read nowMs at the start of the pass).
// Empty: WaitForLinkWake for the difference. Tests on a clock that only they move set their own.
using LinkWaitFn =
    std::function<void(std::uint32_t seen, std::int64_t nowMs, std::int64_t untilMs)>;
extern LinkWaitFn LinkWait;

// Requests of the main thread that change the thread's own counters. The thread applies them in
// its own update step, so neither side's change is lost.
void RequestTotalsReset();            // energy and charge to 0
void RequestProgramSeconds(int secs); // program second counter to secs
bool TakeTotalsReset();               // thread side: true once per request
bool TakeProgramSeconds(int &secs);   // thread side: true once per request
