#pragma once
#include <QFont>
#include <QString>

// The fixed-pitch font of the readouts, the Info page and the status bar. The layout names
// "Lucida Console"; where that family is not installed the system's fixed font stands in, with
// the typewriter hint so that a substitution still picks a fixed-pitch face. Sizes in pixels.
extern const QString LayoutMonoFamily; // "Lucida Console"
QFont MonoFont(const QString &family, int pixelSize, bool bold = false);
// The same font with the family changed (the same stand-in for a family that is not installed).
QFont WithMonoFamily(const QFont &font, const QString &family);
