#include "platform/datetime.h"

#include <QTimeZone>
#include <cmath>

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

double NowDays() { return DateTimeToDays(QDateTime::currentDateTime()); }

QString FormatDays(const QString &qtPattern, double days)
{
    return DaysToDateTime(days).toString(qtPattern);
}

qint64 MillisecondsBetween(double a, double b)
{
    return std::llround((b - a) * kMsPerDay);
}
