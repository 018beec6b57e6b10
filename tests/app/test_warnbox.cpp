#include "app/commonvars.h"
#include "app/msgwu.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

namespace {

// A box raised by another thread is shown by the main thread, carries MainCaption, stays on top,
// and the calling thread waits until it is closed.
TEST(WarnBox, FromAnotherThreadTheMainThreadShowsItAndTheCallerWaits)
{
    MainCaption = "JUX Controller - Bench";
    std::atomic<bool> returned{false};
    QString seenCaption, seenText;
    bool onTop = false;
    QTimer probe;
    probe.setInterval(20);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (box && box->isVisible()) {
                seenCaption = box->windowTitle();
                seenText = box->text();
                onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                EXPECT_FALSE(returned.load());
                box->button(QMessageBox::Ok)->click();
            }
        }
    });
    probe.start();
    std::thread writer([&] {
        WarnBox("cannot open the file");
        returned = true;
    });
    const std::int64_t until = GetTickMs() + 10000;
    while (!returned && GetTickMs() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    writer.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(seenCaption, "JUX Controller - Bench");
    EXPECT_EQ(seenText, "cannot open the file");
    EXPECT_TRUE(onTop);
    MainCaption = "";
}

} // namespace
