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

namespace {

// Days from the day count's start to 1 January 1970, the clock's.
constexpr std::int64_t kUnixEpochDays = 25569;
constexpr std::int64_t kMsPerDayInt = 86400000;

// The local time's offset from UTC in the given second, as the C library worked out the zone when
// the process last read it (a QDateTime would have it read the zone again first, which looks at
// the zone file on disk each time; every other local time the program works out reads it again).
bool LocalOffsetMs(time_t second, std::int64_t &offsetMs)
{
    tm local{};
    if (!localtime_r(&second, &local))
        return false;
    offsetMs = std::int64_t(local.tm_gmtoff) * 1000;
    return true;
}

// The day count of a local time given as milliseconds since 1970 (UTC plus the offset): the whole
// days, then the time of day as their fraction.
double LocalMsToDays(std::int64_t localMs)
{
    std::int64_t day = localMs / kMsPerDayInt;
    std::int64_t ms = localMs % kMsPerDayInt;
    if (ms < 0) {
        ms += kMsPerDayInt;
        --day;
    }
    return static_cast<double>(day + kUnixEpochDays) + static_cast<double>(ms) / kMsPerDay;
}

std::int64_t UtcMs(const timespec &t)
{
    return std::int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

} // namespace

double NowDays()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::int64_t offsetMs = 0;
    if (!LocalOffsetMs(now.tv_sec, offsetMs))
        return DateTimeToDays(QDateTime::currentDateTime());
    return LocalMsToDays(UtcMs(now) + offsetMs);
}

double TDayClock::NowDays()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec != m_offsetSecond) {
        m_offsetKnown = LocalOffsetMs(now.tv_sec, m_offsetMs);
        m_offsetSecond = now.tv_sec;
    }
    if (!m_offsetKnown)
        return DateTimeToDays(QDateTime::currentDateTime());
    return LocalMsToDays(UtcMs(now) + m_offsetMs);
}

QString FormatDays(const QString &qtPattern, double days)
{
    return DaysToDateTime(days).toString(qtPattern);
}

qint64 MillisecondsBetween(double a, double b)
{
    return std::llround((b - a) * kMsPerDay);
}
