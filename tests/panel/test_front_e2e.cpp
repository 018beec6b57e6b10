// End to end: the real windows, the real communication thread and the real serial port against
// the simulated supply. The operator's keys go into the main window; the supply's side is read
// from what the simulator received.
#include "app/commonvars.h"
#include "link/vcomm.h"
#include "panel/displaystate.h"
#include "panel/jxfront.h"
#include "record/jxgraf.h"
#include "start/dralto.h"
#include "support/childprocess.h"
#include "support/endprogram.h"
#include "support/psusim.h"
#include "support/pump.h"
#include "support/screenshot.h"
#include "support/startprogram.h"
#include "support/windowaccess.h"
#include "ui_jxfront.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>

namespace {

// Time the calling thread spent waiting for something other than a processor: its wall time
// less the time it ran and the time it was ready but not yet scheduled (a busy machine adds only
// to the latter).
std::int64_t BlockedNs()
{
    QFile f(QStringLiteral("/proc/thread-self/schedstat"));
    std::int64_t onCpu = 0, runDelay = 0;
    if (f.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> fields = f.readAll().simplified().split(' ');
        onCpu = fields.value(0).toLongLong();
        runDelay = fields.value(1).toLongLong();
    }
    return QDeadlineTimer::current().deadlineNSecs() - onCpu - runDelay;
}

class FrontEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim = std::make_unique<PsuSim>(QStringList{"--model", "SPE3103", "--serial", "E2E42"});
        ASSERT_TRUE(sim->Started()) << sim->Error().toStdString();
        ForgetEarlierRun();
        InitModules();
        main = StartProgram(sim->Path());
        ui = FrontForm(*main);
        ASSERT_TRUE(PumpUntil(
            [&] { return main->windowTitle() == "JUX Controller: SPE3103 E2E42"; }, 20000))
            << main->windowTitle().toStdString() << "\n"
            << CommForm(*psucomf)->LogMemo->toPlainText().toStdString();
        EXPECT_EQ(ui->timerinfMN->text(), "Connected");
        // The operator acts once the panel shows the supply's state: the first reading after the
        // connection sets the output request from the supply's status word, whatever was
        // switched before it.
        ASSERT_TRUE(PumpUntil([] { return LastStatusBits != StatusBitsUnknown; }, 15000));
        // The identification shows the graph window, which takes the activation; the operator
        // comes back to the main window.
        ASSERT_TRUE(PumpUntil([] { return NgrafF->isVisible(); }, 15000));
        QApplication::setActiveWindow(main);
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    }

    void TearDown() override
    {
        qunsetenv("JUX_TEST_DIALOG_ANSWER");
        EndStartedProgram(main);
        sim.reset();
    }

    // Types into an edit and presses Enter, as the operator does.
    void Type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    bool WaitForSent(const QString &line, int ms = 15000)
    {
        return PumpUntil([&] { return sim->Lines().contains(line); }, ms);
    }

    std::unique_ptr<PsuSim> sim;
    QPointer<TJUXfrontF> main;
    Ui::TJUXfrontF *ui = nullptr;
};

