#include "platform/datetime.h"

#include <QTimeZone>
#include <cmath>
#include <ctime>

namespace {

const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;

} // namespace

double DateTimeToDays(const QDateTime &dt)
{
    const QDateTime local = dt.toLocalTime();
    const double day = static_cast<double>(kEpoch.daysTo(local.date()));
    return day + local.time().msecsSinceStartOfDay() / kMsPerDay;
}

void DaysToDateAndTime(double days, QDate &date, QTime &time)
{
    const double whole = std::floor(days);
    qint64 ms = std::llround((days - whole) * kMsPerDay);
    qint64 dayCount = static_cast<qint64>(whole);
    if (ms >= static_cast<qint64>(kMsPerDay)) {
        ms -= static_cast<qint64>(kMsPerDay);
        ++dayCount;
    }
    date = kEpoch.addDays(dayCount);
    time = QTime::fromMSecsSinceStartOfDay(int(ms));
}

QDateTime DaysToDateTime(double days)
{
    QDate date;
    QTime time;
    DaysToDateAndTime(days, date, time);
    return QDateTime(date, time);
}

// The communication thread stamps every graph sample with it. A QDateTime would have the C
// library read the zone again first, which looks at the zone file on disk each time;
// localtime_r takes the zone as the process last read it, and every other local time the
// program works out reads it again.
double NowDays()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    if (!localtime_r(&now.tv_sec, &local))
        return DateTimeToDays(QDateTime::currentDateTime());
    const QDate date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    const int ms = ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000
                   + int(now.tv_nsec / 1000000);
    return static_cast<double>(kEpoch.daysTo(date)) + ms / kMsPerDay;
}

QString FormatDays(const QString &qtPattern, double days)
{
    return DaysToDateTime(days).toString(qtPattern);
}

qint64 MillisecondsBetween(double a, double b)
{
    return std::llround((b - a) * kMsPerDay);
}
