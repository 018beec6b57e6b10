#pragma once
// Program start-up.
#include "platform/optparse.h"
#include "platform/winmsg.h"

#include <QStringList>

// Initialises the shared-state modules in their order (before the command line is examined).
void InitModules();

// The command line of this run (arguments after the program name).
const CmdLineOptions &CommandLine();
void SetCommandLine(const QStringList &args);

// The whole start: help box or windows, configuration, options, connection request, message
// loop. Returns the exit code. The QApplication must exist.
int RunDralto(const QStringList &args);

// Creates the windows, applies the command line and creates the beacon (start-up steps 4 to 11),
// without running the message loop; used by RunDralto and by tests.
void CreateAndStart();

// Start-up step 10: the port to connect to, or the help text when no port is known.
void ShowWhatToConnectTo();

// One step of the automatic-connection countdown (WM_MAIN_NOTIFY 8195 with count n).
void AutoConnectCountdown(LParam n);
