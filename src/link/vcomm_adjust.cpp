// The Adjustment page of the communication window: measurement-file and graph intervals, the
// multimeter zero and scaling, the automatic-range choice and the multimeter-filter restart timer.
#include "link/vcomm.h"

#include "app/TextToolsB.h"
#include "app/commonvars.h"
#include "app/numtexts.h"
#include "link/commrules.h"
#include "link/vcomm_keys.h"
#include "platform/colors.h"
#include "ui_vcomm.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <array>
#include <atomic>
#include <cstdio>

namespace {

constexpr QChar EnterKey = QChar(13);

// A key in the zero, the multiplier or the addition field. Enter takes the field's text as the
// value (the field's neutral value when the text holds no number); then every key goes through
// the number filter, which also swallows Enter. True when the value was taken.
bool TakeDmmNumberKey(QChar &key, const QLineEdit *edit, std::atomic<double> &value, double neutral)
{
    const bool enter = key == EnterKey;
    if (enter)
        value = DmmNumberFromText(edit->text(), neutral);
    key = NumericKeyFilter(key);
    return enter;
}

// What the page has taken, for the end-to-end tests that drive the built program by X events:
// with JUX_TEST_TRACE_ADJUST set, every Enter in one of its fields writes one line to stderr.
void TraceAdjustment()
{
    static const bool tracing = !qEnvironmentVariableIsEmpty("JUX_TEST_TRACE_ADJUST");
    if (!tracing)
        return;
    std::fprintf(stderr, "adjust: save every %d s, graph every %d ms, zero %s, mul %s, add %s\n",
                 int(SaveMeasEvery), int(GraphAddMs), qPrintable(GeneralNumberText(DmmZero)),
                 qPrintable(GeneralNumberText(DmmMathMul)),
                 qPrintable(GeneralNumberText(DmmMathAdd)));
    std::fflush(stderr);
}

} // namespace

void Tpsucomf::ConnectAdjustmentPage()
{
    KeyPressHook::Install(ui->saveveryed, [this](QChar &k) { saveveryedKeyPress(k); });
    KeyPressHook::Install(ui->AddGraphDelay, [this](QChar &k) { AddGraphDelayKeyPress(k); });
    KeyPressHook::Install(ui->DmmZeroLE, [this](QChar &k) { DmmZeroLEKeyPress(k); });
    KeyPressHook::Install(ui->DmmXmLE, [this](QChar &k) { DmmXmLEKeyPress(k); });
    KeyPressHook::Install(ui->DmmBlusLE, [this](QChar &k) { DmmBlusLEKeyPress(k); });
    KeyPressHook::Install(ui->dmmMathUnitLE, [this](QChar &k) { dmmMathUnitLEKeyPress(k); });
    connect(ui->VoltAuroRangeCB, &QCheckBox::toggled, this, &Tpsucomf::VoltAuroRangeCBChange);
    connect(restartfiltertimer, &QTimer::timeout, this, &Tpsucomf::restartfiltertimerTimer);
}

void Tpsucomf::RefreshAdjustmentPage()
{
    ui->saveveryed->setText(SaveIntervalText(SaveMeasEvery));
    ui->AddGraphDelay->setText(GraphIntervalText(GraphAddMs));
    PostMessage(hCommWnd, WM_COMM_REQUEST, CommRequest::UpdateDmmMathEdits, 0);
    const bool dmm = DmmPresent;
    const std::array<QWidget *, 8> dmmEdits{
        ui->DmmZeroLE, ui->DmmZeroLELabel, ui->DmmXmLE,       ui->DmmXmLELabel,
        ui->DmmBlusLE, ui->DmmBlusLELabel, ui->dmmMathUnitLE, ui->dmmMathUnitLELabel};
    for (QWidget *w : dmmEdits)
        w->setVisible(dmm);
}

void Tpsucomf::saveveryedKeyPress(QChar &Key)
{
    if (Key != EnterKey)
        return;
    SaveMeasEvery = SaveIntervalFromText(ui->saveveryed->text(), SaveMeasEvery);
    ui->saveveryed->setText(SaveIntervalText(SaveMeasEvery));
    TraceAdjustment();
}

void Tpsucomf::AddGraphDelayKeyPress(QChar &Key)
{
    if (Key != EnterKey)
        return;
    GraphAddMs = GraphIntervalFromText(ui->AddGraphDelay->text());
    ui->AddGraphDelay->setText(GraphIntervalText(GraphAddMs));
    TraceAdjustment();
}

void Tpsucomf::DmmZeroLEKeyPress(QChar &Key)
{
    if (TakeDmmNumberKey(Key, ui->DmmZeroLE, DmmZero, 0.0))
        UpdateDmmMathEdits();
}

void Tpsucomf::DmmXmLEKeyPress(QChar &Key)
{
    if (TakeDmmNumberKey(Key, ui->DmmXmLE, DmmMathMul, 1.0))
        UpdateDmmMathEdits();
}

void Tpsucomf::DmmBlusLEKeyPress(QChar &Key)
{
    if (TakeDmmNumberKey(Key, ui->DmmBlusLE, DmmMathAdd, 0.0))
        UpdateDmmMathEdits();
}

void Tpsucomf::dmmMathUnitLEKeyPress(QChar &Key)
{
    if (Key != EnterKey)
        return;
    DmmMathUnit = ui->dmmMathUnitLE->text().left(MaxDmmUnitChars);
    UpdateDmmMathEdits();
}

void Tpsucomf::VoltAuroRangeCBChange()
{
    AutoFix = ui->VoltAuroRangeCB->isChecked();
}

void Tpsucomf::restartfiltertimerTimer()
{
    PostMessage(hCommWnd, WM_COMM_REQUEST, CommRequest::RestartDmmFilter, 0);
    restartfiltertimer->stop();
}

void Tpsucomf::HighlightLabel(QLabel *label, bool on)
{
    QPalette pal = label->parentWidget()->palette();
    if (on)
        pal.setColor(QPalette::WindowText, BgrColor(ColorAux2));
    label->setPalette(pal);
}

void Tpsucomf::UpdateDmmMathEdits()
{
    const double zero = DmmZero, mul = DmmMathMul, add = DmmMathAdd;
    ui->DmmZeroLE->setText(GeneralNumberText(zero));
    ui->DmmXmLE->setText(GeneralNumberText(mul));
    ui->DmmBlusLE->setText(GeneralNumberText(add));
    HighlightLabel(ui->DmmBlusLELabel, !DmmValueIsNeutral(add, 0.0));
    HighlightLabel(ui->DmmXmLELabel, !DmmValueIsNeutral(mul, 1.0));
    HighlightLabel(ui->DmmZeroLELabel, !DmmValueIsNeutral(zero, 0.0));
    HighlightLabel(ui->dmmMathUnitLELabel, !DmmMathUnit.get().isEmpty());
    DmmMathOn = DmmMathActive(mul, add);
    PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::DmmIndicators, 0);
    TraceAdjustment();
}
