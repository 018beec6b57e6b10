/*
 * Checks the link's text rules one pure function at a time: the setpoint line sent to the supply,
 * the port speed read from text, log entries and how many old log lines to drop, the save and
 * graph intervals read and shown, and the multimeter's numbers and neutral values. Most tests walk
 * a table of inputs and expected results under SCOPED_TRACE, so a failure names its row.
 */
#include "app/commonvars.h"
#include "link/commrules.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(CommRules, SetpointLineKeepsItsShapeInAnyLocale)
{
    // A German locale would write decimal commas; the line must keep points and three decimals,
    // and the default goes back to C afterwards so later tests see the usual locale.
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(SetpointLine(5, 1, true), "volt 5.000;curr 1.000;output 1");
    EXPECT_EQ(SetpointLine(12.3456, 0.0004, false), "volt 12.346;curr 0.000;output 0");
    QLocale::setDefault(QLocale::c());
}

TEST(CommRules, SpeedTextThatIsNoIntegerGives115200)
{
    const struct {
        const char *text;
        int baud;
    } rows[] = {{"9600", 9600},   {" 9600 ", 9600},   {"9600x", 115200},       {"", 115200},
                {"96.5", 115200}, {"0x2580", 115200}, {"99999999999", 115200}, {"-5", -5}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(BaudFromText(r.text), r.baud);
    }
}

TEST(CommRules, LogEntryLineBreaksBecomeSingleLineFeeds)
{
    const struct {
        const char *line;
        const char *entry;
    } rows[] = {{"Running ...", "S Running ..."}, {"a\r\nb", "S a\nb"},       {"a\n\rb", "S a\nb"},
                {"a\rb\nc", "S a\nb\nc"},         {"a\r\n\r\nb", "S a\n\nb"}, {"", "S "}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(LogEntryText("S ", r.line), r.entry);
    }
}

TEST(CommRules, OldLogLinesGoOnlyAboveTheLimitAndAsManyAsAnEntryAdds)
{
    const struct {
        int count, entryLines, drop;
    } rows[] = {{0, 1, 0},   {700, 1, 0}, {701, 1, 1},     {701, 3, 3},
                {700, 5, 0}, {704, 1, 4}, {701, 900, 701}, {701, 0, 1}};
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << r.count << " lines + " << r.entryLines);
        EXPECT_EQ(LogLinesToDrop(r.count, r.entryLines), r.drop);
    }
}

TEST(CommRules, SaveIntervalTexts)
{
    const struct {
        const char *text;
        int seconds;
        const char *shown;
    } rows[] = {{"-1", -1, "Disabled"},     {"-", -1, "Disabled"},
                {"1-2", -1, "Disabled"},    {"10", 10, "10s"},
                {"1h30m", 5400, "1h 30m"},  {"0", 0, "0s"},
                {"abc", -3, "Disabled"},    {"5200", 5200, "1h 26m 40s"},
                {"1h 26m", 5160, "1h 26m"}, {"694861", 694861, "1w 1d 1h 1m 1s"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text);
        // Any negative result means disabled, so only its sign is checked; 5200 is shown as 1h 26m
        // 40s, that is 3600 + 1560 + 40.
        const int s = SaveIntervalFromText(r.text, 7); // the field showed another interval
        if (r.seconds < 0)
            EXPECT_LT(s, 0);
        else
            EXPECT_EQ(s, r.seconds);
        EXPECT_EQ(SaveIntervalText(s), r.shown);
    }
}

// Enter in a field left as it was shown keeps the interval it was shown for, whatever text
// stands for it.
TEST(CommRules, SaveIntervalShownAndTakenAgainStays)
{
    for (const int interval : {-3, -1, 0, 1, 59, 3601, 5200, 86399, 694861, 2147483647}) {
        SCOPED_TRACE(interval);
        // Negative intervals and 2147483647 must survive the round trip too, since the previous
        // interval is passed along with its own text.
        EXPECT_EQ(SaveIntervalFromText(SaveIntervalText(interval), interval), interval);
    }
}

TEST(CommRules, GraphIntervalReadsTheLeadingIntegerAndKeepsAtLeast25)
{
    const struct {
        const char *text;
        int ms;
    } rows[] = {{"10 ms", 25},  {"0", 25},    {"-5", 25},    {"abc", 25},
                {"100ms", 100}, {" 100", 25}, {"40 ms", 40}, {"", 25},
                {"1-2", 25},    {"25", 25},   {"26", 26},    {"99999999999", 25}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(GraphIntervalFromText(r.text), r.ms);
    }
    EXPECT_EQ(GraphIntervalText(25), "25 ms");
}

TEST(CommRules, MultimeterNumbersFallBackToNeutral)
{
    const struct {
        const char *text;
        double neutral;
        double value;
    } rows[] = {{"0.5", 0, 0.5},     {" 2 ", 1, 2},   {"1e3", 0, 1000}, {"abc", 1, 1},
                {"", 0, 0},          {"1,5", 1, 1},   {"inf", 1, 1},    {"nan", 0, 0},
                {"-3.25", 0, -3.25}, {"1,000", 1, 1}, {"2,500.5", 0, 0}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(DmmNumberFromText(r.text, r.neutral), r.value);
    }
}

TEST(CommRules, NeutralValuesAreJudgedInSinglePrecision)
{
    EXPECT_TRUE(DmmValueIsNeutral(0, 0));
    // Comparison is in single precision, so 1e-50 rounds to 0 and 1 + 1e-12 to 1; math counts as
    // active here unless the pair is 1 and 0.
    EXPECT_TRUE(DmmValueIsNeutral(1e-50, 0));     // 0 as a float
    EXPECT_TRUE(DmmValueIsNeutral(1 + 1e-12, 1)); // 1 as a float
    EXPECT_FALSE(DmmValueIsNeutral(0.5, 0));
    EXPECT_FALSE(DmmMathActive(1, 0));
    EXPECT_TRUE(DmmMathActive(2, 0));
    EXPECT_TRUE(DmmMathActive(1, -0.1));
}

} // namespace
