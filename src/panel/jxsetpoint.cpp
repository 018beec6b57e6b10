// Setpoint entry (edit and Enter, scroll bar, mouse wheel, Alt+V / Alt+A) and output switching.
// Every path ends in the communication window's request SendSetpoints, which queues the setpoint
// line.
#include "app/TextToolsB.h"
#include "app/commonvars.h"
#include "app/fieldkeys.h"
#include "app/numtexts.h"
#include "panel/displaystate.h"
#include "panel/jxfront.h"
#include "panel/setpointrules.h"
#include "ui_jxfront.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QWheelEvent>

struct TJUXfrontF::SetpointSet {
    QLineEdit *edit;
    QScrollBar *bar;
    std::atomic<double> &setpoint;
    std::atomic<double> &modelMax;
    TSetpointScale scale;
    const char *quantity; // as the status bar names it
    const char *unit;
};

TJUXfrontF::SetpointSet TJUXfrontF::VoltSet() const
{
    return {ui->volted, ui->voltsb, VoltSetpoint, MaxVolt, VoltScale, "voltage", "V"};
}

TJUXfrontF::SetpointSet TJUXfrontF::AmpSet() const
{
    return {ui->amped, ui->ampssb, CurrSetpoint, MaxAmp, AmpScale, "current", "A"};
}

void TJUXfrontF::SendSetpoints()
{
    OutputCmd = OutputRequest ? 1 : 0;
    SendMessage(hCommWnd, WM_COMM_REQUEST, CommRequest::SendSetpoints, 0);
}

// Both setpoints, shown in their edits and thumbs (a step of the program, or the values the
// window opens with). The thumbs follow the setpoints: moving them must not round the setpoints
// to a position.
void TJUXfrontF::SetSetpoints(double volt, double amp)
{
    SetpointLock = true;
    VoltSetpoint = volt;
    CurrSetpoint = amp;
    ui->volted->setText(QString::asprintf("%.3f", volt));
    ui->amped->setText(QString::asprintf("%.3f", amp));
    ui->voltsb->setValue(SetpointPosition(volt, VoltScale));
    ui->ampssb->setValue(SetpointPosition(amp, AmpScale));
    SetpointLock = false;
}

// Values that stood before the supply was known (typed, or a step of a program loaded at start)
// are held to its maxima once it is identified, and the fields show what is held.
void TJUXfrontF::HoldSetpointsToModel()
{
    for (const SetpointSet &s : {VoltSet(), AmpSet()}) {
        const double held = ClampSetpoint(s.setpoint, s.modelMax);
        if (held == s.setpoint)
            continue;
        SetpointLock = true;
        s.setpoint = held;
        s.edit->setText(QString::asprintf("%.3f", held));
        s.bar->setValue(SetpointPosition(held, s.scale));
        SetpointLock = false;
    }
}

// ---- typed value ----

void TJUXfrontF::TakeTypedSetpoint(const SetpointSet &s)
{
    const QString text = s.edit->text();
    const std::optional<double> typed = ParseSetpointText(text);
    // A slip of the keyboard must not drop a live load to 0: the setpoint stays, the field shows
    // it again, selected for the next try, and nothing is sent.
    if (!typed) {
        const double kept = s.setpoint;
        s.edit->setText(GeneralNumberText(kept));
        s.edit->selectAll();
        ui->frontstb->showMessage(RefusedNumberText(
            text, QLatin1String(s.quantity), GeneralNumberText(kept), QLatin1String(s.unit)));
        return;
    }
    double value = *typed;
    SetpointLock = true;
    value = ClampSetpoint(value, s.modelMax);
    s.setpoint = value;
    s.bar->setValue(SetpointPosition(value, s.scale));
    s.edit->setText(GeneralNumberText(value));
    SendSetpoints();
    SetpointLock = false;
}

void TJUXfrontF::SetpointKeyPress(const SetpointSet &s, QChar &Key)
{
    if (Key == QChar(13))
        TakeTypedSetpoint(s);
    Key = NumericKeyFilter(Key);
}

void TJUXfrontF::voltedKeyPress(QChar &Key)
{
    SetpointKeyPress(VoltSet(), Key);
}
void TJUXfrontF::ampedKeyPress(QChar &Key)
{
    SetpointKeyPress(AmpSet(), Key);
}

// ---- scroll bar ----

void TJUXfrontF::SetpointScrollChange(const SetpointSet &s)
{
    if (!FirstShowDone || SetpointLock)
        return;
    const int position = s.bar->value();
    s.setpoint = PositionValue(position, s.scale);
    s.edit->setText(PositionText(position, s.scale));
    // Only the operator's own moves send; the program's moves send where they are made.
    if (focusWidget() == s.bar)
        SendSetpoints();
}

void TJUXfrontF::voltsbChange()
{
    SetpointScrollChange(VoltSet());
}
void TJUXfrontF::ampssbChange()
{
    SetpointScrollChange(AmpSet());
}

// ---- mouse wheel ----

void TJUXfrontF::SetpointWheel(const SetpointSet &s, int step)
{
    s.bar->setValue(s.bar->value() + step);
    // Sent directly: the line carries the output command as it was last set.
    SendMessage(hCommWnd, WM_COMM_REQUEST, CommRequest::SendSetpoints, 0);
}

