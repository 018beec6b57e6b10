#include "app/commonvars.h"
#include "app/numtexts.h"
#include "link/dmmdecode.h"
#include "link/measreply.h"
#include "link/readingsink.h"

#include <gtest/gtest.h>

namespace {

const QString Ohm = QStringLiteral("\u03A9");

// Runs the decoding as the poll does: the supply's seven fields, then the multimeter's.
QStringList Decode(TDmmState &st, const QString &dmmPart, const TDmmSettings &set = {})
{
    const QString reply = QStringLiteral("4.987,0.514,2.560,OFF,OFF,OFF,1,") + dmmPart;
    const QString work = MeasWorkText(reply);
    return DecodeDmm(st, ParseMeasFields(work).rest, reply, set);
}

void ExpectNear(double actual, double expected)
{
    EXPECT_NEAR(actual, expected, 1e-12 * std::max(1.0, std::abs(expected)));
}

TEST(DmmDecode, FunctionSuffixAndRange)
{
    const double X = InvalidReading;
    const struct {
        const char *part;
        int function;
        QString unit;
        double value, range;
        bool autoRange;
        const char *log; // the start of the one log text, or nullptr for none
    } rows[] = {
        {"VOLT:DC,+0.0006V,AUTO,2V", 0, "V=", 0.0006, 2, true, nullptr},
        {"volt:dc,+1.500V,manual,20V", 0, "V=", 1.5, 20, false, nullptr},
        {"VOLT:AC,+200.0mV,MANUAL,200mV", 1, "V~", 0.2, 0.2, false, nullptr},
        {"CURR:DC,+1.000mA,MANUAL,2mA", 2, "A=", 0.001, 0.002, false, nullptr},
        {"CURR:AC,+12.345mA,MANUAL,200mA", 3, "A~", 0.012345, 0.2, false, nullptr},
        {"CURR:DC,+5.000mA,MANUAL,20mA", 2, "A=", 0.005, -1, false, "DMM Range Error: ["},
        {"RES,+1.500MOhm,AUTO,2M Ohm", 4, Ohm, 1.5e6, 2e6, true, nullptr},
        {"RES,+100.0Ohm,MANUAL,200 Ohm", 4, Ohm, 100, 201, false, nullptr},
        {"RES,+12.00KOhm,AUTO,20k Ohm", 4, Ohm, 12000, 20000, true, nullptr},
        {"RES,+12.00kOhm,AUTO,200k Ohm", 4, Ohm, 12, 200000, true, nullptr}, // "k" is no prefix
        {"RES,OL,AUTO,200k Ohm", 4, Ohm, X, -1, true, nullptr},
        {"CAP,+1.000uF,AUTO,2uF", 5, "F", 1e-6, 2e-6, true, nullptr},
        {"CAP,+4.70nF,AUTO,20nF", 5, "F", 4.7e-9, 2e-8, true, nullptr},
        {"DIOD,+512mV,AUTO,2V", 6, "V\u00B1", 512, 2.01, true, nullptr},
        {"CONT,+12.3Ohm,AUTO,200 Ohm", 7, "c" + Ohm, 12.3, 200.1, true, nullptr},
        {"DIOD,OPEN,AUTO,2V", 6, "V\u00B1", X, 2.01, true, nullptr},
        {"FREQ,+50.00Hz,AUTO,x", -1, "FREQ", 50, -1, true, "DMM Range Error: ["},
        {"VOLT:DC,abc,AUTO,2V", 0, "V=", X, -1, true, "DMM Value Error: ["},
        {"VOLT:DC,+OL,AUTO,2V", 0, "V=", X, -1, true, nullptr},
        {"VOLT:DC,,AUTO,2V", 0, "V=", X, -1, true, "DMM Value Error: ["},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.part);
        TDmmState st;
        const QStringList logs = Decode(st, r.part);
        EXPECT_EQ(st.function, r.function);
        EXPECT_EQ(st.unit, r.unit);
        ExpectNear(st.value, r.value);
        ExpectNear(st.range, r.range);
        EXPECT_EQ(st.autoRange, r.autoRange);
        if (r.log) {
            ASSERT_EQ(logs.size(), 1);
            EXPECT_TRUE(logs[0].startsWith(r.log)) << logs[0].toStdString();
            EXPECT_TRUE(logs[0].endsWith(QStringLiteral(",") + r.part + "]"));
        } else {
            EXPECT_TRUE(logs.isEmpty()) << logs.join('|').toStdString();
        }
    }
}

TEST(DmmDecode, RawPartAndLongUnknownFunction)
{
    TDmmState st;
    Decode(st, "VOLT:DC,+0.0006V,AUTO,2V");
    EXPECT_EQ(st.raw, "VOLT:DC,+0.0006V,AUTO,2V,");
    Decode(st, "some:very:long:function:name,+1V,AUTO,2V");
    EXPECT_EQ(st.unit, "SOME:VERY:LONG:FUNCT"); // upper case, first 20 bytes
    EXPECT_EQ(st.function, -1);
}

