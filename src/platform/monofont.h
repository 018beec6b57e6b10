#pragma once
#include <QFont>
#include <QString>

// The fixed-pitch font. The layout names "Lucida Console" for the readouts, the Info page, the
// status bar, the traffic log, the statistics numbers and the graph. MonoFont and WithMonoFamily
// let the system's fixed font stand in where a family is not installed, with the typewriter hint
// so that a substitution still picks a fixed-pitch face. Sizes in pixels.
extern const QString LayoutMonoFamily; // "Lucida Console"
// The family a configuration names, the layout's own where it names none.
const QString &MonoFamilyOrLayout(const QString &configured);
QFont MonoFont(const QString &family, int pixelSize, bool bold = false);
// The same font with the family changed (the same stand-in for a family that is not installed).
QFont WithMonoFamily(const QFont &font, const QString &family);
