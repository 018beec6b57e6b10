#include "app/commonvars.h"
#include "app/msgwu.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {

// What the operator finds while a warning box is open: the box itself, and whether another window
// of the program still takes a click.
struct WhileOpen {
    QString caption, text;
    bool onTop = false;
    bool owned = true;
    Qt::WindowModality modality = Qt::ApplicationModal;
    bool anyModal = true;
    int clicksTaken = 0;
};

class WarnBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MainCaption = "JUX Controller - Bench";
        other.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
        QObject::connect(&other, &QPushButton::clicked, [this] { ++seen.clicksTaken; });
        // Looks at the box once it is open, tries the other window, then answers OK.
        probe.setInterval(20);
        QObject::connect(&probe, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (!box || !box->isVisible())
                    continue;
                probe.stop();
                seen.caption = box->windowTitle();
                seen.text = box->text();
                seen.onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                seen.owned = box->parentWidget() != nullptr;
                seen.modality = box->windowModality();
                seen.anyModal = QApplication::activeModalWidget() != nullptr;
                // Through the window system, where a modal box would hold the click back.
                QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, other.rect().center());
                EXPECT_FALSE(returned.load()); // the caller still waits
                box->button(QMessageBox::Ok)->click();
            }
        });
    }
    void TearDown() override
    {
        MainCaption = "";
        qunsetenv("JUX_TEST_DIALOG_ANSWER");
    }
    void ExpectUsableWhileOpen()
    {
        EXPECT_TRUE(returned);
        EXPECT_EQ(seen.caption, "JUX Controller - Bench");
        EXPECT_EQ(seen.text, "cannot open the file");
        EXPECT_TRUE(seen.onTop);
        EXPECT_FALSE(seen.owned);
        EXPECT_EQ(seen.modality, Qt::NonModal);
        EXPECT_FALSE(seen.anyModal);
        EXPECT_EQ(seen.clicksTaken, 1);
    }
    // Runs the box from a thread of its own, as the measurement-file writer does, while this
    // thread goes on handling its events.
    void WarnFromAnotherThread()
    {
        std::thread writer([this] {
            WarnBox("cannot open the file");
            returned = true;
        });
        const std::int64_t until = GetTickMs() + 10000;
        while (!returned && GetTickMs() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        writer.join();
    }

    QPushButton other{"another window"};
    QTimer probe;
    WhileOpen seen;
    std::atomic<bool> returned{false};
};

TEST_F(WarnBoxTest, FromAnotherThreadTheMainThreadShowsItAndOnlyTheCallerWaits)
{
    probe.start();
    WarnFromAnotherThread();
    ExpectUsableWhileOpen();
}

TEST_F(WarnBoxTest, OnTheMainThreadItReturnsOnceClosedAndDisablesNoWindow)
{
    probe.start();
    WarnBox("cannot open the file");
    returned = true;
    ExpectUsableWhileOpen();
}

// The end-to-end tests' hook answers the box by itself.
TEST_F(WarnBoxTest, TheTestAnswerClosesIt)
{
    qputenv("JUX_TEST_DIALOG_ANSWER", "ok");
    WarnFromAnotherThread();
    EXPECT_TRUE(returned);
    WarnBox("cannot open the file");
}

} // namespace
