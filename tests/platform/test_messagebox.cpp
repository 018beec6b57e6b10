// The modal warning box: shown by the main thread whichever thread asks, answered before the
// caller goes on.
#include "platform/messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

class ModalWarningBox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Looks at the box once it is open, then answers OK.
        probe.setInterval(20);
        // Runs every 20 ms on the fixture's thread and does nothing until a visible QMessageBox is
        // the active modal widget, so ticks before the box opens have no effect.
        QObject::connect(&probe, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            probe.stop();
            seen = true;
            shownOnMainThread = QThread::currentThread() == qApp->thread();
            caption = box->windowTitle();
            text = box->text();
            onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            icon = box->icon();
            buttons = box->standardButtons();
            // returned is set only after Show comes back, so true here would mean the caller went
            // on before the box was answered.
            EXPECT_FALSE(returned.load()); // the caller still waits
            // Clicking OK closes the box and lets ShowWarningBox return.
            box->button(QMessageBox::Ok)->click();
        });
        probe.start();
    }
    void ExpectTheBoxWasAnswered()
    {
        EXPECT_TRUE(returned);
        EXPECT_TRUE(seen);
        EXPECT_TRUE(shownOnMainThread);
        EXPECT_EQ(caption, "JUX Controller - Bench");
        EXPECT_EQ(text, "The program file\n/tmp/x.time\ncannot be read");
        EXPECT_TRUE(onTop);
        EXPECT_EQ(icon, QMessageBox::Warning);
        EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
    void Show()
    {
        ShowWarningBox("JUX Controller - Bench", "The program file\n/tmp/x.time\ncannot be read");
    }

    QTimer probe;
    bool seen = false;
    bool shownOnMainThread = false;
    QString caption, text;
    bool onTop = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    // Atomic because in the cross-thread test the caller thread writes it while the main thread
    // reads it in the probe and in the wait loop.
    std::atomic<bool> returned{false};
};

TEST_F(ModalWarningBox, OnTheMainThreadItReturnsOnceAnswered)
{
    Show();
    returned = true;
    ExpectTheBoxWasAnswered();
}

TEST_F(ModalWarningBox, FromAnotherThreadTheMainThreadShowsItWhileTheCallerWaits)
{
    std::thread caller([this] {
        Show();
        returned = true;
    });
    QElapsedTimer waited;
    waited.start();
    // Events must run on the main thread for the box to show and the probe to tick; the 20 s limit
    // keeps a box that never appears from hanging the test.
    while (!returned && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    caller.join();
    ExpectTheBoxWasAnswered();
}

} // namespace
