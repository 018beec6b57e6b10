// End to end: a U/I curve program loaded from a file runs against the simulated supply through
// the real communication thread. What counts is when the program's own second counter decided to
// send a step, and what the supply received, in order.
#include "app/commonvars.h"
#include "link/vcomm.h"
#include "panel/curverules.h"
#include "panel/displaystate.h"
#include "panel/jxfront.h"
#include "record/jxgraf.h"
#include "start/dralto.h"
#include "support/endprogram.h"
#include "support/psusim.h"
#include "support/pump.h"
#include "support/screenshot.h"
#include "support/startprogram.h"
#include "support/windowaccess.h"
#include "ui_jxfront.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Every setpoint request the main window hands to the communication window, with the program
// second at that moment.
class SetpointRequests : public QObject
{
public:
    struct Sent {
        int second;
        double volt;
        int output;
    };
    std::vector<Sent> sent;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == WinMsgEvent::type()) {
            const WinMsg &m = static_cast<WinMsgEvent *>(e)->message;
            if (m.msg == WM_COMM_REQUEST && m.code<CommRequest>() == CommRequest::SendSetpoints)
                sent.push_back({ProgramSeconds, VoltSetpoint, OutputCmd});
        }
        return false;
    }
};

class CurveEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        sim = std::make_unique<PsuSim>(QStringList{"--model", "SPE3103", "--load", "100"});
        ASSERT_TRUE(sim->Started()) << sim->Error().toStdString();
        ForgetEarlierRun();
        // Nor anything of an earlier test's curve program.
        ProgramSeconds = 0;
        ProgramRunning = false;
        ProgramDone = false;
        LastSentStep = 0;
        CurrentStep = 0;
        CurveMarks = TRunMarks{};
        InitModules();
        main = StartProgram(sim->Path());
        ui = FrontForm(*main);
        ASSERT_TRUE(PumpUntil(
            [&] { return main->ConnectionState() == TConnectionState::Running && Connected; },
            10000));
        // The thread's program second outlives a connection (an earlier test's run may have
        // left it standing): back to 0, as Restart does.
        SendMessage(hCommWnd, WM_COMM_REQUEST, CommRequest::ResetProgramSeconds, 0);
        ASSERT_TRUE(sim->WaitForLineCount(sim->Lines().size() + 3, 20000));
        ASSERT_TRUE(PumpUntil([] { return ProgramSeconds == 0; }, 20000));
        qApp->installEventFilter(&requests);
    }
    void TearDown() override
    {
        qApp->removeEventFilter(&requests);
        qunsetenv("JUX_TEST_FILE_DIALOG");
        ProgramRunning = false;
        EndStartedProgram(main);
        sim.reset();
    }

    // Steps of 1 V/0.1 A, 2 V/0.2 A and 3 V/0.3 A, loaded through the File menu.
    void LoadProgram(int seconds)
    {
        const QString path = dir.path() + "/three.time";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 1; i <= 3; ++i)
            f.write(QStringLiteral("Duration00%1=%2\nVolt00%1=%3\nAmpe00%1=%4\n")
                        .arg(i)
                        .arg(seconds)
                        .arg(i * 1000)
                        .arg(i * 100)
                        .toUtf8()
                        .prepend(i == 1 ? "[Curve]\n" : ""));
        f.close();
        qputenv("JUX_TEST_FILE_DIALOG", path.toUtf8());
        ui->readtimingmn->trigger();
        ASSERT_EQ(ui->vacurvesg->rowCount(), 3);
    }
    QStringList SetpointLines() const { return sim->Lines().filter(QRegularExpression("^volt ")); }
    // The setpoint lines the supply received with the output on, in order.
    QStringList LinesWithOutputOn() const
    {
        return SetpointLines().filter(QRegularExpression(";output 1$"));
    }
    static QString Line(int step)
    {
        return QString::asprintf("volt %d.000;curr 0.%d00;output 1", step, step);
    }
    // The requests sent with the output on: the step (by its voltage) and the program second.
    std::vector<SetpointRequests::Sent> SentWithOutputOn() const
    {
        std::vector<SetpointRequests::Sent> on;
        for (const auto &s : requests.sent)
            if (s.output == 1)
                on.push_back(s);
        return on;
    }

    QTemporaryDir dir;
    std::unique_ptr<PsuSim> sim;
    QPointer<TJUXfrontF> main;
    Ui::TJUXfrontF *ui = nullptr;
    SetpointRequests requests;
};

TEST_F(CurveEndToEnd, EachStepReachesTheSupplyAtItsSecondThenTheProgramEnds)
{
    LoadProgram(2);
    ui->statstopmenu->trigger();
    ASSERT_TRUE(PumpUntil([] { return ProgramDone; }, 20000)) << ProgramSeconds;
    EXPECT_FALSE(ProgramRunning);
    EXPECT_GE(ProgramSeconds, 7); // past the end of 6 s
    // "Done." needs the connection too: a supply lost meanwhile shows here.
    EXPECT_TRUE(PumpUntil([&] { return ui->runpan->text() == "Done."; }, 20000))
        << ui->runpan->text().toStdString() << ", connected " << Connected.load() << ", running "
        << (main->ConnectionState() == TConnectionState::Running) << ", last error "
        << LastConnectError.load();

    EXPECT_EQ(LinesWithOutputOn(), QStringList({Line(1), Line(2), Line(3)}))
        << sim->Lines().join(" | ").toStdString();
    // Each step went out while the program's counter stood within that step: step i covers the
    // seconds 2(i-1) to 2i-1, and is sent at the first evaluation that sees it.
    const auto on = SentWithOutputOn();
    ASSERT_EQ(on.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(on[i].volt, i + 1.0);
        EXPECT_GE(on[i].second, 2 * i);
        EXPECT_LT(on[i].second, 2 * (i + 1));
    }
}

TEST_F(CurveEndToEnd, RestartAtTheEndThenStopSwitchesTheOutputOff)
{
    CommForm(*psucomf)->prgrestartmn->setChecked(true);
    LoadProgram(1);
    ui->statstopmenu->trigger();
    // The restart may send its first step's line twice: each line the window gives goes out.
    ASSERT_TRUE(PumpUntil([&] { return LinesWithOutputOn().count(Line(1)) >= 2; }, 20000))
        << sim->Lines().join(" | ").toStdString();
    EXPECT_EQ(LinesWithOutputOn().mid(0, 4), QStringList({Line(1), Line(2), Line(3), Line(1)}))
        << sim->Lines().join(" | ").toStdString();
    EXPECT_TRUE(ProgramRunning);
    EXPECT_TRUE(PumpUntil([&] { return ui->OutputMN->text() == "&OUTPUT !"; }, 20000));
    // Rendered for review: the program running on the curve page.
    EXPECT_TRUE(SaveScreenshot(main->grab(), "main_curve_running.png"));

    ui->statstopmenu->trigger();
    EXPECT_FALSE(ProgramRunning);
    ASSERT_TRUE(PumpUntil([&] { return SetpointLines().last().endsWith(";output 0"); }, 20000));
    EXPECT_TRUE(PumpUntil([&] { return ui->OutputMN->text() == "&output"; }, 20000));
    const int stoppedAt = ProgramSeconds;
    PumpUntil([] { return false; }, 1500);
    EXPECT_EQ(ProgramSeconds, stoppedAt); // the counter stands still while stopped
}

} // namespace
