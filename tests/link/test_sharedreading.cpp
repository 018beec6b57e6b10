// What the main thread reads while the communication thread writes: graph records and the
// published texts are always seen whole.
#include "app/commonvars.h"
#include "link/graphhist.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Every field of the record equals k, so a record stitched together from two different pushes
// shows up as fields that disagree.
TGraphSample SampleOf(double k)
{
    return {k, k, k, k, k, k};
}

TEST(GraphHistory, NewestFirstAndCounted)
{
    ClearGraphHistory();
    for (int k = 1; k <= 3; ++k)
        PushGraphSample(SampleOf(k));
    std::vector<TGraphSample> copy(10);
    std::int64_t count = 0;
    // The return value is the number of records copied, and count receives every push since the
    // last clear. Three pushes give copy[0] at 3, the newest, and copy[2] at 1.
    ASSERT_EQ(CopyGraphHistory(copy.data(), 10, &count), 3);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(copy[0].volt, 3);
    EXPECT_EQ(copy[2].volt, 1);
    ClearGraphHistory();
    EXPECT_EQ(CopyGraphHistory(copy.data(), 10, &count), 0);
    EXPECT_EQ(count, 0);
}

TEST(GraphHistory, OldestRecordFallsOutOfAFullHistory)
{
    ClearGraphHistory();
    // Five pushes past capacity drop the five oldest records. The count still reports GraphBufSize
    // + 5, the newest record's time is GraphBufSize + 5, and the oldest held is 6.
    for (int k = 1; k <= GraphBufSize + 5; ++k)
        PushGraphSample(SampleOf(k));
    std::vector<TGraphSample> copy(GraphBufSize);
    std::int64_t count = 0;
    ASSERT_EQ(CopyGraphHistory(copy.data(), GraphBufSize, &count), GraphBufSize);
    EXPECT_EQ(count, GraphBufSize + 5);
    EXPECT_EQ(copy.front().time, GraphBufSize + 5);
    EXPECT_EQ(copy.back().time, 6);
    ClearGraphHistory();
}

// A reader's view of a history that has wrapped round: any stretch of records, newest first, with
// the count of the same moment; nothing past the oldest record held.
TEST(GraphHistory, ViewCopiesAnyStretchNewestFirst)
{
    ClearGraphHistory();
    // Pushing 2 * GraphBufSize + 17 records wraps the history more than twice, so the newest
    // record does not sit at the start of the storage.
    const int pushed = 2 * GraphBufSize + 17;
    for (int k = 1; k <= pushed; ++k)
        PushGraphSample(SampleOf(k));
    // Copy(first, n, out) starts at the first-th newest record. With first = GraphBufSize - 3 and
    // n = 10, only 3 records remain before the oldest held one, so 3 are copied. With first =
    // GraphBufSize, nothing is copied.
    const struct {
        int first, n, copied;
    } cases[] = {{0, 1, 1},
                 {0, GraphBufSize, GraphBufSize},
                 {5, 40, 40},
                 {GraphBufSize - 30, 20, 20},
                 {GraphBufSize - 3, 10, 3},
                 {GraphBufSize, 4, 0},
                 {7, 0, 0}};
    ReadGraphHistory([&](const TGraphHistoryView &h) {
        EXPECT_EQ(h.Count(), pushed);
        EXPECT_EQ(h.Held(), GraphBufSize);
        EXPECT_EQ(h.At(0).time, pushed);
        EXPECT_EQ(h.At(GraphBufSize - 1).time, pushed - GraphBufSize + 1);
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << "first " << c.first << ", n " << c.n);
            // The buffer has at least one element, so data() points at storage even for the n = 0
            // case.
            std::vector<TGraphSample> copy(size_t(std::max(c.n, 1)));
            ASSERT_EQ(h.Copy(c.first, c.n, copy.data()), c.copied);
            for (int j = 0; j < c.copied; ++j)
                ASSERT_EQ(copy[size_t(j)].time, pushed - c.first - j) << j;
        }
    });
    ClearGraphHistory();
    ReadGraphHistory([](const TGraphHistoryView &h) {
        EXPECT_EQ(h.Count(), 0);
        EXPECT_EQ(h.Held(), 0);
    });
    EXPECT_EQ(GraphHistoryCount(), 0);
}

// A clear leaves nothing of the samples before it, also when the history had wrapped round.
TEST(GraphHistory, ClearedSamplesDoNotComeBack)
{
    ClearGraphHistory();
    for (int k = 1; k <= GraphBufSize + 5; ++k)
        PushGraphSample(SampleOf(k));
    // The clear comes after a wrap. The new times start at 100001, so any surviving old record
    // would stand out among them.
    ClearGraphHistory();
    for (int k = 1; k <= 3; ++k)
        PushGraphSample(SampleOf(100000 + k));
    std::vector<TGraphSample> copy(GraphBufSize);
    std::int64_t count = 0;
    ASSERT_EQ(CopyGraphHistory(copy.data(), GraphBufSize, &count), 3);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(copy[0].time, 100003);
    EXPECT_EQ(copy[2].time, 100001);
    ClearGraphHistory();
}

// The thread shifts the history and the front panel clears it while the graph reads it.
TEST(GraphHistory, ReaderNeverSeesAHalfWrittenRecord)
{
    ClearGraphHistory();
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int k = 1; k <= 3000; ++k)
            PushGraphSample(SampleOf(k));
        done = true;
    });
    // Clearing every 3 ms while the writer pushes lets clears land in the middle of reads and
    // pushes.
    std::thread clearer([&] {
        while (!done) {
            ClearGraphHistory();
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });
    std::vector<TGraphSample> copy(256);
    int reads = 0;
    // The loop keeps reading until the writer is done and at least 10 copies were checked, so the
    // checks run even if the writer finishes first.
    while (!done || reads < 10) {
        const int n = CopyGraphHistory(copy.data(), int(copy.size()));
        for (int i = 0; i < n; ++i) {
            const TGraphSample &s = copy[i];
            ASSERT_TRUE(s.volt == s.time && s.curr == s.time && s.power == s.time && s.res == s.time
                        && s.dmm == s.time)
                << "record " << i << " torn";
            // Times must fall strictly from newest to oldest. A copy that mixed records from
            // before and after a clear would break this order.
            if (i > 0) {
                ASSERT_GT(copy[i - 1].time, s.time) << "order broken at " << i;
            }
        }
        ++reads;
    }
    writer.join();
    clearer.join();
    ClearGraphHistory();
}

TEST(PublishedTexts, AlwaysReadWhole)
{
    const QString a = QStringLiteral("V=");
    const QString b = QStringLiteral("RES,+12.345KOhm,MANUAL,200k Ohm,and a longer tail,");
    // Both texts start as a, so the reader expects a or b from its first read.
    DmmUnit = a;
    DmmRaw = a;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // The two texts are written in opposite phase. The reader counts every read that is
        // neither of the two whole values.
        for (int i = 0; i < 200000; ++i) {
            DmmUnit = (i & 1) ? a : b;
            DmmRaw = (i & 1) ? b : a;
        }
        done = true;
    });
    int bad = 0;
    while (!done) {
        const QString u = DmmUnit.get();
        const QString r = DmmRaw.get();
        bad += (u != a && u != b) + (r != a && r != b);
    }
    writer.join();
    EXPECT_EQ(bad, 0);
    // Both texts are emptied so that later tests do not see these values.
    DmmUnit = QString();
    DmmRaw = QString();
}

} // namespace
