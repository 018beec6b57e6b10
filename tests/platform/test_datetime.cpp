// The current time as a day count: the local date and time of day that a QDateTime gives, in
// whatever zone the process runs.
#include "platform/datetime.h"

#include <QByteArray>
#include <QDateTime>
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
        const double before = DateTimeToDays(QDateTime::currentDateTime());
        const double now = NowDays();
        const double after = DateTimeToDays(QDateTime::currentDateTime());
        EXPECT_LE(before, now);
        EXPECT_LE(now, after);
        EXPECT_LT(MillisecondsBetween(before, after), 1000);
    }
}
