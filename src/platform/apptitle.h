#pragma once
#include <QString>

// The application title (what a taskbar would show for the program as a whole). Main thread.
void SetApplicationTitle(const QString &title);
QString ApplicationTitle();
