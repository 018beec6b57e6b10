#pragma once
// The U/I curve program in an INI file: section [Curve] with, for each step, the keys
// "Duration", "Volt" and "Ampe" and the step number in three digits (Duration001 ... Ampe999),
// holding whole seconds, millivolts and milliamperes. Program files (*.time) and the
// configuration file store the program this way.
#include "panel/curverules.h"

#include <QString>
#include <cstdint>

class TIniFile;
class TMemIniFile;

extern const QString CurveSection; // "Curve"

// The current program file, a full path (at first the documents folder's "Default.time").
extern QString ProgramFile;

// "Duration" + "001" and the like; step numbers above 999 give "999".
QString CurveKey(const QString &name, int step);

// Volts or amperes as whole thousandths, rounded to the nearest (1.001 V is 1001 mV, not the
// 1000 that cutting 1000.9999... would give) and held within the 32-bit range.
std::int32_t ToThousandths(double value);

// Replaces the [Curve] section with steps 1 to n of tab. Other sections stay.
void WriteCurveSection(TMemIniFile &ini, const TCurveTab &tab, int n);

// Reads all 999 steps into tab: a missing key, or one that is not an integer, reads as -1 (so -1 s,
// or -0.001 V or A). Returns the number of step rows to show: the highest step whose duration is
// 0 or more, or 2 when there is none.
int ReadCurveSection(const TIniFile &ini, TCurveTab &tab);

// A chosen program-file name: ".time" is added unless the name already ends in it (any case).
QString WithTimeExtension(const QString &path);
