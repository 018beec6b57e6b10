#include "app/commonvars.h"
#include "link/linkvars.h"
#include "link/measreply.h"
#include "link/psumodels.h"

#include <QList>
#include <QString>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>

namespace {

TEST(MeasReply, LineEndsAndCommaRunsBecomeOneComma)
{
    const struct {
        const char *raw;
        const char *normal;
    } rows[] = {
        {"4.9,0.5\r\nVOLT:DC", "4.9,0.5,VOLT:DC"},
        {"a\n\r\n\rb", "a,b"},
        {"a,,,,,,,,b", "a,b"},   // eight commas: three halvings reach one
        {"a,,,,,,,,,b", "a,,b"}, // nine: three passes are not enough
        {"", ""},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.raw);
        EXPECT_EQ(NormaliseReply(r.raw), r.normal);
    }
}

// The replies' texts as the repeated replacements make them: line ends become commas, then ",,"
// becomes "," three times over (the working text: a closing comma, then once).
QString NormalisedByReplacing(const QString &raw)
{
    QString s = raw;
    s.replace(QLatin1Char('\n'), QLatin1Char(','));
    s.replace(QLatin1Char('\r'), QLatin1Char(','));
    for (int i = 0; i < 3; ++i)
        s.replace(QLatin1String(",,"), QLatin1String(","));
    return s;
}

QString WorkTextByReplacing(const QString &reply)
{
    QString s = reply + QLatin1Char(',');
    s.replace(QLatin1String(",,"), QLatin1String(","));
    return s;
}

// Every text of up to seven characters from commas, line ends and two others reads as the
// replacements make it, and so do texts with every run of commas up to 20 long.
TEST(MeasReply, NormalisedTextsEqualTheReplacements)
{
    const QString alphabet = QStringLiteral(",\r\na\u00e9");
    QList<QString> texts = {QString()};
    for (int length = 1; length <= 7; ++length) {
        QList<QString> longer;
        for (const QString &t : texts) {
            if (t.size() == length - 1) {
                for (const QChar c : alphabet)
                    longer << t + c;
            }
        }
        texts << longer;
    }
    QString runs = QStringLiteral("x");
    for (int k = 1; k <= 20; ++k)
        runs += QString(k, QLatin1Char(',')) + QLatin1Char('x');
    texts << runs << runs.mid(1) << runs.chopped(1);
    for (const QString &t : texts) {
        SCOPED_TRACE(t.toStdString());
        ASSERT_EQ(NormaliseReply(t), NormalisedByReplacing(t));
        ASSERT_EQ(MeasWorkText(t), WorkTextByReplacing(t));
    }
}

// The mode field reads as the general integer parser reads it, plain or odd; 128 for no number.
TEST(MeasReply, ModeReadsAsTheGeneralParser)
{
    for (const char *field :
         {"0",           "1",   "2",          "15",         "007",         "-1",
          "-0",          "+2",  " 2",         "2 ",         "-",           "",
          "1.0",         "CV",  "2147483647", "2147483648", "-2147483648", "-2147483649",
          "99999999999", "1e2", "0x10",       "\u0662"}) {
        SCOPED_TRACE(field);
        const QString f = QString::fromUtf8(field);
        bool ok = false;
        const int general = f.toInt(&ok, 10);
        EXPECT_EQ(ReplyMode(f), ok ? general : 128);
    }
    EXPECT_EQ(ReplyMode(u"3"), 3);
    EXPECT_EQ(ReplyMode(u"x"), 128);
}

TEST(MeasReply, DoubleSemicolonsCollapseInOnePass)
{
    EXPECT_EQ(CollapseSemicolons("VOLT 1;;CURR 2"), "VOLT 1;CURR 2");
    EXPECT_EQ(CollapseSemicolons("a;;;b"), "a;;b");
    EXPECT_EQ(CollapseSemicolons("a;;;;b"), "a;;b");
    EXPECT_EQ(CollapseSemicolons("*idn?"), "*idn?");
}

