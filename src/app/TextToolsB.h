#pragma once

#include <QChar>
#include <QString>
#include <cstdint>

// Key filters for number fields, fixed-width decimal texts and a control-character stripper.

// What the number filter puts in place of a typed comma or point; kept at "." so that every
// number the program reads or writes uses the same separator.
inline constexpr QChar DecimalChar = QChar(u'.');

// Key filters: the result replaces the typed key; QChar(0) swallows it.
QChar NumericKeyFilter(QChar c);
QChar IntegerKeyFilter(QChar c);

// The characters of text that the number filter would let through, unchanged (a comma stays a
// comma).
QString KeepNumericChars(const QString &text);

QString ByteToDec3(std::uint8_t b);
// Values above 999 are written as "999".
QString WordToDec3(std::uint16_t w);

// Drops every character with a code of 30 or less, line ends and tabs included.
QString StripControlChars(const QString &text);
