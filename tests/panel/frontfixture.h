#pragma once
// The main window on its own (offscreen), with a recorder standing in for the communication
// window: every request it gets is kept with the setpoints and output command of that moment.
#include "app/commonvars.h"
#include "panel/displaystate.h"
#include "panel/jxfront.h"
#include "support/pump.h"
#include "support/sharedstate.h"
#include "support/windowaccess.h"
#include "ui_jxfront.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

struct SeenRequest {
    CommRequest code;
    LParam arg;
    double volt;
    double curr;
    int outputCmd;
};

class CommRecorder
{
public:
    CommRecorder()
        : m_sink(std::make_unique<MessageSink>(&m_host, [this](const WinMsg &m) {
              if (m.msg == WM_COMM_REQUEST)
                  requests.push_back(
                      {m.code<CommRequest>(), m.lParam, VoltSetpoint, CurrSetpoint, OutputCmd});
          }))
    {
        hCommWnd = m_sink->handle();
    }
    ~CommRecorder()
    {
        if (hCommWnd == m_sink->handle())
            hCommWnd = 0;
    }
    int Count(CommRequest code) const
    {
        return int(std::count_if(requests.begin(), requests.end(),
                                 [code](const SeenRequest &r) { return r.code == code; }));
    }
    const SeenRequest *Last(CommRequest code) const
    {
        for (auto it = requests.rbegin(); it != requests.rend(); ++it)
            if (it->code == code)
                return &*it;
        return nullptr;
    }
    std::vector<SeenRequest> requests;

private:
    QObject m_host;
    std::unique_ptr<MessageSink> m_sink;
};

// Sees a window's notifications as they are delivered (posted ones once they are handed on).
class NotifyWatcher : public QObject
{
public:
    explicit NotifyWatcher(QObject &window)
    {
        for (QObject *child : window.children())
            if (dynamic_cast<MessageSink *>(child))
                child->installEventFilter(this);
    }
    // How many notifications with this code were delivered, those posted so far included.
    int Count(MainNotify code) const { return int(Args(code).size()); }
    // Their lParams, in order.
    std::vector<LParam> Args(MainNotify code) const
    {
        QCoreApplication::sendPostedEvents();
        std::vector<LParam> out;
        for (const WinMsg &m : m_msgs)
            if (m.code<MainNotify>() == code)
                out.push_back(m.lParam);
        return out;
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == WinMsgEvent::type())
            m_msgs.push_back(static_cast<WinMsgEvent *>(e)->message);
        return false;
    }

private:
    std::vector<WinMsg> m_msgs;
};

// Where the main window's tests start: the shared state of a new run, with a 30 V, 5 A, 150 W
// supply without a multimeter identified and no recording.
inline void ResetToBenchSupply()
{
    ResetSharedState();
    MaxVolt = 30;
    MaxAmp = 5;
    MaxPower = 150;
    DmmPresent = false;
    SaveMeasEvery = -1;
}

class FrontPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetToBenchSupply();
        w = std::make_unique<TJUXfrontF>();
        ui = FrontForm(*w);
        w->show();
        QApplication::setActiveWindow(w.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get(), 20000));
        QCoreApplication::processEvents();
        comm = std::make_unique<CommRecorder>();
    }
    void TearDown() override
    {
        comm.reset();
        qunsetenv("JUX_TEST_DIALOG_ANSWER");
        if (w) {
            SetConnectionState(*w, TConnectionState::Disconnected);
            w.reset();
        }
    }

    void Notify(MainNotify code, LParam arg = 0)
    {
        PostMessage(hMainWnd, WM_MAIN_NOTIFY, code, arg);
        QCoreApplication::processEvents();
    }
    // Types into an edit as an operator would and presses Enter.
    void Type(QLineEdit *edit, const QString &text,
              Qt::KeyboardModifiers enterMods = Qt::NoModifier)
    {
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return, enterMods);
    }

    std::unique_ptr<TJUXfrontF> w;
    Ui::TJUXfrontF *ui = nullptr;
    std::unique_ptr<CommRecorder> comm;
};
