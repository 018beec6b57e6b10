/*
 * Table-driven checks of the program's text helpers: escape expansion, duration parsing,
 * millisecond and second formatting, key filters, digit extraction, three-digit numbers and
 * control-character stripping. Each test walks an array of cases under SCOPED_TRACE, so a failure
 * names its input. ParseDuration returns -3 for any text it rejects, including totals outside the
 * 32-bit range. One test feeds SecondsToExactText back through ParseDuration to show that the two
 * agree over the whole positive int range.
 */
#include "app/TextToolsA.h"
#include "app/TextToolsB.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct TextCase {
    QString in;
    QString out;
};

// A duration text and the seconds ParseDuration must return for it, or -3 when the text is
// rejected.
struct DurationCase {
    QString text;
    int seconds;
};

struct IntTextCase {
    int value;
    QString text;
};

} // namespace

TEST(EscapeToControlChars, ExpandsInOrderAndIsCaseSensitive)
{
    const QString esc = QString(QChar(27));
    // "\n" becomes CR LF, "\t" a tab, "\s" a space, "\e" ESC and "\z" nothing. Upper-case letters
    // after a backslash stay as written.
    const TextCase cases[] = {
        {"a\\nb", "a\r\nb"},
        {"x\\ty\\sz\\e", "x\ty z" + esc},
        {"OUT1\\z", "OUT1"},
        {"\\S\\N\\T\\E\\Z", "\\S\\N\\T\\E\\Z"},
        // A doubled backslash is no escape of its own: the second one still starts "\n".
        {"\\\\n", "\\\r\n"},
        // \z goes last, so it can separate a backslash from a letter without forming "\n".
        {"\\\\zn", "\\n"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(EscapeToControlChars(c.in), c.out);
    }
}

TEST(ParseDuration, ReadsPlainSecondsUnitsAndRejectsMalformedText)
{
    // A number after the last unit counts as seconds, so "1m30" is 90, but one too large to follow
    // its unit, as in "1m300" or "1h2345", is rejected. Repeated units add up and spaces are
    // allowed. A leading minus is dropped, and ':' and '.' act as if skipped, so "1:30" reads as
    // 130 and "1.5h" as 15 hours.
    const DurationCase cases[] = {
        {"90", 90},
        {"0", 0},
        {"1h30m", 5400},
        {"1H30M", 5400},
        {"1m30", 90},
        {"30s10", 40},
        {"2d3h", 183600},
        {"1d2h3m4s", 86400 + 7200 + 180 + 4},
        {"1w", 604800},
        {"1h1h", 7200},
        {"1h 5m", 3900},
        {"1:30", 130},
        {"1.5h", 54000},
        {"-5", 5},
        {"2147483647", 2147483647},
        {"1m300", -3},
        {"1h2345", -3},
        {"h", -3},
        {"1hh", -3},
        {"", -3},
        {"abc", -3},
        {"2147483648", -3},
        {"2147483648s", -3},
        // Only ASCII letters are units: the long s (U+017F) upper-cases to S in Unicode.
        {QString("5") + QChar(0x017F), 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ParseDuration(c.text), c.seconds);
    }
}

TEST(ParseDuration, TotalsBeyondThe32BitRangeAreInvalid)
{
    // 3550 weeks is 2147040000 seconds; adding 5 days gives 2147472000, still under 2147483647,
    // while 6 days reaches 2147558400 and is rejected.
    const DurationCase cases[] = {
        {"4000w", -3},   {"3550w", 3550 * 604800}, {"3550w5d", 3550 * 604800 + 5 * 86400},
        {"3550w6d", -3}, {"2147483647s1", -3},     {"2000000000s2000000000s", -3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ParseDuration(c.text), c.seconds);
    }
}

TEST(MsToClockText, ChoosesFieldsByMagnitudeAndDropsDays)
{
    // Under a minute the text is seconds.milliseconds. Up to an hour it is
    // minutes:seconds.hundredths, with the minutes padded to two, so 123456 ms (2 min 3.456 s)
    // shows as " 2:03.45" with the last digit cut. From an hour on it is h:mm:ss. Whole days are
    // dropped, so 86400000 shows as "00.000", and zero or negative values give "0".
    const IntTextCase cases[] = {
        {0, "0"},
        {-1, "0"},
        {-3600000, "0"},
        {1, "00.001"},
        {500, "00.500"},
        {3456, "03.456"},
        {59999, "59.999"},
        {60000, " 1:00.00"},
        {123456, " 2:03.45"},
        {3600000 + 2 * 60000 + 3456, " 1:02:03"},
        {36000000, "10:00:00"},
        {86400000 + 3600000 + 60000 + 1000, " 1:01:01"},
        {86400000, "00.000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(MsToClockText(c.value), c.text);
    }
}

TEST(SecondsTexts, WdhmsKeepsEveryFieldTwoWide)
{
    // Each unit is padded to two characters, and the seconds field follows the minutes with no
    // space, as in "0m59s".
    const IntTextCase cases[] = {
        {0, "0s"},
        {-5, "0s"},
        {3725, " 0w 0d 1h 2m 5s"},
        {604800 + 86400 + 3661, " 1w 1d 1h 1m 1s"},
        {12 * 604800 + 59, "12w 0d 0h 0m59s"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(SecondsToWdhmsText(c.value), c.text);
    }
}

TEST(SecondsTexts, ShortGivesTheTwoLeadingUnits)
{
    // Below an hour the text gives minutes and seconds, and below a week the two leading units.
    // From a week on it gives three, as in "1w 0d 0h".
    const IntTextCase cases[] = {
        {0, "0s"},
        {-1, "0s"},
        {45, "0m 45s"},
        {59, "0m 59s"},
        {3600 + 120 + 5, "1h 2m"},
        {86400, "1d 0h"},
        {86400 + 3600 + 61, "1d 1h"},
        {604800, "1w 0d 0h"},
        {604800 + 86400 + 3600 + 61, "1w 1d 1h"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(SecondsToShortText(c.value), c.text);
    }
}

TEST(SecondsTexts, LongGivesEveryUnitFromTheLeadingOne)
{
    // Every unit from the largest non-zero one down to seconds is shown, zeros included; under a
    // minute, "0m" still leads.
    const IntTextCase cases[] = {
        {0, "0s"},
        {45, "0m 45s"},
        {60, "1m 0s"},
        {3600, "1h 0m 0s"},
        {3725, "1h 2m 5s"},
        {86400, "1d 0h 0m 0s"},
        {604800 + 86400 + 3661, "1w 1d 1h 1m 1s"},
        {604800, "1w 0d 0h 0m 0s"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(SecondsToLongText(c.value), c.text);
    }
}

TEST(SecondsTexts, ExactGivesEveryUnitTheDurationHas)
{
    // Only the non-zero units appear, so 3601 is "1h 1s". 2147483647 minus 2147472000 (3550 weeks
    // 5 days) leaves 11647, which is 3 h 14 m 7 s.
    const IntTextCase cases[] = {
        {0, "0s"},
        {-1, "0s"},
        {-3, "0s"},
        {1, "1s"},
        {45, "45s"},
        {60, "1m"},
        {90, "1m 30s"},
        {3600, "1h"},
        {3601, "1h 1s"},
        {3661, "1h 1m 1s"},
        {5200, "1h 26m 40s"},
        {5415, "1h 30m 15s"},
        {86399, "23h 59m 59s"},
        {86400 + 60, "1d 1m"},
        {604800, "1w"},
        {694861, "1w 1d 1h 1m 1s"},
        {2147483647, "3550w 5d 3h 14m 7s"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(SecondsToExactText(c.value), c.text);
    }
}

// A duration shown for editing and read back unchanged is the same duration: every second of
// the first weeks, and strides through the whole range up to the largest.
TEST(SecondsTexts, ExactTextReadsBackAsTheSameDuration)
{
    // Checks every second of the first three weeks, then strides of 999983 through the rest of the
    // range. The counter is 64-bit, so the last addition cannot overflow int, and the largest
    // value is checked on its own because a stride need not land on it.
    const auto readsBack = [](int s) { return ParseDuration(SecondsToExactText(s)) == s; };
    for (int s = 1; s <= 3 * 604800; ++s)
        ASSERT_TRUE(readsBack(s)) << s << " shown as " << SecondsToExactText(s).toStdString();
    for (std::int64_t s = 3 * 604800; s <= 2147483647; s += 999983)
        ASSERT_TRUE(readsBack(int(s))) << s;
    EXPECT_TRUE(readsBack(2147483647));
}

TEST(IntToText, PlainDecimal)
{
    const IntTextCase cases[] = {
        {0, "0"},
        {7, "7"},
        {-42, "-42"},
        {2147483647, "2147483647"},
        {-2147483647 - 1, "-2147483648"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(IntToText(c.value), c.text);
    }
}

TEST(KeyFilters, PassReplaceOrSwallowEachKey)
{
    struct KeyCase {
        QChar key;
        QChar numeric;
        QChar integer;
    };
    // A null QChar is what a filter returns when it swallows a key.
    const QChar none(0);
    const QChar bs(8);
    // Both filters keep backspace, '-' and ASCII digits. NumericKeyFilter also passes 'E' and 'e'
    // and turns ',' into '.', while IntegerKeyFilter swallows those too.
    const KeyCase cases[] = {
        {bs, bs, bs},
        {u'-', u'-', u'-'},
        {u'0', u'0', u'0'},
        {u'9', u'9', u'9'},
        {u'E', u'E', none},
        {u'e', u'e', none},
        {u',', u'.', none},
        {u'.', u'.', none},
        {QChar(13), none, none},
        {QChar(9), none, none},
        {u'+', none, none},
        {u' ', none, none},
        {u'a', none, none},
        {none, none, none},
        {QChar(0x0660), none, none}, // Arabic-Indic zero is a digit, but not one we read
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.key.unicode()));
        EXPECT_EQ(NumericKeyFilter(c.key), c.numeric);
        EXPECT_EQ(IntegerKeyFilter(c.key), c.integer);
    }
}

TEST(KeepNumericChars, KeepsWhatTheNumberFilterPassesUnchanged)
{
    // The comma is kept as a comma here rather than turned into a point, and from "+OVER" only the
    // 'E' remains.
    const TextCase cases[] = {
        {"-1.234E-3V", "-1.234E-3"}, {"12 mA", "12"}, {"1,5", "1,5"}, {"+OVER", "E"}, {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(KeepNumericChars(c.in), c.out);
    }
}

TEST(Dec3Texts, ThreeDigitsWithLeadingZeros)
{
    // WordToDec3 caps any value above 999 at "999".
    EXPECT_EQ(ByteToDec3(0), "000");
    EXPECT_EQ(ByteToDec3(1), "001");
    EXPECT_EQ(ByteToDec3(255), "255");
    EXPECT_EQ(WordToDec3(5), "005");
    EXPECT_EQ(WordToDec3(999), "999");
    EXPECT_EQ(WordToDec3(1000), "999");
    EXPECT_EQ(WordToDec3(65535), "999");
}

TEST(StripControlChars, DropsCodesUpTo30)
{
    // Codes 0 to 30 are removed and 31 is kept; characters beyond ASCII, such as the micro sign,
    // stay.
    const TextCase cases[] = {
        {"line one\r\nline two\r\n", "line oneline two"},
        {"a\tb", "ab"},
        {QString("a") + QChar(30) + QChar(31) + "b", QString("a") + QChar(31) + "b"},
        {QString("x") + QChar(0) + "y", "xy"},
        {QString("5 ") + QChar(0x00B5) + "A", QString("5 ") + QChar(0x00B5) + "A"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(StripControlChars(c.in), c.out);
    }
}
