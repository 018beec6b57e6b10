#include "app/commonvars.h"
#include "app/msgwu.h"
#include "platform/mainthread.h"
#include "platform/winmsg.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <atomic>
#include <ctime>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The transport itself carries any number: these tests use ids of no enumeration.
constexpr unsigned RawMsg = WM_USER + 100;
constexpr unsigned OtherRawMsg = WM_USER + 101;

// A message id of the program takes only its own enumeration's codes.
template <typename Msg, typename Code>
concept Postable = requires(Msg msg, Code code)
{
    PostMessage(WndHandle(), msg, code, LParam());
};
template <typename Msg, typename Code>
concept Sendable = requires(Msg msg, Code code)
{
    SendMessage(WndHandle(), msg, code, LParam());
};
using MainMsg = decltype(WM_MAIN_NOTIFY);
using CommMsg = decltype(WM_COMM_REQUEST);
static_assert(Postable<MainMsg, MainNotify> && Sendable<CommMsg, CommRequest>);
static_assert(!Postable<MainMsg, CommRequest> && !Sendable<MainMsg, CommRequest>);
static_assert(!Postable<CommMsg, MainNotify> && !Sendable<CommMsg, GraphCmd>);
static_assert(!Postable<decltype(WM_GRAPHCMD), PeerHello>);
static_assert(!Postable<MainMsg, int> && !Sendable<CommMsg, WParam>); // no bare numbers either
static_assert(Postable<unsigned, WParam>);

struct Recorder {
    QObject window;
    std::vector<WinMsg> got;
    MessageSink *sink = new MessageSink(&window, [this](const WinMsg &m) { got.push_back(m); });
};

