#pragma once
// Date-times as day counts since 30 December 1899 (the fraction is the local time of day), the
// form in which the program keeps and compares time stamps.
#include <QDateTime>
#include <QString>
#include <cstdint>

double DateTimeToDays(const QDateTime &dt);
QDateTime DaysToDateTime(double days);
// The date and the time of day of a day count, to the millisecond, without the time-zone work
// of a QDateTime.
void DaysToDateAndTime(double days, QDate &date, QTime &time);
double NowDays();

// NowDays for a caller that asks many times a second (the poll stamps every graph sample with
// it): the local zone's offset from UTC is worked out once in each second of the clock, which is
// when it can change, and the rest is arithmetic. One clock per thread.
class TDayClock
{
public:
    double NowDays();

private:
    std::int64_t m_offsetSecond = -1; // the second whose offset is known, -1 none
    std::int64_t m_offsetMs = 0;      // local time minus UTC
    bool m_offsetKnown = false;       // false: the C library could not tell the local time
};
// Qt pattern (e.g. "yyMMdd-HHmmss ") applied to a day count.
QString FormatDays(const QString &qtPattern, double days);
// Whole milliseconds from a to b.
qint64 MillisecondsBetween(double a, double b);
