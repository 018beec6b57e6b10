#pragma once
// Ends what CreateAndStart made in a test: closes the main window without the question, lets
// the link thread finish and end, then frees the graph and communication windows.
#include "app/commonvars.h"
#include "link/clnttcpth.h"
#include "link/vcomm.h"
#include "panel/jxfront.h"
#include "record/jxgraf.h"
#include "support/pump.h"
#include "support/windowaccess.h"
#include "ui_jxfront.h"

#include <QPointer>

inline void EndStartedProgram(QPointer<TJUXfrontF> &main)
{
    if (main) {
        SetConnectionState(*main, TConnectionState::Disconnected);
        main->close();
    }
    // Generous bounds: they only limit a failure, and a busy machine stretches every step.
    PumpUntil([&] { return main.isNull(); }, 20000);
    PumpUntil([] { return TClntTcpTh::RunningCount() == 0; }, 20000);
    PumpUntil([] { return false; }, 100); // the thread's last messages and its own deletion
    delete NgrafF;
    NgrafF = nullptr;
    delete psucomf;
    psucomf = nullptr;
    JUXfrontF = nullptr;
}
