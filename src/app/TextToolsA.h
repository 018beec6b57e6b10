#pragma once

#include <QString>

// Command escapes, duration input and the duration/clock texts shown on the panels.

// Expands the escapes an operator can type in a command text: \n CR LF, \t TAB, \s blank,
// \e ESC, and \z which vanishes (lets a command end in a literal backslash sequence).
QString EscapeToControlChars(const QString &text);

// Reads a duration such as "90", "1h30m" or "2d 3h" into seconds; -3 when it cannot be read.
int ParseDuration(const QString &text);

// Graph time axis: " 1:02:03", " 2:03.45" or "03.456"; whole days are dropped.
QString MsToClockText(int ms);

// Fixed-width " 0w 0d 1h 2m 5s".
QString SecondsToWdhmsText(int seconds);

// The two leading units: "1w 1d 1h", "1h 2m", "0m 45s".
QString SecondsToShortText(int seconds);

// Every unit from the leading one down to seconds: "1h 2m 5s".
QString SecondsToLongText(int seconds);

// Every unit the duration has, and no other: "1h 1m 1s", "1h 1s", "2d", "45s". The text of a
// duration shown for editing: ParseDuration reads it back as the same duration, so a value shown
// and taken again unchanged stays what it was.
QString SecondsToExactText(int seconds);

QString IntToText(int value);
