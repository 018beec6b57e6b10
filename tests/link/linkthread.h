#pragma once
// The communication thread on an in-memory port, with stand-ins for both windows: the fixture of
// the thread's tests and a supply that answers like a real one.
#include "fakeserial.h"
#include "threadharness.h"

#include "app/commonvars.h"
#include "link/linkvars.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

inline const QString SpeIdn = QStringLiteral("OWON,SPE3103,24371986,FV:V5.2.0");
inline const QString MeasReply = QStringLiteral("4.987,0.514,2.560,OFF,OFF,OFF,1");

// A supply that answers like a real one: identification, limits, readings.
inline FakeWire::Responder Supply(const QString &idn, std::function<QString()> meas = {})
{
    return [idn, meas](const QString &line) -> QStringList {
        if (line == "*IDN?")
            return {idn};
        if (line == "VOLT:LIM?")
            return {"30.000"};
        if (line == "CURR:LIM?")
            return {"10.000"};
        if (line == "MEAS:ALL:INFO?") {
            const QString r = meas ? meas() : MeasReply;
            return r.isNull() ? QStringList() : QStringList{r};
        }
        if (line == "MEAS:ALL:INFO?;CONF:ALL?")
            return {meas ? meas() : MeasReply, "VOLT:DC,+0.0006V,AUTO,2V"};
        if (line.contains('?'))
            return {"ECHO " + line};
        return {};
    };
}

class LinkThread : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wire = std::make_shared<FakeWire>();
        SerialFactory = [w = wire] { return std::unique_ptr<SerialLink>(new FakeSerial(w)); };
        RecvTimeoutMs = 40;
        ResetSharedState();
        link = std::make_unique<LinkHarness>();
    }
    void TearDown() override
    {
        EXPECT_TRUE(link->Stop());
        link.reset();
        SerialFactory = saveFactory;
        RecvTimeoutMs = 1000;
        ResetSharedState();
    }
    void Connect(const FakeWire::Responder &r)
    {
        wire->setResponder(r);
        link->Start("ttyFAKE", 9600);
    }
    QStringList Log() const { return link->comm.log; }
    int PollsSent() const
    {
        int n = 0;
        for (const QString &l : wire->sentLines())
            n += l.startsWith(QLatin1String("MEAS:ALL:INFO?")) ? 1 : 0;
        return n;
    }
    // With the thread on TestClock: moves the clock on by ms, waits for the poll that this
    // allows and until the thread waits for the next one, and delivers what the pass posted.
    bool PollAfter(std::int64_t ms)
    {
        const int polls = PollsSent();
        TestClock::Advance(ms);
        if (!PumpUntil([&] { return PollsSent() > polls; }) || TestClock::WaitIdle() <= 0)
            return false;
        QCoreApplication::sendPostedEvents();
        return true;
    }
    // Values of lParam that the main window got with this notification code.
    QList<LParam> MainParams(MainNotify code) const
    {
        QList<LParam> params;
        for (const WinMsg &m : link->main.msgs) {
            if (m.msg == WM_MAIN_NOTIFY && m.code<MainNotify>() == code)
                params << m.lParam;
        }
        return params;
    }

    SerialLinkFactory saveFactory = SerialFactory;
    std::shared_ptr<FakeWire> wire;
    std::unique_ptr<LinkHarness> link;
};
