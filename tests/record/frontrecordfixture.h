// Recording through the main window: a window whose connection runs, readings added as the
// sampling step adds them, and the status bar read back.
#pragma once

#include "app/programrun.h"
#include "panel/jxfront.h"
#include "platform/datetime.h"
#include "recordfixture.h"
#include "support/windowaccess.h"
#include "ui_jxfront.h"

#include <QStatusBar>
#include <memory>

class FrontRecordTest : public RecordTest
{
protected:
    void SetUp() override
    {
        RecordTest::SetUp();
        w = std::make_unique<TJUXfrontF>();
        ui = FrontForm(*w);
        SetConnectionState(*w, TConnectionState::Running);
        Rec().LastMeasTick = 0;
        Rec().NextFlushTick = GetTickMs() + 1000000;
    }
    void TearDown() override
    {
        qunsetenv("JUX_TEST_DIALOG_ANSWER");
        if (w)
            SetConnectionState(*w, TConnectionState::Disconnected);
        w.reset();
        ForgetQuitRequest();
        DirForSN = false;
        RecordTest::TearDown();
    }
    // One reading of the link, taken by the sampling step.
    void Add(double volt = 1.0, const QString &unit = QStringLiteral("mV"))
    {
        w->AddMeasurementRecord(volt, 0.5, 2.25, 0x41, unit, NextReadingNo());
    }
    QString Status() const { return ui->frontstb->currentMessage(); }

    std::unique_ptr<TJUXfrontF> w;
    Ui::TJUXfrontF *ui = nullptr;
};
