#include "link/graphhist.h"

#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <array>

namespace {

QMutex Lock;
// The ring. The record i places behind the newest stands at Newest + i (wrapping at the end), so
// records newest first lie in ascending order: a copy is at most two block copies.
std::array<TGraphSample, GraphBufSize> Ring{};
int Newest = 0;
std::int64_t Counted = 0; // samples since the last clear

int HeldNow()
{
    return int(std::min<std::int64_t>(Counted, GraphBufSize));
}

int Slot(int i)
{
    const int at = Newest + i;
    return at < GraphBufSize ? at : at - GraphBufSize;
}

} // namespace

void PushGraphSample(const TGraphSample &s)
{
    QMutexLocker lock(&Lock);
    Newest = Newest == 0 ? GraphBufSize - 1 : Newest - 1;
    Ring[size_t(Newest)] = s;
    ++Counted;
}

// The count alone says which records hold a sample, so the old records need not be wiped.
void ClearGraphHistory()
{
    QMutexLocker lock(&Lock);
    Newest = 0;
    Counted = 0;
}

std::int64_t TGraphHistoryView::Count() const
{
    return Counted;
}

int TGraphHistoryView::Held() const
{
    return HeldNow();
}

const TGraphSample &TGraphHistoryView::At(int i) const
{
    return Ring[size_t(Slot(i))];
}

int TGraphHistoryView::Copy(int first, int n, TGraphSample *dst) const
{
    const int held = HeldNow();
    first = std::clamp(first, 0, held);
    n = std::clamp(n, 0, held - first);
    if (n == 0)
        return 0;
    const int from = Slot(first);
    const int before = std::min(n, GraphBufSize - from); // up to the ring's end
    std::copy_n(Ring.begin() + from, before, dst);
    std::copy_n(Ring.begin(), n - before, dst + before);
    return n;
}

void ReadGraphHistory(const std::function<void(const TGraphHistoryView &)> &read)
{
    QMutexLocker lock(&Lock);
    read(TGraphHistoryView());
}

int CopyGraphHistory(TGraphSample *dst, int n, std::int64_t *count)
{
    int copied = 0;
    ReadGraphHistory([&](const TGraphHistoryView &h) {
        copied = h.Copy(0, n, dst);
        if (count)
            *count = h.Count();
    });
    return copied;
}

std::int64_t GraphHistoryCount()
{
    QMutexLocker lock(&Lock);
    return Counted;
}
