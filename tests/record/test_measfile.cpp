// The measurement file's rules: folder and name, the time field, comment and record lines.
#include "record/measfile.h"

#include <QLocale>
#include <QRegularExpression>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <locale.h>

namespace {

TMeasRecord Record(double time, double volt, double curr, std::uint32_t status, double dmm,
                   const char *unit)
{
    TMeasRecord r;
    r.time = time;
    r.volt = volt;
    r.curr = curr;
    r.status = status;
    r.dmm = dmm;
    std::strncpy(r.unit, unit, 4);
    return r;
}

TEST(MeasFile, FolderPerSupplyKeepsTheSupplysTextsInsideTheirFolder)
{
    struct Row {
        bool perSupply;
        QString model, serial, folder;
    } rows[] = {
        {false, "SPE3103", "123", "/d/Measured"},
        {true, "SPE3103", "24371986", "/d/Measured/SPE3103/24371986"},
        {true, "", "", "/d/Measured//"},
        {true, "..", "../../etc", "/d/Measured/__/.._.._etc"},
        {true, ".", "a/b", "/d/Measured/_/a_b"},
        {true, "SP\tM", "x\ny", "/d/Measured/SP_M/x_y"},
        {true, "Ω 3103", "...", "/d/Measured/Ω 3103/..."},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.model.toStdString() + " " + r.serial.toStdString());
        EXPECT_EQ(MeasFolder("/d/", r.perSupply, r.model, r.serial), r.folder);
    }
}

TEST(MeasFile, FileNameIsTheRunsStartTimeToTheMillisecond)
{
    EXPECT_EQ(MeasFileName(45366.25), "2024-03-15_06-00-00_000.txt");
    // 2024-03-15 12:00:00.400
    EXPECT_EQ(MeasFileName(45366.5 + 0.4 / 86400), "2024-03-15_12-00-00_400.txt");
}

TEST(MeasFile, TimeFormatDropsTheTimeZone)
{
    struct Row {
        QString in, out;
    } rows[] = {
        {"HH:mm:ss t", "HH:mm:ss"},   {"h:mm:ss AP t", "h:mm:ss AP"},
        {"t HH:mm", "HH:mm"},         {"HH:mm:ss tttt", "HH:mm:ss"},
        {"HH 'at' mm", "HH 'at' mm"}, {"H:mm:ss", "H:mm:ss"},
        {"H:mm:ss (t)", "H:mm:ss"},   {"Bh:mm:ss [t]", "Bh:mm:ss"},
        {"HH:mm:ss, t", "HH:mm:ss"},  {"h:mm:ss AP, t", "h:mm:ss AP"},
        {"t, HH:mm", "HH:mm"},        {"'(t)' HH:mm t", "'(t)' HH:mm"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.in.toStdString());
        EXPECT_EQ(WithoutTimeZone(r.in), r.out);
    }
}

TEST(MeasFile, TimeFormatShowsTheDayPeriodAsAmPm)
{
    struct Row {
        QString in, out;
    } rows[] = {
        {"Bh:mm:ss", "APh:mm:ss"},     {"BBBB h:mm", "AP h:mm"}, {"h:mm B", "h:mm AP"},
        {"'B' h:mm B", "'B' h:mm AP"}, {"HH:mm:ss", "HH:mm:ss"}, {"'it''s' B", "'it''s' AP"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.in.toStdString());
        EXPECT_EQ(WithAmPmForDayPeriod(r.in), r.out);
    }
}

// Whether the system offers a locale (as `locale -a` lists it): the C library can load it.
bool SystemOffers(const QString &name)
{
    const locale_t l =
        ::newlocale(LC_ALL_MASK, (name + ".UTF-8").toLatin1().constData(), locale_t(0));
    if (l == locale_t(0))
        return false;
    ::freelocale(l);
    return true;
}

// The locales the system offers among those the program's formats know.
QStringList SystemLocales()
{
    QStringList out;
    for (const QLocale &l : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                     QLocale::AnyTerritory)) {
        if (l.language() != QLocale::C && SystemOffers(l.name()))
            out << l.name();
    }
    out.removeDuplicates();
    return out;
}

// What a time field may never hold: brackets left empty by the zone, a separator left at the end,
// digits other than ASCII.
void ExpectCleanTimeField(const QString &field)
{
    static const QRegularExpression emptyBrackets(
        QStringLiteral("[(\\[\\x{FF08}]\\s*[)\\]\\x{FF09}]"));
    static const QRegularExpression trailing(QStringLiteral("[\\s,;:\\-(\\[]$"));
    EXPECT_FALSE(emptyBrackets.match(field).hasMatch()) << field.toStdString();
    EXPECT_FALSE(trailing.match(field).hasMatch()) << field.toStdString();
    for (const char32_t c : field.toUcs4()) {
        if (QChar::category(c) == QChar::Number_DecimalDigit) {
            EXPECT_TRUE(c >= U'0' && c <= U'9') << field.toStdString();
        }
    }
}

// The field at 2026-12-14 23:14:27 and at 2024-03-15 06:05:09, in a locale.
QStringList TimeFields(const QString &localeName)
{
    TMeasTimeText text{QLocale(localeName)};
    return {text(46370.0 + (23 * 3600 + 14 * 60 + 27) / 86400.0),
            text(45366.0 + (6 * 3600 + 5 * 60 + 9) / 86400.0)};
}