// A reply that came without the meter's line (it was late, or the meter sent none) says nothing
// about the meter: its function, range, value and the rest stand as the last line left them, and
// nothing is logged.
TEST(DmmDecode, ReplyWithoutMultimeterFieldsKeepsTheMeter)
{
    TDmmState st;
    st.filt = 3;
    Decode(st, "VOLT:AC,+200.0mV,AUTO,200mV");
    const TDmmState before = st;
    for (const char *missing : {"", ","}) {
        SCOPED_TRACE(missing);
        EXPECT_TRUE(Decode(st, missing).isEmpty());
        EXPECT_EQ(st.function, 1);
        EXPECT_EQ(st.unit, "V~");
        EXPECT_EQ(st.range, 0.2);
        EXPECT_EQ(st.value, before.value);
        EXPECT_EQ(st.filt, before.filt);
        EXPECT_EQ(st.raw, before.raw);
        EXPECT_EQ(st.autoRange, before.autoRange);
        EXPECT_EQ(st.lastGood, before.lastGood);
    }
}

// The meter's line and the supply's reading told apart by their first field.
TEST(DmmDecode, MultimeterLineIsToldFromTheSupplysReading)
{
    const struct {
        const char *line;
        bool meter;
    } rows[] = {
        {"VOLT:DC,+0.0006V,AUTO,2V", true},
        {"RES,OL,AUTO,200k Ohm", true},
        {"FREQ,+50.00Hz,AUTO,x", true},
        {"5.000,0.500,2.500,OFF,OFF,OFF,1", false},
        {"-0.001,0.000,0.000", false},
        {"", false},
        {",VOLT:DC", false},
        {" 12.5 ,x", false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(IsDmmLine(QString::fromUtf8(r.line)), r.meter);
    }
}

// Where another question's reply is awaited, a late meter line is told from a reply that begins
// with a word: only a line of several fields led by a function the meter names is the meter's.
TEST(DmmDecode, LateMeterLineIsToldFromAnyOtherReply)
{
    const struct {
        const char *line;
        bool meter;
    } rows[] = {
        {"VOLT:DC,+0.00mV,MANUAL,200mV", true},
        {"volt:ac,OL,AUTO,2V", true},
        {"CONT,+12.0 Ohm,MANUAL,200 Ohm", true},
        {"OWON,SPM3103,24371986,FV:V5.2.0", false},
        {"VOLT:DC", false}, // the reply to "CONF?"
        {"VOLT:DC,", false},
        {"FREQ,+50.00Hz,AUTO,x", false},
        {"5.000", false},
        {"ERR", false},
        {"", false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(IsMeterLine(QString::fromUtf8(r.line)), r.meter);
    }
}

TEST(DmmDecode, RepairZeroScalingAndFilter)
{
    TDmmState st;
    st.filt = 10;
    TDmmSettings set;
    set.zero = 0.5;
    set.mul = 2;
    set.add = 1;
    Decode(st, "VOLT:DC,+2.500V,AUTO,20V", set);
    ExpectNear(st.lastGood, 2.5); // before the zero
    ExpectNear(st.value, 7);      // (2.5 + 0.5) * 2 + 1
    ExpectNear(st.filt, 0.99 * 10 + 0.01 * 7);

    // The known bad reading takes the last good one (zero and scaling still apply).
    const QStringList logs = Decode(st, "CURR:DC,-272.20mA,AUTO,200mA", set);
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(logs[0].startsWith("DMM Reading Repair: ["));
    ExpectNear(st.lastGood, 2.5);
    ExpectNear(st.value, 7);

    // No value: filter and last good value stay.
    const double filt = st.filt;
    Decode(st, "VOLT:DC,garbage,AUTO,20V", set);
    EXPECT_EQ(st.value, InvalidReading);
    EXPECT_EQ(st.filt, filt);
    ExpectNear(st.lastGood, 2.5);
}

TEST(DmmDecode, OperatorUnitWhenScalingIsOn)
{
    TDmmSettings set;
    set.mathOn = true;
    set.mathUnit = "psi";
    TDmmState st;
    Decode(st, "VOLT:DC,+1.0V,AUTO,2V", set);
    EXPECT_EQ(st.unit, "psi");
    set.mathUnit = "";
    Decode(st, "VOLT:DC,+1.0V,AUTO,2V", set);
    EXPECT_EQ(st.unit, "V=");
    set.mathOn = false;
    set.mathUnit = "psi";
    Decode(st, "VOLT:DC,+1.0V,AUTO,2V", set);
    EXPECT_EQ(st.unit, "V=");
}

TEST(DmmDecode, ThermistorWindow)
{
    TDmmSettings set;
    set.ntcMode = true;
    const struct {
        const char *part;
        bool inWindow;
    } rows[] = {
        {"RES,+1.000KOhm,AUTO,2k Ohm", false},    {"RES,+1.001KOhm,AUTO,2k Ohm", true},
        {"RES,+10.000KOhm,AUTO,20k Ohm", true},   {"RES,+90.999KOhm,AUTO,200k Ohm", true},
        {"RES,+91.000KOhm,AUTO,200k Ohm", false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.part);
        TDmmState st;
        st.filt = 3;
        Decode(st, r.part, set);
        if (r.inWindow) {
            EXPECT_EQ(st.unit, "\u00B0C");
            EXPECT_NE(st.value, InvalidReading);
            EXPECT_NE(st.filt, 3);
        } else {
            EXPECT_EQ(st.unit, Ohm);
            EXPECT_EQ(st.value, InvalidReading);
            EXPECT_EQ(st.filt, 3); // the marker is not filtered
        }
    }
    TDmmState st;
    set.mul = 2; // scaling applies to the temperature
    Decode(st, "RES,+10.000KOhm,AUTO,20k Ohm", set);
    ExpectNear(st.value, 2 * NtcToCelsius(10000, 0, 0, 0));
    EXPECT_NEAR(NtcToCelsius(10000, 0, 0, 0), 25, 0.1);
}

TEST(DmmDecode, FilterRestartWaitsForAReadableValue)
{
    TDmmState st;
    st.filt = 100;
    Decode(st, "VOLT:DC,+2.0V,AUTO,2V");
    RestartDmmFilter(st);
    EXPECT_EQ(st.filt, 2);

    Decode(st, "RES,OL,AUTO,200k Ohm");
    RestartDmmFilter(st); // an overload must not become the filter's start
    EXPECT_EQ(st.filt, 2);
    Decode(st, "RES,+150.0Ohm,AUTO,200 Ohm");
    EXPECT_EQ(st.filt, 150);
    Decode(st, "RES,+250.0Ohm,AUTO,200 Ohm");
    ExpectNear(st.filt, 0.99 * 150 + 0.01 * 250);
}

TEST(DmmDecode, PrefixesAndRangesOnTheirOwn)
{
    EXPECT_EQ(DmmSuffixFactor(u"+1.0"), 1);
    EXPECT_EQ(DmmSuffixFactor(u"+1.0M"), 1e6);
    EXPECT_EQ(DmmSuffixFactor(u"+1.0mV"), 1e-3);
    EXPECT_EQ(DmmSuffixFactor(u"+1.0k"), 1);
    EXPECT_EQ(DmmRangeOf(u"AUTO,"), -1);
    EXPECT_EQ(DmmRangeOf(u"AUTO,1000V,"), 1000);
    EXPECT_EQ(DmmRangeOf(u"AUTO,750V,"), 750);
    EXPECT_EQ(DmmRangeOf(u"AUTO,10A,"), 10);
    EXPECT_EQ(DmmRangeOf(u"AUTO,100M Ohm,"), 1e8);
    EXPECT_EQ(DmmRangeOf(u"AUTO,10mA,"), 0.01);
    EXPECT_EQ(DmmRangeOf(u"AUTO,200uA,"), 2e-4);
    EXPECT_EQ(DmmRangeOf(u"AUTO,200nF,"), 2e-7);
}

// The published unit (a QString) and the one the reading carries to the recording (a fixed
// buffer) are cut alike.
TEST(DmmDecode, UnitTextsAreCutWholeCharacters)
{
    const struct {
        const char *text;
        int maxBytes;
        const char *cut;
    } rows[] = {
        {"V=", 4, "V="},
        {"abcde", 4, "abcd"},
        {"\u00B0C", 4, "\u00B0C"},         // 3 bytes
        {"k\u03A9/\u00B0", 4, "k\u03A9/"}, // 5 bytes: the last is dropped
        {"ab\u03A9c", 3, "ab"},            // would cut the ohm sign
        {"\U0001D6C0", 4, "\U0001D6C0"},   // a character beyond 16 bits, whole
        {"\U0001D6C0x", 4, "\U0001D6C0"},
        {"a\U0001D6C0", 4, "a"}, // would cut it
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text);
        const QString text = QString::fromUtf8(r.text);
        EXPECT_EQ(Utf8Prefix(text, r.maxBytes), QString::fromUtf8(r.cut));
        char out[8];
        Utf8PrefixInto(text, out, r.maxBytes);
        EXPECT_STREQ(out, r.cut);
    }
    EXPECT_EQ(AsciiUpperText(u"volt:dc \u00e9"), "VOLT:DC \u00e9");
}

} // namespace
