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

// While one lives, the program's end goes on with nobody to answer a box: a termination signal or
// the end of the desktop session is being handled. Then what the end has to tell goes to stderr,
// and nothing waits for a click (a logout would hang on it).
class UnattendedEnd
{
public:
    UnattendedEnd();
    ~UnattendedEnd();
    UnattendedEnd(const UnattendedEnd &) = delete;
    UnattendedEnd &operator=(const UnattendedEnd &) = delete;
};
// Whether nobody may be there to answer a box: while an UnattendedEnd lives, and for the rest of
// the run once QuitProgram was called (the program ends without its window being closed).
bool EndIsUnattended();
