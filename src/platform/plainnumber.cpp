/*
 * Reads a finite number after trimming blanks, using the C locale with group separators refused.
 */
#include "platform/plainnumber.h"

#include <QLocale>
#include <cmath>

bool ParsePlainNumber(const QString &text, double &value)
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = c.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}
