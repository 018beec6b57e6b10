#include "link/linkvars.h"

std::atomic<int> CommBaud{115200};
int PendingCmd = -1;
QString PendingCmdText;
QString PendingLog;
std::atomic<int> RecvTimeoutMs{1000};

// Until the serial port arrives, a connection cannot be made.
SerialLinkFactory SerialFactory = [] { return std::unique_ptr<SerialLink>(); };

namespace {
std::atomic<bool> totalsResetPending{false};
std::atomic<std::int64_t> secondsPending{-1};
} // namespace

void RequestTotalsReset() { totalsResetPending = true; }

void RequestProgramSeconds(int secs) { secondsPending = secs; }

bool TakeTotalsReset() { return totalsResetPending.exchange(false); }

bool TakeProgramSeconds(int &secs)
{
    const std::int64_t v = secondsPending.exchange(-1);
    if (v < 0)
        return false;
    secs = int(v);
    return true;
}