TEST_F(FrontEndToEnd, SetpointAndOutputReachTheSupply)
{
    // Without a configuration file the start applies the first step of an empty program (0 V,
    // 0 A); the operator sets the current first.
    Type(ui->amped, "0.1");
    Type(ui->volted, "5");
    EXPECT_TRUE(WaitForSent("volt 5.000;curr 0.100;output 0"))
        << sim->Lines().join(" | ").toStdString();
    EXPECT_EQ(ui->volted->text(), "5");

    QTest::keyClick(main.data(), Qt::Key_F9, Qt::ShiftModifier);
    EXPECT_TRUE(WaitForSent("volt 5.000;curr 0.100;output 1"));

    Type(ui->amped, "0.25");
    EXPECT_TRUE(WaitForSent("volt 5.000;curr 0.250;output 1"));
    // The supply's output bit comes back through the poll.
    EXPECT_TRUE(PumpUntil([&] { return ui->OutputMN->text() == "&OUTPUT !"; }, 15000));

    QTest::mouseClick(ui->Output, Qt::LeftButton);
    EXPECT_TRUE(WaitForSent("volt 5.000;curr 0.250;output 0"));

    // The wheel over the voltage bar, the current edit having the focus: the new setpoint shown
    // is the one the supply gets, at once.
    ui->amped->setFocus();
    const QPointF mid(ui->voltsb->width() / 2.0, ui->voltsb->height() / 2.0);
    QWheelEvent up(mid, ui->voltsb->mapToGlobal(mid), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(ui->voltsb, &up);
    EXPECT_EQ(ui->volted->text(), "5.100");
    EXPECT_TRUE(WaitForSent("volt 5.100;curr 0.250;output 0"));
}

TEST_F(FrontEndToEnd, ReadoutsAndLimitIndicatorsFollowTheSupply)
{
    Type(ui->volted, "5");
    Type(ui->amped, "0.2");
    QTest::keyClick(main.data(), Qt::Key_F9, Qt::ShiftModifier);
    // 10 ohm at 0.2 A holds the voltage at 2 V: current limiting.
    ASSERT_TRUE(
        PumpUntil([&] { return ui->aliml->isVisible() && !ui->vliml->isVisible(); }, 15000));
    EXPECT_TRUE(PumpUntil([&] { return ui->statv->text().trimmed().startsWith("2.0"); }, 15000))
        << ui->statv->text().toStdString();
    EXPECT_TRUE(ui->stata->text().trimmed().startsWith("0.2")) << ui->stata->text().toStdString();

    ASSERT_TRUE(sim->Control("load 100")); // 100 ohm: the 5 V setpoint holds
    EXPECT_TRUE(
        PumpUntil([&] { return ui->vliml->isVisible() && !ui->aliml->isVisible(); }, 15000));
    EXPECT_TRUE(PumpUntil([&] { return ui->statv->text().trimmed().startsWith("5.0"); }, 15000))
        << ui->statv->text().toStdString();

    // Rendered for review, connected and with the output on.
    EXPECT_TRUE(SaveScreenshot(main->grab(), "main_connected.png"));
    for (QWidget *page :
         {static_cast<QWidget *>(ui->Tabstatistic), static_cast<QWidget *>(ui->infisheet)}) {
        ui->tabInfo->setCurrentWidget(page);
        PumpUntil([] { return false; }, 400); // a few updates with the page shown
        EXPECT_TRUE(SaveScreenshot(main->grab(), "main_" + page->objectName() + ".png"));
    }
}

TEST_F(FrontEndToEnd, ClosingWhileConnectedAsksThenReturnsTheSupplyToLocal)
{
    qputenv("JUX_TEST_DIALOG_ANSWER", "no");
    EXPECT_FALSE(main->close());
    EXPECT_EQ(main->ConnectionState(), TConnectionState::Running);
    EXPECT_FALSE(sim->Lines().contains("SYST:LOC"));

    qputenv("JUX_TEST_DIALOG_ANSWER", "yes");
    EXPECT_TRUE(main->close());
    EXPECT_TRUE(sim->WaitForLine("SYST:LOC", 15000));
}

TEST_F(FrontEndToEnd, StatisticsCountTheSupplysReadingsAndReset)
{
    ui->tabInfo->setCurrentWidget(ui->Tabstatistic);
    Type(ui->volted, "5");
    Type(ui->amped, "1");
    QTest::keyClick(main.data(), Qt::Key_F9, Qt::ShiftModifier);
    ASSERT_TRUE(PumpUntil([] { return DisplayStats.StatCount >= 15 && EnergyWh > 0; }, 15000))
        << DisplayStats.StatCount;
    const auto shown = [&] { return ui->spointsl->text().toLongLong(); };
    EXPECT_GE(shown(), 15);

    const double before = EnergyWh;
    main->clearstatmnClick();
    EXPECT_EQ(DisplayStats.StatCount, 0);
    // The reset of the totals reaches the thread and comes back with the next readings, which
    // start again from 0 (by how much the next poll adds depends on how late it comes).
    EXPECT_TRUE(PumpUntil([&] { return EnergyWh < before / 2; }, 15000)) << EnergyWh;
    EXPECT_TRUE(PumpUntil([&] { return DisplayStats.StatCount >= 5 && shown() >= 5; }, 15000));
}

// Disconnect while the supply's answer to a poll is still on its way: the link thread finishes
// that pass and reports the reading after the disconnect, which must change nothing on the panel
// (a panel that turned green again would send "output 1" with the next connection's first line).
TEST_F(FrontEndToEnd, AReadingInFlightAtTheDisconnectChangesNothing)
{
    QTest::keyClick(main.data(), Qt::Key_F9, Qt::ShiftModifier);
    ASSERT_TRUE(PumpUntil([&] { return ui->OutputMN->text() == "&OUTPUT !"; }, 15000));
    ASSERT_TRUE(sim->Control("latency 600"));
    // The second poll received from now on is surely answered slowly: disconnect while it waits.
    const auto polls = [&] { return sim->Lines().count("MEAS:ALL:INFO?"); };
    const qsizetype before = polls();
    ASSERT_TRUE(PumpUntil([&] { return polls() >= before + 2; }, 15000));
    ui->connectmi->trigger();
    // The thread's end (ThreadEnded) comes after every reading it reported.
    ASSERT_TRUE(sim->WaitForLine("SYST:LOC", 15000));
    ASSERT_TRUE(PumpUntil([&] { return main->windowTitle() == "JUX Controller"; }, 15000));
    EXPECT_EQ(ui->OutputMN->text(), "&output");
    EXPECT_FALSE(OutputRequest);
    EXPECT_EQ(ui->Output->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(ui->statuslabel->text(), "");
}

// The link gives up by itself, and the main thread never waits on the port meanwhile: in no pass
// of its message loop is it held up for anything near one read time-out of the link (1 s). Time
// spent waiting for a processor on a busy machine is not counted.
void ExpectDisconnectedByItself(PsuSim &sim, TJUXfrontF &main, const QString &fault)
{
    const Ui::TJUXfrontF *ui = FrontForm(main);
    ASSERT_TRUE(sim.Control(fault));
    std::int64_t blocked = BlockedNs();
    std::int64_t longestBlockedNs = 0;
    const bool disconnected = PumpUntil([&] {
        const std::int64_t now = BlockedNs();
        longestBlockedNs = std::max(longestBlockedNs, now - blocked);
        blocked = now;
        return main.ConnectionState() == TConnectionState::Disconnected && !Connected;
    });
    EXPECT_TRUE(disconnected);
    EXPECT_LT(longestBlockedNs / 1000000, 900);
    EXPECT_EQ(ui->connectmi->text(), "&Connect !");
    EXPECT_FALSE(ui->timerinfMN->text().startsWith("Connected"));
}

TEST_F(FrontEndToEnd, PulledCableEndsDisconnectedWhileTheWindowStaysResponsive)
{
    ExpectDisconnectedByItself(*sim, *main, "hangup");
}

TEST_F(FrontEndToEnd, SilentSupplyEndsDisconnectedWhileTheWindowStaysResponsive)
{
    ExpectDisconnectedByItself(*sim, *main, "silent 1");
}

// The real program as a process: SIGTERM takes the same road as the end of the session.
TEST(FrontProgram, TerminationSignalReturnsTheSupplyToLocal)
{
    // A supply that has just gone silent keeps the thread in a read when the signal comes: the
    // program still waits for that pass to end and for "SYST:LOC" to go out.
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent supply" : "answering supply");
        PsuSim sim({"--model", "SPE3103"});
        ASSERT_TRUE(sim.Started()) << sim.Error().toStdString();
        ChildProcess prog;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        prog.SetEnvironment(env);
        ASSERT_TRUE(prog.Start(QStringLiteral(DRALTO_PATH), {"//address=" + sim.Path(), "/c"}))
            << prog.Error().toStdString();
        ASSERT_TRUE(sim.WaitForLine("MEAS:ALL:INFO?", BusyBoundMs(20000)))
            << sim.Lines().join(" | ").toStdString();
        if (silent) {
            sim.Control("silent 1");
            QThread::msleep(150);
        }
        ASSERT_TRUE(prog.Signal(SIGTERM));
        EXPECT_TRUE(sim.WaitForLine("SYST:LOC", BusyBoundMs(20000)));
        EXPECT_TRUE(prog.WaitForExit(BusyBoundMs(20000)));
        EXPECT_TRUE(prog.ExitedNormally()) << prog.TermSignal();
        EXPECT_EQ(prog.ExitCode(), 0) << prog.StdErr().toStdString();
    }
}

} // namespace