// The replies a sent line is owed decide how many lines the link reads after it: one too few
// leaves a reply on the wire for the poll, one too many costs a time-out.
TEST(MeasReply, ALineIsOwedOneReplyPerQuestion)
{
    const struct {
        const char *line;
        int owed;
    } rows[] = {
        {"*IDN?", 1},
        {"MEAS:VOLT?;MEAS:CURR?", 2},
        {"meas:volt?;volt 5.000;;:MEAS:CURR? ", 2}, // what ";;;" leaves: an empty part
        {" MEAS:VOLT? ;\tOUTP?\t;CURR?", 3},
        {"VOLT:RANG? MAX;CURR 1", 1}, // the word ends at the blank
        {"volt 5.000;curr 1.000;output 1", 0},
        {"", 0},
        {";;", 0},
        {"SYST:TEXT a?b", 1}, // a "?" in no command word: read once, as always
        {"FOO?BAR;OUTP 1", 1},
        {"OUTP?;SYST:TEXT a?b", 1},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(RepliesOwed(QString::fromLatin1(r.line)), r.owed);
    }
}

TEST(MeasReply, FieldsNumbersAndStatusWord)
{
    const double X = InvalidReading;
    const struct {
        const char *reply;
        double volt, curr, power;
        int mode, status;
    } rows[] = {
        {"4.987,0.514,2.560,OFF,OFF,OFF,1", 4.987, 0.514, 2.560, 1, 1 + 0x40},
        {"1,2,3,ON,x,ON,2", 1, 2, 3, 2, 2626},
        {"1,2,3,ON,ON,ON,3", 1, 2, 3, 3, 0xE00 + 3},
        {"1,2,3,OFF,OFF,OFF,0", 1, 2, 3, 0, 0},
        {"1,2,3,on,On,ON ,0", 1, 2, 3, 0, 0}, // only exactly "ON" counts
        {"1,2,3,OFF,OFF,OFF,CV", 1, 2, 3, 128, 128},
        {"1,2,3,ON", 1, 2, 3, 128, 0x800 + 128},
        {"1,2,3", 1, 2, 3, 128, 128},
        {"abc,0.5,x", X, 0.5, X, 128, 128},
        {"1.5", 1.5, X, X, 128, 128},
        {"1,5;2,nan,OFF,OFF,OFF,1", 1, X, X, 1, 0x41},
        {"inf,-0.2,1e3,OFF,OFF,OFF,2", X, -0.2, 1000, 2, 2 + 0x40},
        {" 12.5 ,1,2", 12.5, 1, 2, 128, 128},
        // ",," is collapsed before the fields are taken: an empty field shifts the rest.
        {"1,1,,OFF,OFF,OFF,1", 1, 1, X, 128, 128},
        // A garbled mode near the integer limits: the word wraps as a 32-bit sum would.
        {"1,2,3,ON,ON,ON,2147483647", 1, 2, 3, 2147483647, -2147480065},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.reply);
        const QString work = MeasWorkText(r.reply);
        const TMeasFields f = ParseMeasFields(work);
        EXPECT_DOUBLE_EQ(f.volt, r.volt);
        EXPECT_DOUBLE_EQ(f.curr, r.curr);
        EXPECT_DOUBLE_EQ(f.power, r.power);
        EXPECT_EQ(f.mode, r.mode);
        EXPECT_EQ(f.status, r.status);
    }
}

// Numbers as the supply writes them, and the odd forms around them.
TEST(MeasReply, ReplyNumberReadsEveryFormAsBefore)
{
    const double X = InvalidReading;
    const struct {
        const char *field;
        double value;
    } rows[] = {
        {"4.987", 4.987},
        {"+5", 5},
        {"-.5", -0.5},
        {"5.", 5},
        {".5", 0.5},
        {"1e5", 1e5},
        {"1E-3", 1e-3},
        {"1e+2", 100},
        {"-0", 0},
        {"+.5", 0.5},
        {"00012.50", 12.5},
        {" 5 ", 5},
        {"5e-324", 5e-324},
        {"-1e308", -1e308},
        {"+-5", X},
        {"-+5", X},
        {"1e309", X},
        {"1e-400", X},
        {"0x10", X},
        {"nan", X},
        {"inf", X},
        {"1.2.3", X},
        {"", X},
        {"+", X},
        {"-", X},
        {"e5", X},
        {".", X},
        {"1e", X},
        {"12a", X},
        {"\u00b55", X},
        {"123456789012.345", 123456789012.345},   // fifteen digits
        {"1234567890123.456", 1234567890123.456}, // sixteen
        {"0.000000000000001", 1e-15},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.field);
        EXPECT_EQ(ReplyNumber(QString::fromUtf8(r.field)), r.value);
    }
}

