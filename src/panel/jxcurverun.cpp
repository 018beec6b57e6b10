// The U/I curve program runner: each evaluation finds the step at the program second (counted
// by the communication thread) and sends its setpoints when it becomes current; Start/Stop,
// Restart and Set position of the Control menu; the main timer that shows the program's state.
#include "app/TextToolsA.h"
#include "app/commonvars.h"
#include "link/vcomm.h"
#include "panel/curverules.h"
#include "panel/displaystate.h"
#include "panel/jxfront.h"
#include "panel/setpointrules.h"
#include "platform/colors.h"
#include "platform/messagebox.h"
#include "ui_jxfront.h"

#include <QMessageBox>

namespace {

constexpr std::uint32_t clRed = 0x0000FF;
constexpr std::uint32_t clYellow = 0x00FFFF;
constexpr std::uint32_t DoneColor = 0xFFFF80;

bool restartOption()
{
    return psucomf && psucomf->RestartProgramAtEnd();
}

QString activeLineText(int step)
{
    return "Active line: " + QString::number(step);
}

} // namespace

void TJUXfrontF::EvaluateCurve()
{
    const int n = std::min(CurveRows(), MaxCurveSteps);
    for (int i = 1; i <= n; ++i)
        ShowStepCells(i);
    CurrentStep = 0;
    const TCurveWalk walk =
        WalkCurve(CurveTab, CurveMarks, n, ProgramSeconds, ProgramRunning, restartOption());
    ShowRunMarks(1, n);
    for (int step : walk.activated)
        ActivateLine(step);
    CurrentStep = walk.current;
    // The restart evaluates the program anew from second 0, nested in this evaluation.
    if (walk.restart)
        restartmClick();
    if (walk.sum < ProgramSeconds) {
        ProgramDone = true;
        ProgramRunning = false;
    }
    OutputRequest = ProgramRunning.load();
    OutputCmd = ProgramRunning ? 1 : 0;
    ui->restimel->setText(SecondsToShortText(ClampSeconds(walk.remainder)));
    ui->tottimel->setText(SecondsToShortText(ClampSeconds(walk.sum)));
    ui->vacurvesg->viewport()->update();
}

void TJUXfrontF::ActivateLine(int i)
{
    CurrentStep = i;
    ui->vacurla->setToolTip(activeLineText(i));
    ui->curveposmn->setText(activeLineText(i));
    const int col = ui->vacurvesg->currentColumn();
    ui->vacurvesg->setCurrentCell(i - 1, col >= 0 ? col : 1);
    const TCurveStep &s = CurveTab[i];
    ui->vacurla->setText(QString::asprintf("%6.3fV %6.3fA", s.Volt, s.Ampere));
    // A step, from a file or a cell, is held to the model's range as a typed setpoint is.
    SetSetpoints(ClampSetpoint(s.Volt, MaxVolt), ClampSetpoint(s.Ampere, MaxAmp));
    // Each step's setpoints go to the supply once, when it becomes current.
    if (CurrentStep != LastSentStep) {
        SendSetpoints();
        LastSentStep = CurrentStep;
    }
}

void TJUXfrontF::statstopmenuClick()
{
    ProgramDone = false;
    ui->tabInfo->setCurrentWidget(ui->Tabcurve);
    ui->vacurvesg->setFocus();
    LastStatusBits = StatusBitsUnknown;
    ProgramRunning = !ProgramRunning;
    LastSentStep = -1;
    EvaluateCurve();
    SendSetpoints();
    Delay(100);
}

void TJUXfrontF::restartmClick()
{
    ui->tabInfo->setCurrentWidget(ui->Tabcurve);
    ui->vacurvesg->setFocus();
    SendMessage(hCommWnd, WM_COMM_REQUEST, CommRequest::ResetProgramSeconds, 0);
    ProgramSeconds = 0;
    LastSentStep = -1;
    CurrentStep = -1;
    const int n = std::min(CurveRows(), MaxCurveSteps);
    // The evaluation below walks from these marks and shows what it leaves.
    std::fill(CurveMarks.begin() + 1, CurveMarks.begin() + 1 + n, TRunMark::Waiting);
    ProgramRunning = true;
    EvaluateCurve();
    SendSetpoints();
}

void TJUXfrontF::setactualmnClick()
{
    QMessageBox box(QMessageBox::Question, "Warning - Reset position!",
                    "Do you want to set current line as actual position in the program?",
                    QMessageBox::Yes | QMessageBox::No, this);
    if (ExecMessageBox(box) != QMessageBox::Yes)
        return;
    const int r = ui->vacurvesg->currentRow() + 1;
    const int n = std::min(CurveRows(), MaxCurveSteps);
    CurrentStep = r;
    ui->vacurla->setToolTip(activeLineText(r));
    ui->curveposmn->setText(activeLineText(r));
    const std::int32_t start = ClampSeconds(DurationSum(CurveTab, 1, r - 1));
    if (r >= 1 && r <= n) {
        std::fill(CurveMarks.begin() + r, CurveMarks.begin() + 1 + n, TRunMark::Waiting);
        ShowRunMarks(r, n);
    }
    SendMessage(hCommWnd, WM_COMM_REQUEST, CommRequest::SetProgramSeconds, start);
    ui->restimel->setText(SecondsToShortText(start));
    ui->vacurvesg->viewport()->update();
}

void TJUXfrontF::HlavnyCasovacTimer()
{
    // The readings whose notifications were not posted (the display was busy) or not yet served.
    TakeLinkReadings();
    if (!FirstShowDone)
        return;
    ui->runtimem->setText(SecondsToWdhmsText(ProgramSeconds));
    QString caption;
    QColor colour;
    const bool disconnected = m_connection == TConnectionState::Disconnected;
    if (disconnected && ProgramRunning) {
        caption = "FAILED";
        colour = BgrColor(clRed);
    } else if (ProgramRunning) {
        caption = "Running...";
        colour = BgrColor(clYellow);
    } else if (!disconnected && ProgramDone) {
        caption = "Done.";
        colour = BgrColor(DoneColor);
        ui->runtimem->setText("?s");
        LastStatusBits = StatusBitsUnknown;
    } else if (!disconnected) {
        caption = "Stopped!";
    }
    if (!caption.isEmpty()) {
        ui->runpan->setText(caption);
        // The default colour is the window's own: no background of the panel's own.
        ui->runpan->setAutoFillBackground(colour.isValid());
        if (colour.isValid() && ui->runpan->palette().color(QPalette::Window) != colour) {
            QPalette pal = ui->runpan->palette();
            pal.setColor(QPalette::Window, colour);
            ui->runpan->setPalette(pal);
        }
    }
    ui->statstopmenu->setText(ProgramRunning ? "S&TOP" : "S&TART");
    ui->singlemeasuremn->setEnabled(MeasPaused);
    if (SplashPending) {
        DrawSplashPicture();
        SplashPending = false;
    }
}