// A wheel turn over an edit or over its scroll bar: whole steps, each one sent. The bar never
// moves by the wheel on its own: without the focus its change handler sends nothing, and the
// panel would show a setpoint that the supply never got (and send it with the next line).
void TJUXfrontF::SetpointWheelTurned(bool volt, int delta)
{
    const int steps = TakeWheelSteps(volt ? m_voltWheel : m_ampWheel, delta);
    for (int i = 0; i < std::abs(steps); ++i) {
        if (steps > 0)
            volt ? voltedMouseWheelUp() : ampedMouseWheelUp();
        else
            volt ? voltedMouseWheelDown() : ampedMouseWheelDown();
    }
}

void TJUXfrontF::voltedMouseWheelDown()
{
    SetpointWheel(VoltSet(), -1);
}
void TJUXfrontF::voltedMouseWheelUp()
{
    SetpointWheel(VoltSet(), +1);
}
void TJUXfrontF::ampedMouseWheelDown()
{
    SetpointWheel(AmpSet(), -1);
}
void TJUXfrontF::ampedMouseWheelUp()
{
    SetpointWheel(AmpSet(), +1);
}

// ---- focus ----

void TJUXfrontF::voltedEnter()
{
    m_voltFieldColor = clDefault;
}
void TJUXfrontF::voltedExit()
{
    m_voltFieldColor = 0;
}
void TJUXfrontF::ampedEnter()
{
    m_ampFieldColor = clDefault;
}
void TJUXfrontF::ampedExit()
{
    m_ampFieldColor = 0;
}

void TJUXfrontF::nastvoltExecute()
{
    FocusFieldForTyping(ui->volted);
}
void TJUXfrontF::nastprudExecute()
{
    FocusFieldForTyping(ui->amped);
}

// The edits' events, turned into the handlers above.
bool TJUXfrontF::SetpointEditEvent(bool volt, QEvent *e)
{
    const SetpointSet s = volt ? VoltSet() : AmpSet();
    switch (e->type()) {
    case QEvent::FocusIn: volt ? voltedEnter() : ampedEnter(); return false;
    case QEvent::FocusOut: volt ? voltedExit() : ampedExit(); return false;
    case QEvent::Wheel:
        SetpointWheelTurned(volt, static_cast<QWheelEvent *>(e)->angleDelta().y());
        return true;
    case QEvent::KeyPress: {
        auto *ke = static_cast<QKeyEvent *>(e);
        const bool enter = ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter;
        // Keys that type nothing (arrows, Home) and shortcuts (Ctrl+C, Ctrl+V) are the edit's own
        // business; only typed characters go through the key filter. Delete, Escape and Tab come
        // with a control character as their text (DEL, ESC, HT) but type none either: Delete
        // deletes and Tab moves the focus on. Backspace goes through the filter, which keeps it.
        const bool command =
            ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        const QString text = ke->text();
        const bool control = !text.isEmpty() && text.at(0) != QChar(8)
                             && (text.at(0).unicode() < 0x20 || text.at(0).unicode() == 0x7F);
        if (!enter && (text.isEmpty() || command || control))
            return false;
        QChar key = enter ? QChar(13) : text.at(0);
        const QChar typed = key;
        volt ? voltedKeyPress(key) : ampedKeyPress(key);
        if (key.isNull())
            return true;
        if (key != typed) {
            s.edit->insert(QString(key));
            return true;
        }
        return false;
    }
    default: return false;
    }
}

// ---- output ----

void TJUXfrontF::OutputMNClick()
{
    OutputRequest = !OutputRequest;
    ApplyOutputSwitch();
}

void TJUXfrontF::outputClick()
{
    OutputMNClick();
}

// The Output panel's mouse events. A click is a release over the panel: a press dragged off it
// switches nothing. A double click reaches the panel as press, release, double click, release:
// it is one click, so the release that ends it switches nothing.
bool TJUXfrontF::OutputPanelEvent(QEvent *e)
{
    const bool mouse = e->type() == QEvent::MouseButtonPress
                       || e->type() == QEvent::MouseButtonDblClick
                       || e->type() == QEvent::MouseButtonRelease;
    if (!mouse)
        return false;
    const auto *me = static_cast<QMouseEvent *>(e);
    if (me->button() != Qt::LeftButton)
        return false;
    switch (e->type()) {
    case QEvent::MouseButtonPress: m_outputDoubleClick = false; return false;
    case QEvent::MouseButtonDblClick: m_outputDoubleClick = true; return true;
    default:
        if (m_outputDoubleClick)
            m_outputDoubleClick = false;
        else if (ui->Output->rect().contains(me->position().toPoint()))
            outputClick();
        return true;
    }
}

void TJUXfrontF::ApplyOutputSwitch()
{
    const bool on = OutputRequest;
    const unsigned switchNo = ++m_outputSwitches;
    OutputCmd = on ? 1 : 0;
    bool superseded = false;
    if (ui->OnOutpuClearStatMN->isChecked()) {
        if (on)
            ClearStatRequest = true;
        m_statisticsPaused = !on;
        QCoreApplication::processEvents();
        QThread::msleep(3);
        QCoreApplication::processEvents();
        // What ran meanwhile must not change what is sent: a reading may have set the request
        // from the supply's status word, and the operator's choice stands over it; a switch
        // made meanwhile has already sent the operator's later choice.
        superseded = switchNo != m_outputSwitches;
        if (!superseded)
            OutputRequest = on;
    }
    if (!superseded)
        SendSetpoints();
    if (ProgramRunning && !on)
        ProgramRunning = false;
    if (MeasPaused)
        PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::MeasureCountdown, 10);
}