// The supply's plain decimals (sign, up to fifteen digits, a point anywhere) read as the very same
// double that the general conversion gives, the last bit and the sign of zero included.
TEST(MeasReply, PlainDecimalsReadToTheLastBit)
{
    std::mt19937_64 random(20261215);
    for (int i = 0; i < 20000; ++i) {
        const int digits = 1 + int(random() % 15);
        std::string text = random() % 3 == 0 ? "-" : "";
        for (int d = 0; d < digits; ++d)
            text += char('0' + random() % 10);
        const int point = int(random() % (digits + 2)); // digits + 1: none
        if (point <= digits)
            text.insert(text.size() - size_t(point), 1, '.');
        SCOPED_TRACE(text);
        const double general = std::strtod(text.c_str(), nullptr);
        const double read = ReplyNumber(QString::fromStdString(text));
        ASSERT_EQ(std::memcmp(&read, &general, sizeof read), 0) << read << " " << general;
    }
}

TEST(MeasReply, RestStartsAtTheModeField)
{
    const QString work = MeasWorkText("4.9,0.5,2.4,OFF,OFF,OFF,1,VOLT:DC,+0.0006V,AUTO,2V");
    EXPECT_EQ(ParseMeasFields(work).rest.toString(), "1,VOLT:DC,+0.0006V,AUTO,2V,");
    EXPECT_EQ(MeasWorkText("1,2,"), "1,2,");
}

TEST(MeasReply, ValidityNeedsVoltageAndCurrent)
{
    EXPECT_TRUE(IsValidReading(0, 0));
    EXPECT_TRUE(IsValidReading(-5, -0.1));
    EXPECT_FALSE(IsValidReading(InvalidReading, 1));
    EXPECT_FALSE(IsValidReading(1, InvalidReading));
    EXPECT_FALSE(IsValidReading(1, InvalidReading - 1));
}

struct ElecCase {
    const char *name;
    double volt, curr;
    std::int64_t ms;
    bool useFilt;
    double peakBefore;
    // expected
    double energy, charge, filt, power, peak, resist;
};

TEST(MeasReply, ElectricalStepOfAValidReading)
{
    const double k = MsToHours;
    const ElecCase rows[] = {
        {"current out", 10, 2, 1000, false, 0, 1000 * k * 20, 1000 * k * 2, 0.06, 20, 20, 5},
        {"current in", 10, -2, 1000, false, 0, 0, 0, -0.06, -20, 20, -5},
        {"peak decays", 10, 0.5, 100, false, 10, 100 * k * 5, 100 * k * 0.5, 0.015, 5, 9.5, 20},
        {"no power", 0, 0, 100, false, 1, 0, 0, 0, 0, 0.9, 0},
        {"filtered", 10, 2, 100, true, 0, 100 * k * 20, 100 * k * 2, 0.06, 0.6, 0.6, 10 / 0.06},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        TElecState st;
        double peak = r.peakBefore;
        EXPECT_TRUE(ApplyElectrical(st, r.volt, r.curr, r.ms, r.useFilt, 0.97, 0.03, peak));
        EXPECT_DOUBLE_EQ(st.energy, r.energy);
        EXPECT_DOUBLE_EQ(st.charge, r.charge);
        EXPECT_DOUBLE_EQ(st.currFilt, r.filt);
        EXPECT_DOUBLE_EQ(st.power, r.power);
        EXPECT_DOUBLE_EQ(peak, r.peak);
        EXPECT_DOUBLE_EQ(st.resist, r.resist);
    }
}

