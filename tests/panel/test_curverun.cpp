// The U/I curve runner in the main window: evaluations at program seconds, Start/Stop,
// Restart, Set position and the main timer's texts.
#include "curvefixture.h"

#include "link/vcomm.h"
#include "support/windowaccess.h"

namespace {

class CurveRun : public CurveTest
{
protected:
    void SetUp() override
    {
        CurveTest::SetUp();
        SetGrid({{"10", "1", "0.1"}, {"20", "5.05", "0.123"}, {"30", "3", "0.3"}});
        SetConnectionState(*w, TConnectionState::Running);
    }
    // A reading while the program runs: the display update, then the evaluation.
    void ReadingAt(int second)
    {
        ProgramSeconds = second;
        Notify(MainNotify::FullUpdate, 190);
    }
    std::string Marks() const { return Column(1); }
    int Sent() const { return comm->Count(CommRequest::SendSetpoints); }
};

TEST_F(CurveRun, EachStepIsSentOnceAtItsSecond)
{
    w->statstopmenuClick();
    EXPECT_TRUE(ProgramRunning);
    // The step is sent as it is activated, then once more with the output on.
    ASSERT_EQ(Sent(), 2);
    EXPECT_EQ(comm->requests[0].volt, 1.0);
    EXPECT_EQ(comm->requests[0].outputCmd, 0);
    EXPECT_EQ(comm->requests[1].outputCmd, 1);
    EXPECT_EQ(Marks(), "0m 10s|Waiting|Waiting");
    EXPECT_EQ(ui->curveposmn->text(), "Active line: 1");

    for (int s = 1; s <= 9; ++s)
        ReadingAt(s);
    EXPECT_EQ(Sent(), 2);
    // A setpoint typed meanwhile is replaced by the step's at the next evaluation, unsent.
    VoltSetpoint = 7.0;
    ReadingAt(10);
    ASSERT_EQ(Sent(), 3);
    EXPECT_EQ(comm->Last(CommRequest::SendSetpoints)->volt, 5.05);
    EXPECT_EQ(comm->Last(CommRequest::SendSetpoints)->curr, 0.123);
    EXPECT_EQ(comm->Last(CommRequest::SendSetpoints)->outputCmd, 1);
    EXPECT_EQ(ui->voltsb->value(), 50);
    EXPECT_EQ(ui->ampssb->value(), 12);
    EXPECT_EQ(ui->vacurla->text(), " 5.050V  0.123A");
    EXPECT_EQ(Marks(), "Done|0m 20s|Waiting");
    VoltSetpoint = 7.0;
    ReadingAt(15);
    EXPECT_EQ(VoltSetpoint, 5.05);
    EXPECT_EQ(ui->volted->text(), "5.050");
    EXPECT_EQ(ui->restimel->text(), "0m 50s");
    EXPECT_EQ(ui->tottimel->text(), "1m 0s");
    ReadingAt(30);
    EXPECT_EQ(Sent(), 4);
    EXPECT_EQ(comm->Last(CommRequest::SendSetpoints)->volt, 3.0);
    EXPECT_EQ(CurrentStep, 3);

    ReadingAt(60); // no step is current, the program still runs this second
    EXPECT_TRUE(ProgramRunning);
    EXPECT_EQ(CurrentStep, 0);
    ReadingAt(61); // the end: nothing is sent, the supply keeps the last step
    EXPECT_FALSE(ProgramRunning);
    EXPECT_TRUE(ProgramDone);
    EXPECT_FALSE(OutputRequest);
    EXPECT_EQ(Sent(), 4);
    EXPECT_EQ(Marks(), "Done|Done|Done");
    w->HlavnyCasovacTimer();
    EXPECT_EQ(ui->runpan->text(), "Done.");
    EXPECT_EQ(ui->runtimem->text(), "?s");

    // Start after the end, without the restart option: done again at once.
    w->statstopmenuClick();
    EXPECT_FALSE(ProgramRunning);
    EXPECT_TRUE(ProgramDone);
}

TEST_F(CurveRun, StopSendsTheOutputOff)
{
    ProgramSeconds = 12;
    w->statstopmenuClick();
    EXPECT_EQ(comm->Last(CommRequest::SendSetpoints)->outputCmd, 1);
    EXPECT_EQ(CurrentStep, 2);
    w->statstopmenuClick();
    EXPECT_FALSE(ProgramRunning);
    EXPECT_FALSE(ProgramDone);
    EXPECT_EQ(comm->Last(CommRequest::SendSetpoints)->outputCmd, 0);
    EXPECT_EQ(comm->Last(CommRequest::SendSetpoints)->volt, 5.05);
    w->HlavnyCasovacTimer();
    EXPECT_EQ(ui->runpan->text(), "Stopped!");
    EXPECT_EQ(ui->statstopmenu->text(), "S&TART");
}

TEST_F(CurveRun, SetPositionMovesTheThreadsCounter)
{
    ReadingAt(5);
    w->statstopmenuClick();
    ui->vacurvesg->setCurrentCell(2, 2);
    {
        BoxAnswerer no(QMessageBox::No);
        w->setactualmnClick();
        EXPECT_EQ(no.captions, QStringList{"Warning - Reset position!"});
    }
    EXPECT_EQ(comm->Count(CommRequest::SetProgramSeconds), 0);
    BoxAnswerer yes(QMessageBox::Yes);
    w->setactualmnClick();
    ASSERT_EQ(comm->Count(CommRequest::SetProgramSeconds), 1);
    EXPECT_EQ(comm->Last(CommRequest::SetProgramSeconds)->arg, 30);
    EXPECT_EQ(ui->restimel->text(), "0m 30s");
    EXPECT_EQ(CurrentStep, 3);
    EXPECT_EQ(ui->curveposmn->text(), "Active line: 3");
    EXPECT_EQ(Marks(), "0m 5s|Waiting|Waiting");
    // The thread's next reading brings the new second: step 3 is sent.
    ReadingAt(30);
    EXPECT_EQ(comm->Last(CommRequest::SendSetpoints)->volt, 3.0);
}

// While the program runs its rows stay as they are: Insert, Delete and Append are refused like
// cell edits, and the supply gets what the program would have sent without them.
TEST_F(CurveRun, RowsStayAsTheyAreWhileTheProgramRuns)
{
    const struct {
        const char *name;
        QPushButton *button;
    } operations[] = {{"Insert", ui->insertva}, {"Delete", ui->deleteva}, {"Append", ui->appendva}};
    for (const auto &op : operations) {
        SCOPED_TRACE(op.name);
        w->restartmClick();
        ReadingAt(15); // step 2 is sent and current
        ASSERT_EQ(CurrentStep, 2);
        const std::size_t before = comm->requests.size();
        ui->frontstb->clearMessage();
        ui->vacurvesg->setCurrentCell(1, 2); // the running step's row
        op.button->click();
        EXPECT_EQ(ui->frontstb->currentMessage().toStdString(),
                  " Disabled while program running...");
        EXPECT_EQ(Column(0), " 1| 2| 3");
        EXPECT_EQ(Column(3), "1.000|5.050|3.000");
        EXPECT_EQ(Marks(), "Done|0m 15s|Waiting");
        for (int second : {16, 29, 30, 45, 60, 61})
            ReadingAt(second);
        EXPECT_TRUE(ProgramDone);
        std::vector<double> sent;
        for (std::size_t i = before; i < comm->requests.size(); ++i)
            if (comm->requests[i].code == CommRequest::SendSetpoints)
                sent.push_back(comm->requests[i].volt);
        EXPECT_EQ(sent, std::vector<double>{3.0});
    }
    // Stopped, the rows change again.
    w->insertvaClick();
    EXPECT_EQ(ui->vacurvesg->rowCount(), 4);
}

class CurveRestart : public CurveTest
{
protected:
    void SetUp() override
    {
        CurveTest::SetUp();
        commWindow = std::make_unique<Tpsucomf>();
        psucomf = commWindow.get();
        CommForm(*psucomf)->prgrestartmn->setChecked(true);
        comm = std::make_unique<CommRecorder>(); // in place of the window's own handle
        SetConnectionState(*w, TConnectionState::Running);
    }
    void TearDown() override
    {
        CurveTest::TearDown();
        psucomf = nullptr;
        commWindow.reset();
    }
    std::unique_ptr<Tpsucomf> commWindow;
};

TEST_F(CurveRestart, TheEndRestartsFromSecondZero)
{
    SetGrid({{"10", "1", "0.1"}, {"20", "2", "0.2"}});
    w->statstopmenuClick();
    ProgramSeconds = 30;
    Notify(MainNotify::FullUpdate, 190);
    ASSERT_EQ(comm->Count(CommRequest::ResetProgramSeconds), 1);
    EXPECT_EQ(ProgramSeconds, 0);
    EXPECT_TRUE(ProgramRunning);
    EXPECT_EQ(CurrentStep, 1);
    EXPECT_EQ(comm->Last(CommRequest::SendSetpoints)->volt, 1.0);
    EXPECT_EQ(Column(1), "0m 10s|Waiting");
}

// A program of no length would be at its end again right after each restart.
TEST_F(CurveRestart, AProgramOfNoLengthEndsInstead)
{
    SetGrid({{"0", "1", "0.1"}});
    w->statstopmenuClick();
    ProgramSeconds = 1;
    Notify(MainNotify::FullUpdate, 190);
    EXPECT_EQ(comm->Count(CommRequest::ResetProgramSeconds), 0);
    EXPECT_FALSE(ProgramRunning);
    EXPECT_TRUE(ProgramDone);
    w->restartmClick();
    EXPECT_EQ(comm->Count(CommRequest::ResetProgramSeconds), 1);
    EXPECT_TRUE(ProgramRunning); // restarted once, at second 0, and no more
}

TEST_F(CurveTest, TimerShowsTheProgramState)
{
    const QColor none;
    const struct {
        TConnectionState connection;
        bool running;
        bool done;
        const char *caption;
        QColor colour; // of the panel, invalid: no colour of its own
    } cases[] = {
        {TConnectionState::Running, true, false, "Running...", QColor(255, 255, 0)},
        {TConnectionState::Disconnected, true, false, "FAILED", QColor(255, 0, 0)},
        {TConnectionState::Running, false, true, "Done.", QColor(128, 255, 255)},
        {TConnectionState::Disconnected, false, false, "Done.",
         QColor(128, 255, 255)}, // disconnected: unchanged
        {TConnectionState::Running, false, false, "Stopped!", none},
    };
    ProgramSeconds = 3725;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption);
        SetConnectionState(*w, c.connection);
        ProgramRunning = c.running;
        ProgramDone = c.done;
        w->HlavnyCasovacTimer();
        EXPECT_EQ(ui->runpan->text().toStdString(), c.caption);
        EXPECT_EQ(ui->runpan->autoFillBackground(), c.colour.isValid());
        if (c.colour.isValid()) {
            EXPECT_EQ(ui->runpan->palette().color(QPalette::Window), c.colour);
        }
        EXPECT_EQ(ui->statstopmenu->text(), c.running ? "S&TOP" : "S&TART");
    }
    EXPECT_EQ(ui->runtimem->text(), " 0w 0d 1h 2m 5s");
    EXPECT_FALSE(SplashPending);
    MeasPaused = true;
    w->HlavnyCasovacTimer();
    EXPECT_TRUE(ui->singlemeasuremn->isEnabled());
    MeasPaused = false;
    w->HlavnyCasovacTimer();
    EXPECT_FALSE(ui->singlemeasuremn->isEnabled());
}

} // namespace
