#include "link/linkvars.h"

#include "app/commonvars.h"
#include "app/msgwu.h"
#include "platform/serialport.h"
#include "platform/wakecounter.h"

std::atomic<int> CommBaud{DefaultPortSpeed};
LinkClockFn LinkClock = &GetTickMs;
std::function<void(int ms)> LinkSleep;
LinkWaitFn LinkWait;
QString PendingLog;
std::atomic<int> RecvTimeoutMs{RecvTimeoutStartMs};

SerialLinkFactory SerialFactory = [] { return std::unique_ptr<SerialLink>(new TBlockSerial); };

namespace {
TWakeCounter linkWakes;

std::atomic<bool> totalsResetPending{false};
// Bit 32 marks a request; the low 32 bits carry the second (any value, negative ones too).
std::atomic<std::uint64_t> secondsPending{0};
constexpr std::uint64_t SecondsRequested = std::uint64_t(1) << 32;
} // namespace

void WakeLink()
{
    linkWakes.Wake();
}

std::uint32_t LinkWakeCount()
{
    return linkWakes.Count();
}

void WaitForLinkWake(std::uint32_t seen, std::int64_t ms)
{
    linkWakes.WaitForChange(seen, ms);
}

void RequestTotalsReset()
{
    totalsResetPending = true;
    WakeLink();
}

void RequestProgramSeconds(int secs)
{
    secondsPending = SecondsRequested | static_cast<std::uint32_t>(secs);
    WakeLink();
}

// Both are looked at in every pass of the thread: a plain read first, so that a pass with no
// request writes nothing shared.
bool TakeTotalsReset()
{
    return totalsResetPending.load(std::memory_order_relaxed) && totalsResetPending.exchange(false);
}

bool TakeProgramSeconds(int &secs)
{
    if (secondsPending.load(std::memory_order_relaxed) == 0)
        return false;
    const std::uint64_t v = secondsPending.exchange(0);
    if ((v & SecondsRequested) == 0)
        return false;
    secs = static_cast<int>(static_cast<std::uint32_t>(v));
    return true;
}
