#pragma once
// Numbers as the supply, the files and the number fields write them: "." as the decimal point,
// no group separators ("1,000" is no number), blanks around allowed, finite only.
#include <QString>

// True with the number in value; false (value untouched) when the text is no such number.
bool ParsePlainNumber(const QString &text, double &value);
