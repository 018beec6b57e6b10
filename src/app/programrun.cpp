/*
 * Keeps the run's command line, its quit wish and a count of living UnattendedEnd objects in
 * file-local state; EndIsUnattended reads the last two together.
 */
#include "app/programrun.h"

#include <QCoreApplication>
#include <memory>

namespace {

std::unique_ptr<CmdLineOptions> commandLine = std::make_unique<CmdLineOptions>(QStringList());

// QCoreApplication::quit does nothing before the loop runs, so the wish is kept here too.
bool quitRequested = false;
// Counts nested UnattendedEnd objects, so an inner one ending leaves the end unattended while an
// outer one still lives.
int unattendedDepth = 0;

} // namespace

const CmdLineOptions &CommandLine()
{
    return *commandLine;
}

void SetCommandLine(const QStringList &args)
{
    commandLine = std::make_unique<CmdLineOptions>(args);
}

void QuitProgram()
{
    quitRequested = true;
    QCoreApplication::quit();
}

bool QuitRequested()
{
    return quitRequested;
}

void ForgetQuitRequest()
{
    quitRequested = false;
}

UnattendedEnd::UnattendedEnd()
{
    ++unattendedDepth;
}

UnattendedEnd::~UnattendedEnd()
{
    --unattendedDepth;
}

bool EndIsUnattended()
{
    return quitRequested || unattendedDepth > 0;
}
