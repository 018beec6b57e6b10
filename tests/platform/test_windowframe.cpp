// Acting on a window once it is framed (offscreen: once it is first exposed).
#include "platform/windowframe.h"

#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(WindowFrame, ActsAskedForBeforeTheFrameRunOnceItComesInTheirOrder)
{
    auto w = std::make_unique<QWidget>();
    std::vector<int> done;
    WhenShownAndFramed(w.get(), [&] { done.push_back(1); });
    EXPECT_TRUE(done.empty()); // not shown yet
    w->show();
    WhenFramed(w.get(), [&] { done.push_back(2); });
    WhenFramed(w.get(), [&] { done.push_back(3); });
    ASSERT_FALSE(w->windowHandle()->isExposed()); // the showing is still on its way
    EXPECT_TRUE(done.empty());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    EXPECT_EQ(done, (std::vector<int>{1, 2, 3}));

    // On screen: at once.
    WhenFramed(w.get(), [&] { done.push_back(4); });
    WhenShownAndFramed(w.get(), [&] { done.push_back(5); });
    EXPECT_EQ(done, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(WindowFrame, HiddenWindowActsAtOnceAndAWindowThatGoesTakesItsActs)
{
    auto w = std::make_unique<QWidget>();
    int done = 0;
    WhenFramed(w.get(), [&] { ++done; });
    EXPECT_EQ(done, 1);
    WhenShownAndFramed(w.get(), [&] { done += 10; });
    w->show();
    WhenFramed(w.get(), [&] { done += 100; });
    w.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(done, 1);
}

} // namespace
