#include "app/commonvars.h"
#include "app/msgwu.h"
#include "platform/winmsg.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

struct Recorder {
    QObject window;
    std::vector<WinMsg> got;
    MessageSink *sink = new MessageSink(&window, [this](const WinMsg &m) { got.push_back(m); });
};

TEST(WinMsg, PostedMessagesArriveInOrderWhenEventsAreProcessed)
{
    Recorder r;
    EXPECT_TRUE(PostMessage(r.sink->handle(), WM_MAIN_NOTIFY, 1, 10));
    EXPECT_TRUE(PostMessage(r.sink->handle(), WM_MAIN_NOTIFY, 2, 20));
    EXPECT_TRUE(r.got.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(r.got.size(), 2u);
    EXPECT_EQ(r.got[0].wParam, 1);
    EXPECT_EQ(r.got[1].lParam, 20);
}

TEST(WinMsg, SendFromTheWindowThreadRunsAtOnce)
{
    Recorder r;
    EXPECT_TRUE(SendMessage(r.sink->handle(), WM_COMM_REQUEST, 201, 0));
    ASSERT_EQ(r.got.size(), 1u);
    EXPECT_EQ(r.got[0].msg, WM_COMM_REQUEST);
}

TEST(WinMsg, HandleZeroAndDestroyedWindowsGoNowhere)
{
    EXPECT_FALSE(PostMessage(0, WM_MAIN_NOTIFY, 1, 0));
    EXPECT_FALSE(SendMessage(0, WM_MAIN_NOTIFY, 1, 0));
    WndHandle stale;
    {
        Recorder r;
        stale = r.sink->handle();
        PostMessage(stale, WM_MAIN_NOTIFY, 1, 0); // pending when the window goes
    }
    EXPECT_FALSE(IsWindowHandle(stale));
    EXPECT_FALSE(PostMessage(stale, WM_MAIN_NOTIFY, 1, 0));
    QCoreApplication::processEvents(); // the pending message must not reach freed memory
    Recorder newer;
    EXPECT_NE(newer.sink->handle(), stale); // handles are not reused
}

TEST(WinMsg, SendFromAnotherThreadWaitsForTheHandler)
{
    Recorder r;
    const WndHandle h = r.sink->handle();
    std::atomic<bool> returned{false};
    std::thread sender([&] {
        SendMessage(h, WM_COMM_REQUEST, 201, 7);
        returned = true;
    });
    const std::int64_t until = GetTickMs() + 5000;
    while (!returned && GetTickMs() < until) {
        // The sender can only return once this thread has run the handler.
        EXPECT_TRUE(r.got.empty() || returned || r.got.size() == 1);
        QCoreApplication::processEvents();
    }
    sender.join();
    ASSERT_EQ(r.got.size(), 1u);
    EXPECT_EQ(r.got[0].lParam, 7);
}

TEST(WinMsg, PostFromAnotherThreadIsDelivered)
{
    Recorder r;
    const WndHandle h = r.sink->handle();
    std::thread poster([h] {
        for (int i = 0; i < 100; ++i)
            PostMessage(h, WM_MAIN_NOTIFY, i, 0);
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
        PostMessage(r.sink->handle(), WM_MAIN_NOTIFY, 5, 0);
        const std::int64_t start = GetTickMs();
        Delay(ms);
        EXPECT_GT(GetTickMs() - start, std::int64_t(ms == 0 ? 1 : ms));
        EXPECT_EQ(r.got.size(), 1u);
    }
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
