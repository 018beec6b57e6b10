// The current time as a day count: the local date and time of day that a QDateTime gives, in
// whatever zone the process runs.
#include "platform/datetime.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <ctime>
#include <gtest/gtest.h>

namespace {

// Sets TZ for the test's lifetime and has the C library read the zone, as the program's own
// local-time conversions do; puts the old value back at the end.
class ZoneScope
{
public:
    explicit ZoneScope(const char *zone)
        : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneScope()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

} // namespace

TEST(NowDays, IsTheLocalTimeOfAQDateTime)
{
    // UTC, a zone east of it by a whole day and a half hour, one west of it by a quarter hour.
    for (const char *zone : {"UTC0", "XST-13:30", "YST+9:45"}) {
        SCOPED_TRACE(zone);
        const ZoneScope scope(zone);
        TDayClock clock;
        const double before = DateTimeToDays(QDateTime::currentDateTime());
        const double now = NowDays();
        const double fromClock = clock.NowDays();
        const double after = DateTimeToDays(QDateTime::currentDateTime());
        EXPECT_LE(before, now);
        EXPECT_LE(now, fromClock);
        EXPECT_LE(fromClock, after);
        EXPECT_LT(MillisecondsBetween(before, after), 1000);
    }
}

// The clock works out the zone's offset once a second: a change of zone (as at the change to
// summer time) shows from the next second of the clock on, not later.
TEST(NowDays, AClockFollowsAZoneChangeFromTheNextSecond)
{
    const ZoneScope scope("UTC0");
    TDayClock clock;
    const double utc = clock.NowDays();
    qputenv("TZ", "XST-13:30");
    tzset();
    // The next second of the clock: it comes within a second and a bit.
    const std::time_t first = std::time(nullptr);
    QElapsedTimer waited;
    waited.start();
    while (std::time(nullptr) == first && waited.elapsed() < 3000)
        QThread::msleep(5);
    ASSERT_NE(std::time(nullptr), first);
    const double before = DateTimeToDays(QDateTime::currentDateTime());
    const double east = clock.NowDays();
    const double after = DateTimeToDays(QDateTime::currentDateTime());
    EXPECT_LE(before, east);
    EXPECT_LE(east, after);
    EXPECT_GT(MillisecondsBetween(utc, east), 13 * 3600 * 1000);
}