// Locales whose time formats put the zone in brackets or after a comma, or whose digits are not
// ASCII: the zone goes with what encloses or precedes it, and the digits are ASCII. A row whose
// locale the system does not offer is left out.
TEST(MeasFile, TimeFieldInLocalesWithBracketedZonesOrOtherDigits)
{
    struct Row {
        const char *locale;
        QString late; // 2026-12-14 23:14:27
    } rows[] = {
        {"ca_ES", "14/12/26 23:14:27"},
        {"eu_ES", "26/12/14 23:14:27"},
        {"be_BY", "14.12.26 23:14:27"},
        {"mn_MN", "2026.12.14 23:14:27"},
        {"ar_EG", "14\u200F/12\u200F/2026 11:14:27 \u0645"},
        {"fa_IR", "2026/12/14 23:14:27"},
        {"my_MM", "14-12-26 23:14:27"},
        {"de_DE", "14.12.26 23:14:27"},
        // The day period "B" (morning, evening ...) shown as the locale's AM/PM text, not as a
        // letter B.
        {"zh_TW", "2026/12/14 \u4E0B\u534811:14:27"},
    };
    int tried = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.locale);
        if (!SystemOffers(QLatin1String(r.locale))) {
            std::printf("locale %s not offered by the system: row skipped\n", r.locale);
            continue;
        }
        ++tried;
        const QStringList fields = TimeFields(QLatin1String(r.locale));
        EXPECT_EQ(fields[0], r.late);
        for (const QString &f : fields)
            ExpectCleanTimeField(f);
    }
    if (tried == 0)
        GTEST_SKIP() << "none of these locales is offered by the system";
}

// Every locale the system offers.
TEST(MeasFile, TimeFieldInEveryLocaleTheSystemOffers)
{
    const QStringList offered = SystemLocales();
    if (offered.isEmpty())
        GTEST_SKIP() << "the system offers no locale but C and POSIX";
    for (const QString &name : offered) {
        SCOPED_TRACE(name.toStdString());
        for (const QString &f : TimeFields(name))
            ExpectCleanTimeField(f);
    }
}

TEST(MeasFile, TimeFieldIsTheLocalesShortDateAndTimeOfDay)
{
    const QLocale de("de_DE");
    const QLocale us("en_US");
    struct Row {
        const QLocale &locale;
        double days;
        QString text;
    } rows[] = {
        {de, 45366.5, "15.03.24 12:00:00"},
        {de, 45366.75 + 1.0 / 86400, "15.03.24 18:00:01"},
        {us, 45366.75, "3/15/24 6:00:00 PM"},
        // Exactly midnight: the date alone; a millisecond later the time is there.
        {de, 45367.0, "16.03.24"},
        {de, 45367.0 + 0.001 / 86400, "16.03.24 00:00:00"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text.toStdString());
        TMeasTimeText text(r.locale);
        EXPECT_EQ(text(r.days), r.text);
    }
    // One formatter across several days.
    TMeasTimeText text(de);
    EXPECT_EQ(text(45366.5), "15.03.24 12:00:00");
    EXPECT_EQ(text(45367.5), "16.03.24 12:00:00");
    EXPECT_EQ(text(45366.75), "15.03.24 18:00:00");
}

TEST(MeasFile, CommentLinesNameTheColumnsOfTheSupply)
{
    EXPECT_EQ(MeasHeaderLines("JUX Controller", "OWON,SPE3103,1,FV", false),
              QByteArray("# Title: \tJUX Controller\r\n"
                         "# PSU IDN: \tOWON,SPE3103,1,FV\r\n"
                         "# date time\tVoltage V\tCurrent A\tFlag DEC\r\n"));
    EXPECT_EQ(MeasHeaderLines("Bench Ω", "", true),
              QByteArray("# Title: \tBench \xCE\xA9\r\n"
                         "# PSU IDN: \t\r\n"
                         "# date time\tVoltage V\tCurrent A\tFlag DEC\tDMM Value\tDMM Unit\r\n"));
}

TEST(MeasFile, RecordLines)
{
    const QLocale de("de_DE");
    struct Row {
        TMeasRecord r;
        bool dmm;
        QByteArray line;
    } rows[] = {
        {Record(45366.5, 12.3456, 0.0005, 0x41, 1, "V"), false,
         "15.03.24 12:00:00\t12.346\t0.001\t65\r\n"},
        {Record(45366.5, -1.5, 2, 4294967295u, 1.5e-5, "mV"), true,
         "15.03.24 12:00:00\t-1.500\t2.000\t4294967295\t1.5E-5\tmV\r\n"},
        // An unreadable multimeter value is written as its marker number.
        {Record(45366.5, 0, 0, 0, -268000000.0, ""), true,
         "15.03.24 12:00:00\t0.000\t0.000\t0\t-268000000\t\r\n"},
        // The unit's bytes as they are: "kΩ" is three bytes of UTF-8.
        {Record(45366.5, 1, 1, 3, 1234.5, "k\xCE\xA9"), true,
         "15.03.24 12:00:00\t1.000\t1.000\t3\t1234.5\tk\xCE\xA9\r\n"},
        {Record(45367.0, 1, 1, 3, 1e20,
                "\xC2\xB5"
                "F"),
         true,
         "16.03.24\t1.000\t1.000\t3\t1E20\t\xC2\xB5"
         "F\r\n"},
    };
    TMeasTimeText text(de);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.line.toStdString());
        EXPECT_EQ(MeasRecordLine(r.r, r.dmm, text), r.line);
    }
}

} // namespace
