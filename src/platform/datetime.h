#pragma once
// Date-times as day counts since 30 December 1899 (the fraction is the local time of day), the
// form in which the program keeps and compares time stamps.
#include <QDateTime>
#include <QString>

double DateTimeToDays(const QDateTime &dt);
QDateTime DaysToDateTime(double days);
// The date and the time of day of a day count, to the millisecond, without the time-zone work
// of a QDateTime.
void DaysToDateAndTime(double days, QDate &date, QTime &time);
double NowDays();
// Qt pattern (e.g. "yyMMdd-HHmmss ") applied to a day count.
QString FormatDays(const QString &qtPattern, double days);
// Whole milliseconds from a to b.
qint64 MillisecondsBetween(double a, double b);
