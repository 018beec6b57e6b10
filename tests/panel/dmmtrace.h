#pragma once
// What the built program reports of its multimeter page on stderr (JUX_TEST_TRACE_DMM), for the
// tests that drive it by X events.
#include <QString>

// The range items of the voltage functions, DC and AC, as the trace lists them.
inline const QString DcItems = QStringLiteral("Auto,200m,2,20,200,1000,Min,Max");
inline const QString AcItems = QStringLiteral("Auto,200m,2,20,200,750,Min,Max");

// The line the page writes when it shows this function and range among these items.
inline QString Shown(int function, int range, const QString &items)
{
    return QStringLiteral("dmm: function %1, range %2 of %3").arg(function).arg(range).arg(items);
}
