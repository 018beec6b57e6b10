// The version and build texts: the program's own version block, a program without one, string
// tables read in order, and the build constants' forms.
#include "app/versioninfo.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

TEST(VersionInfo, ProgramWithoutVersionBlockGivesTheFallbacks)
{
    // Loading a null block leaves Loaded false. The named getters then give "N/A", the product
    // version "Not available", and GetResourceStrings returns false after emptying a list that
    // held an entry.
    TVersionInfo none;
    none.Load(nullptr);
    EXPECT_FALSE(none.Loaded);
    EXPECT_EQ(GetFileDescription(none), "N/A");
    EXPECT_EQ(GetCompanyName(none), "N/A");
    EXPECT_EQ(GetLegalCopyright(none), "N/A");
    EXPECT_EQ(GetLegalTrademarks(none), "N/A");
    EXPECT_EQ(GetProductVersion(none), "Not available");
    QMap<QString, QString> list{{"stale", "entry"}};
    EXPECT_FALSE(GetResourceStrings(list, none));
    EXPECT_TRUE(list.isEmpty());
}

TEST(VersionInfo, StringTablesAreReadInOrderAndBlankValuesDoNotCount)
{
    TVersionBlock block;
    block.fixed.productVersion = {1, 2, 3, 4};
    // A key's value comes from the last table in which it is not blank. Values of only whitespace
    // count as missing, and a key found nowhere gives an empty string rather than the "N/A"
    // fallback.
    block.tables = {
        {"040904E4",
         {{"CompanyName", "First Ltd"},
          {"FileDescription", "Bench tool"},
          {"LegalTrademarks", "  \t"}}},
        {"040704E4",
         {{"CompanyName", " \r\n"}, {"FileDescription", "Second tool"}, {"Comments", " padded "}}},
    };
    TVersionInfo info;
    info.Load(&block);
    ASSERT_TRUE(info.Loaded);
    EXPECT_EQ(GetCompanyName(info), "First Ltd");              // blank in the second table
    EXPECT_EQ(GetFileDescription(info), "Second tool");        // the last non-blank value wins
    EXPECT_EQ(GetLegalTrademarks(info), "");                   // only blank values
    EXPECT_EQ(GetLegalCopyright(info), "");                    // in no table
    EXPECT_EQ(GetVersionString("Comments", info), " padded "); // stored value, unchanged
    EXPECT_EQ(GetProductVersion(info), "1.2.3.4");

    // Load can run again on the same object; a 300-character value then comes back cut to 255
    // characters.
    block.tables[0].entries[0].second = QString(300, 'x');
    info.Load(&block);
    EXPECT_EQ(GetCompanyName(info), QString(255, 'x'));
}

TEST(VersionInfo, ProductVersionText)
{
    // Each of the four parts is written in plain decimal, without padding, and the parts are
    // joined by dots.
    EXPECT_EQ(ProductVersionToString({1, 2, 3, 4}), "1.2.3.4");
    EXPECT_EQ(ProductVersionToString({10, 0, 0, 0}), "10.0.0.0");
    EXPECT_EQ(ProductVersionToString({65535, 65535, 0, 7}), "65535.65535.0.7");
}

TEST(VersionInfo, TheProgramsOwnBlockComesFromTheProject)
{
    // CreateVersionInfo hands back the same object on every call, and the getters called without
    // an argument read that object.
    EXPECT_TRUE(CreateVersionInfo().Loaded);
    EXPECT_EQ(&CreateVersionInfo(), &CreateVersionInfo()); // read once
    EXPECT_EQ(GetFileDescription(), "JUX PSU Control for USB/Serial unit");
    EXPECT_EQ(GetProductVersion(), "1.0.0.0");
    EXPECT_EQ(GetCompanyName(), "brindlow");
    EXPECT_EQ(GetLegalCopyright(), "Copyright (C) brindlow");
    EXPECT_EQ(GetLegalTrademarks(), "");
    EXPECT_EQ(GetVersionString("InternalName"), "dralto");
}

TEST(VersionInfo, BuildDateAndTime)
{
    // SlashedBuildDate turns the compiler's month-day-year date into year/month/day, padding the
    // day to two digits; text not in that form is returned unchanged.
    struct Case {
        const char *compiler;
        const char *slashed;
    } cases[] = {
        {"Feb  5 2026", "2026/02/05"},
        {"Dec 31 1999", "1999/12/31"},
        {"Jan 10 2025", "2025/01/10"},
        {"??? ?? ????", "??? ?? ????"}, // not the compiler's form: left as it is
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.compiler);
        EXPECT_EQ(SlashedBuildDate(c.compiler), c.slashed);
    }
    // The slashes become dashes, and the date and time are joined with " at ".
    EXPECT_EQ(CompiledDateText("2026/02/05", "15:00:40"), "2026-02-05 at 15:00:40");
    const QRegularExpression form("^\\d{4}-\\d\\d-\\d\\d at \\d\\d:\\d\\d:\\d\\d$");
    EXPECT_TRUE(form.match(GetCompiledDate()).hasMatch()) << GetCompiledDate().toStdString();
}

TEST(VersionInfo, BuildConstants)
{
#if defined(__x86_64__) && defined(__linux__)
    EXPECT_EQ(GetTargetInfo(), "x86_64 - Linux");
    EXPECT_EQ(GetCPUInfo(), " 64b x86_64 AMD64 x86-64 SSE64");
#endif
    EXPECT_EQ(GetWidgetSet(), "offscreen"); // the tests' platform plugin
    EXPECT_TRUE(GetLCLVersion().startsWith("Qt 6.")) << GetLCLVersion().toStdString();
#if defined(__GNUC__) && !defined(__clang__)
    EXPECT_TRUE(GetCompilerInfo().startsWith("GCC ")) << GetCompilerInfo().toStdString();
#endif
}

} // namespace
