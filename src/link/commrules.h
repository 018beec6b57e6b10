#pragma once
// Rules of the communication window that need no window: the setpoint line, the port speed, the
// log's line handling and the adjustment texts.
#include <QString>

// "volt 5.000;curr 1.000;output 1": both values with three decimals and "." whatever the locale.
QString SetpointLine(double volt, double curr, bool outputOn);

// The speed typed in the speed field; DefaultPortSpeed when the text is not a decimal integer.
int BaudFromText(const QString &text);

// The log grows by one entry at a time; once it holds more than this many lines the oldest line
// goes before each new entry, so single-line entries settle at MaxLogLines + 1.
inline constexpr int MaxLogLines = 700;
// A multi-line entry takes as many old lines with it as it adds, so the log stays bounded however
// its entries are shaped.
int LogLinesToDrop(int lineCount, int entryLines);

// Every line break of an entry (CR LF, LF CR, lone CR or LF) as one LF, so that the entry turns
// into as many log lines as it holds and a stray CR never hides inside a line.
QString LogEntryText(const QString &stamp, const QString &line);

// ---- the measurement-file interval ----
// "-" anywhere switches recording off (-1); otherwise seconds by ParseDuration (negative when it
// cannot read the text). A text that is still the one shown for the interval `shown` gives that
// interval again.
int SaveIntervalFromText(const QString &text, int shown);
// "Disabled", or every unit the interval has.
QString SaveIntervalText(int seconds);

// ---- the graph interval ----
inline constexpr int MinGraphAddMs = 25;
// The leading integer of the text (up to the first character other than a digit or "-"), 8 when
// there is none, raised to MinGraphAddMs.
int GraphIntervalFromText(const QString &text);
QString GraphIntervalText(int ms);

// ---- multimeter scaling ----
inline constexpr int MaxDmmUnitChars = 5;
// A decimal number with "." as separator; neutral when the text holds none (or no finite one).
double DmmNumberFromText(const QString &text, double neutral);
// Compared in single precision, so a value that rounds to the neutral one counts as neutral.
bool DmmValueIsNeutral(double value, double neutral);
// Scaling is on when the multiplier or the addition changes the reading.
bool DmmMathActive(double mul, double add);
