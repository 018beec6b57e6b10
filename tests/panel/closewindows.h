#pragma once
// Ends a test's run of the real windows as the program's end does: the main window closes without
// asking, the link hands the supply back and ends, and the other windows go.
#include "app/commonvars.h"
#include "link/vcomm.h"
#include "panel/jxfront.h"
#include "record/jxgraf.h"
#include "support/pump.h"
#include "ui_jxfront.h"

#include <QPointer>

inline void CloseProgramWindows(QPointer<TJUXfrontF> &main)
{
    if (main) {
        SetTag(main->ui->connectmi, 2); // no question on the way out
        main->close();
    }
    PumpUntil([&] { return main.isNull(); }, 2000);
    PumpUntil([] { return !Connected; }, 3000);
    PumpUntil([] { return false; }, 100); // the thread's last messages and its own deletion
    delete NgrafF;
    NgrafF = nullptr;
    delete psucomf;
    psucomf = nullptr;
    JUXfrontF = nullptr;
}
