#include "link/graphhist.h"

#include <QMutexLocker>
#include <algorithm>
#include <cstring>
#include <type_traits>

static_assert(std::is_trivially_copyable_v<TGraphSample>, "GraphBuf is shifted as raw memory");

void PushGraphSample(const TGraphSample &s)
{
    QMutexLocker lock(&GraphLock);
    // One block move of 8192 records; the records are plain doubles.
    std::memmove(&GraphBuf[1], &GraphBuf[0], sizeof(TGraphSample) * (GraphBufSize - 1));
    GraphBuf[0] = s;
    ++GraphCount;
}

void ClearGraphHistory()
{
    QMutexLocker lock(&GraphLock);
    GraphBuf.fill(TGraphSample());
    GraphCount = 0;
}

int CopyGraphHistory(TGraphSample *dst, int n, std::int64_t *count)
{
    QMutexLocker lock(&GraphLock);
    const std::int64_t have = std::min<std::int64_t>(GraphCount, GraphBufSize);
    const int copied = int(std::clamp<std::int64_t>(have, 0, std::max(n, 0)));
    std::copy_n(GraphBuf.begin(), copied, dst);
    if (count)
        *count = GraphCount;
    return copied;
}