TEST(WinMsg, PostedMessagesArriveInOrderWhenEventsAreProcessed)
{
    Recorder r;
    EXPECT_TRUE(PostMessage(r.sink->handle(), RawMsg, 1, 10));
    EXPECT_TRUE(PostMessage(r.sink->handle(), RawMsg, 2, 20));
    EXPECT_TRUE(r.got.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(r.got.size(), 2u);
    EXPECT_EQ(r.got[0].wParam, 1);
    EXPECT_EQ(r.got[1].lParam, 20);
}

TEST(WinMsg, SendFromTheWindowThreadRunsAtOnce)
{
    Recorder r;
    EXPECT_TRUE(SendMessage(r.sink->handle(), OtherRawMsg, 201, 0));
    ASSERT_EQ(r.got.size(), 1u);
    EXPECT_EQ(r.got[0].msg, OtherRawMsg);
}

TEST(WinMsg, HandleZeroAndDestroyedWindowsGoNowhere)
{
    EXPECT_FALSE(PostMessage(0, RawMsg, 1, 0));
    EXPECT_FALSE(SendMessage(0, RawMsg, 1, 0));
    WndHandle stale;
    {
        Recorder r;
        stale = r.sink->handle();
        PostMessage(stale, RawMsg, 1, 0); // pending when the window goes
    }
    EXPECT_FALSE(IsWindowHandle(stale));
    EXPECT_FALSE(PostMessage(stale, RawMsg, 1, 0));
    QCoreApplication::processEvents(); // the pending message must not reach freed memory
    Recorder newer;
    EXPECT_NE(newer.sink->handle(), stale); // handles are not reused
}

TEST(WinMsg, SendFromAnotherThreadWaitsForTheHandler)
{
    QObject window;
    std::atomic<int> handled{0};
    std::atomic<bool> onWindowThread{false};
    auto *sink = new MessageSink(&window, [&](const WinMsg &m) {
        onWindowThread = QThread::currentThread() == window.thread();
        handled += int(m.lParam);
    });
    std::atomic<bool> returned{false};
    std::atomic<int> handledAtReturn{-1};
    std::thread sender([&] {
        EXPECT_TRUE(SendMessage(sink->handle(), OtherRawMsg, 201, 7));
        handledAtReturn = handled.load();
        returned = true;
    });
    // While this thread handles no events, the handler cannot run, so the sender must not return.
    QThread::msleep(200);
    EXPECT_FALSE(returned);
    EXPECT_EQ(handled, 0);
    const std::int64_t until = GetTickMs() + 10000;
    while (!returned && GetTickMs() < until)
        QCoreApplication::processEvents();
    sender.join();
    EXPECT_EQ(handledAtReturn, 7); // the handler had run, once, when SendMessage returned
    EXPECT_TRUE(onWindowThread);
}

// A thread that holds its posts in a batch may still wait for the window: what it posted goes
// first, the message it waits for next, and the wait ends.
TEST(WinMsg, SendInsideABatchFollowsTheHeldPostsAndReturns)
{
    Recorder r;
    const WndHandle h = r.sink->handle();
    std::atomic<bool> returned{false};
    std::thread sender([h, &returned] {
        TMainThreadBatch batch;
        PostMessage(h, RawMsg, 1, 0);
        EXPECT_TRUE(SendMessage(h, OtherRawMsg, 2, 0));
        PostMessage(h, RawMsg, 3, 0);
        returned = true;
    });
    const std::int64_t until = GetTickMs() + 20000;
    while ((!returned || r.got.size() < 3) && GetTickMs() < until)
        QCoreApplication::processEvents();
    sender.join();
    ASSERT_EQ(r.got.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(r.got[size_t(i)].wParam, i + 1);
}

// A batch holds any mix and number of messages and other work (more than stand in its one event)
// and hands them over in one piece, in the order given; a message for a window that has gone is
// refused inside a batch as outside, also right after one for it was taken.
TEST(WinMsg, ABatchKeepsOrderAndRefusesAWindowThatHasGone)
{
    auto gone = std::make_unique<Recorder>();
    const WndHandle goneHandle = gone->sink->handle();
    std::vector<int> order; // of the messages (their wParam) and the work (its number + 100)
    QObject window;
    MessageSink keep(&window, [&order](const WinMsg &m) { order.push_back(int(m.wParam)); });
    const std::uint64_t handOvers = MainThreadHandOvers();
    std::thread poster([&] {
        TMainThreadBatch batch;
        for (int i = 0; i < 10; ++i) {
            EXPECT_TRUE(PostMessage(keep.handle(), RawMsg, i, 0));
            PostToMainThread([&order, i] { order.push_back(100 + i); });
        }
        EXPECT_TRUE(PostMessage(goneHandle, RawMsg, 50, 0));
    });
    poster.join();
    EXPECT_EQ(MainThreadHandOvers() - handOvers, 1u);
    gone.reset();
    std::thread late([&] {
        TMainThreadBatch batch;
        EXPECT_FALSE(PostMessage(goneHandle, RawMsg, 51, 0));
    });
    late.join();
    QCoreApplication::processEvents();
    std::vector<int> expected;
    for (int i = 0; i < 10; ++i)
        expected.insert(expected.end(), {i, 100 + i});
    EXPECT_EQ(order, expected);
}

TEST(WinMsg, PostFromAnotherThreadIsDelivered)
{
    Recorder r;
    const WndHandle h = r.sink->handle();
    std::thread poster([h] {
        for (int i = 0; i < 100; ++i)
            PostMessage(h, RawMsg, i, 0);
    });
    poster.join();
    QCoreApplication::processEvents();
    ASSERT_EQ(r.got.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(r.got[i].wParam, i);
}

TEST(Delay, HandlesAMessagePostedBeforeAndNeverReturnsEarly)
{
    for (std::uint32_t ms : {0u, 1u, 10u}) {
        SCOPED_TRACE(ms);
        Recorder r;
        PostMessage(r.sink->handle(), RawMsg, 5, 0);
        const std::int64_t start = GetTickMs();
        Delay(ms);
        EXPECT_GT(GetTickMs() - start, std::int64_t(ms == 0 ? 1 : ms));
        EXPECT_EQ(r.got.size(), 1u);
    }
}

// Delay sleeps between its passes: over a wait of 300 ms the thread uses far less processor time
// than the wait lasts (spinning would use about all of it).
TEST(Delay, SleepsWhileNothingHappens)
{
    const auto threadCpuMs = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    };
    Recorder r;
    PostMessage(r.sink->handle(), RawMsg, 5, 0);
    const std::int64_t cpuBefore = threadCpuMs();
    const std::int64_t start = GetTickMs();
    Delay(300);
    EXPECT_GT(GetTickMs() - start, 300);
    EXPECT_LT(threadCpuMs() - cpuBefore, 60);
    EXPECT_EQ(r.got.size(), 1u);
}

TEST(GetTickMs, IsMonotonic)
{
    std::int64_t prev = GetTickMs();
    for (int i = 0; i < 100000; ++i) {
        const std::int64_t now = GetTickMs();
        ASSERT_GE(now, prev);
        prev = now;
    }
    QThread::msleep(20);
    EXPECT_GE(GetTickMs() - prev, 19);
}

} // namespace
