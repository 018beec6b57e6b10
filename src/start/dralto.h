#pragma once
// Program start-up. The command line it is given and the wish to end the run are shared state
// (app/programrun.h), which comes with this header.
#include "app/programrun.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// Puts the user folders and the shared state as a start needs them (before the command line is
// examined).
void InitModules();

// The whole start: help box or windows, configuration, options, connection request, message
// loop. Returns the exit code. The QApplication must exist.
int RunDralto(const QStringList &args);

// Creates the windows, applies the command line and creates the beacon, without running the
// message loop; used by RunDralto and by tests.
void CreateAndStart();
// Its two halves: the windows with their configuration and macro buttons, then the command
// line, the connection at start-up, the port text and the beacon. A test may change what the
// configuration would have set in between.
void CreateWindowsAndLoadConfiguration();
void ApplyCommandLine();

// Where the main window goes for a position asked for on the command line: the same place when
// enough of the window stays on the nearest screen area to take hold of it, else moved as little
// as needed to keep it so.
QPoint ReachablePosition(QPoint wanted, QSize window, const QList<QRect> &areas);

// The port to connect to in the device information, or the help text when no port is known.
void ShowWhatToConnectTo();
