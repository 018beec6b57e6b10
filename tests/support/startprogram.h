#pragma once
// Starts the whole program in a test, as a run with "//address=<port> /c" on its command line
// does: windows, configuration, the connection asked for, the main window shown. EndStartedProgram
// (support/endprogram.h) ends it.
//
//   ForgetEarlierRun();
//   InitModules();
//   ... what the test puts in place of a configuration file ...
//   main = StartProgram(sim->Path());
#include "app/commonvars.h"
#include "panel/displaystate.h"
#include "panel/jxfront.h"
#include "start/dralto.h"
#include "support/sharedstate.h"

#include <QString>

// A test program starts the program many times: nothing of an earlier run's reading, output
// state or settings is left for the next one, and the new main window's showing is its first
// (which starts its timer).
inline void ForgetEarlierRun()
{
    ResetSharedState();
    LastStatusBits = 0;
}

// The rest of the start, after InitModules; returns the main window.
inline TJUXfrontF *StartProgram(const QString &port)
{
    SetCommandLine({"//address=" + port, "/c"});
    CreateAndStart();
    JUXfrontF->show();
    return JUXfrontF;
}
