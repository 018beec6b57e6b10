#pragma once
// The run of the program as every window sees it: its command line and the wish to end it.
// Main thread only.
#include "platform/optparse.h"

#include <QStringList>

// The command line of this run (arguments after the program name).
const CmdLineOptions &CommandLine();
void SetCommandLine(const QStringList &args);

// Ends the message loop, also when it is asked for before the loop runs (a signal that arrives
// while the start-up waits for its first requests).
void QuitProgram();
// Whether QuitProgram was called since the last ForgetQuitRequest (the start of a run).
bool QuitRequested();
void ForgetQuitRequest();