// Finite fields whose product, quotient or time step is not finite: the reading is refused
// whole, and the next good one is taken as usual.
TEST(MeasReply, ReadingWithAnInfiniteDerivedValueChangesNothing)
{
    const struct {
        const char *name;
        double volt, curr;
        std::int64_t ms;
        double energyBefore;
    } rows[] = {
        {"power", 1e308, 1e308, 100, 0},
        {"power of a large voltage", 1e308, 2, 100, 0},
        {"resistance", 1e10, 1e-300, 100, 0},
        {"energy step after a long gap", 1e305, 1000, 10000000, 0},
        {"energy total", 1e307, 10, 1000000, 1.79e308},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        TElecState st;
        st.energy = r.energyBefore;
        st.charge = 2;
        st.currFilt = 0.5;
        st.power = 3;
        st.resist = 4;
        double peak = 7;
        EXPECT_FALSE(ApplyElectrical(st, r.volt, r.curr, r.ms, false, 0.97, 0.03, peak));
        EXPECT_EQ(st.energy, r.energyBefore);
        EXPECT_EQ(st.charge, 2);
        EXPECT_EQ(st.currFilt, 0.5);
        EXPECT_EQ(st.power, 3);
        EXPECT_EQ(st.resist, 4);
        EXPECT_EQ(peak, 7);
        EXPECT_TRUE(ApplyElectrical(st, 10, 1, 100, false, 0.97, 0.03, peak));
        EXPECT_EQ(st.power, 10);
        EXPECT_DOUBLE_EQ(st.charge, 2 + 100 * 2.778e-7);
    }
}

TEST(MeasReply, TotalsAddUpOverReadings)
{
    TElecState st;
    double peak = 0;
    for (int i = 0; i < 10; ++i)
        ApplyElectrical(st, 5, 1, 100, false, 0.97, 0.03, peak);
    EXPECT_NEAR(st.energy, 10 * 100 * 2.778e-7 * 5, 1e-15);
    EXPECT_NEAR(st.charge, 10 * 100 * 2.778e-7, 1e-15);
    EXPECT_NEAR(st.currFilt, 1 - std::pow(0.97, 10), 1e-12);
}

TEST(PsuModels, TableLookup)
{
    const struct {
        const char *model;
        bool known;
        double v, a, w;
        bool dmm;
    } rows[] = {
        {"SPE3103", true, 30, 10, 300, false},  {"DSP3005", true, 30, 5, 150, false},
        {"SPE6102", true, 60, 10, 200, false},  {"SP3101", true, 30, 10, 150, false},
        {"SPM6103", true, 60, 10, 300, true},   {"SPM3051", true, 30, 5, 150, true},
        {"spm6103", false, 10, 10, 100, false}, {"SPE3103 ", false, 10, 10, 100, false},
        {"", false, 10, 10, 100, false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.model);
        TModelLimits lim;
        EXPECT_EQ(LookupModel(r.model, lim), r.known);
        EXPECT_EQ(lim.volt, r.v);
        EXPECT_EQ(lim.amp, r.a);
        EXPECT_EQ(lim.power, r.w);
        EXPECT_EQ(lim.dmm, r.dmm);
    }
}

TEST(PsuModels, IdentificationFieldsAndMaker)
{
    TIdnFields f = SplitIdn("OWON,SPE3103,24371986,FV:V5.2.0,extra");
    EXPECT_EQ(f.model, "SPE3103");
    EXPECT_EQ(f.serial, "24371986");
    EXPECT_EQ(f.firmware, "FV:V5.2.0");
    f = SplitIdn("OWON,SPE3103");
    EXPECT_EQ(f.model, "SPE3103");
    EXPECT_TRUE(f.serial.isEmpty());
    EXPECT_TRUE(f.firmware.isEmpty());

    EXPECT_TRUE(IsKnownMaker("owon,SPE3103,1,2"));
    EXPECT_TRUE(IsKnownMaker("Voltcraft,DSP3005,1,2"));
    EXPECT_FALSE(IsKnownMaker("RIGOL TECHNOLOGIES,DP832,1,2"));
}

TEST(LinkRequests, EachRequestIsTakenOnceWhateverItsValue)
{
    int secs = 0;
    EXPECT_FALSE(TakeProgramSeconds(secs));
    for (int v : {0, 51, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        SCOPED_TRACE(v);
        RequestProgramSeconds(v);
        ASSERT_TRUE(TakeProgramSeconds(secs));
        EXPECT_EQ(secs, v);
        EXPECT_FALSE(TakeProgramSeconds(secs));
    }
    RequestProgramSeconds(7);
    RequestProgramSeconds(9); // the later one counts
    ASSERT_TRUE(TakeProgramSeconds(secs));
    EXPECT_EQ(secs, 9);

    RequestTotalsReset();
    RequestTotalsReset();
    EXPECT_TRUE(TakeTotalsReset());
    EXPECT_FALSE(TakeTotalsReset());
}

} // namespace
