/*
 * Checks that CmdLineOptions, built from an argument list, reports through HasOption and
 * GetOptionValue whether a switch given by its letter or long name is there and what value it
 * carries, first over a table of cases and then over malformed and very long arguments.
 */
#include "platform/optparse.h"

#include <gtest/gtest.h>

namespace {

// One table row: the arguments, the letter and long name asked for, and the expected presence and
// value, empty when none.
struct OptCase {
    QStringList args;
    QChar letter;
    QString longName;
    bool present;
    QString value;
};

TEST(CmdLineOptions, ValuesAndSwitchesFollowTheRules)
{
    const OptCase cases[] = {
        {{"/p", "9600"}, 'p', "port", true, "9600"},
        {{"//port=9600"}, 'p', "port", true, "9600"},
        {{"/port", "9600"}, 'p', "port", true, "9600"},
        {{"//p=9600"}, 'p', "port", true, "9600"},
        {{"/p=9600"}, 'p', "port", false, ""},    // short form has no "="
        {{"/P", "9600"}, 'p', "port", false, ""}, // case-sensitive
        {{"/l"}, 'l', "left", true, ""},          // no value after the last argument
        {{"/l", "abc"}, 'l', "left", true, "abc"},
        {{"/a", "com3", "/a", "com4"}, 'a', "address", true, "com4"},     // last one counts
        {{"/a", "com3", "//address=com4"}, 'a', "address", true, "com3"}, // letter first
        {{"/a", "/dev/ttyUSB0"}, 'a', "address", true, ""}, // value may not begin with "/"
        {{"//address=/dev/ttyUSB0"}, 'a', "address", true, "/dev/ttyUSB0"},
        {{"//address"}, 'a', "address", true, ""},
        {{"//address=a=b"}, 'a', "address", true, "a=b"},
        {{"/t", "Bench", "2"}, 't', "title", true, "Bench"},
        {{"/n", "/c"}, 'n', "noconnect", true, ""},
        {{"//c=x"}, 'c', "connect", true, "x"},
        {{"/"}, 'c', "connect", false, ""},
        {{"c", "-c"}, 'c', "connect", false, ""},
        {{}, 'c', "connect", false, ""},
        {{"/cc"}, 'c', "connect", false, ""},
    };
    for (const auto &c : cases) {
        // Labels any failure with the row's arguments, since all rows run in one test.
        SCOPED_TRACE(c.args.join(' ').toStdString());
        CmdLineOptions opts(c.args);
        EXPECT_EQ(opts.HasOption(c.letter, c.longName), c.present);
        EXPECT_EQ(opts.GetOptionValue(c.letter, c.longName), c.value);
    }
}

TEST(CmdLineOptions, SurvivesOddArgumentLists)
{
    const QString longValue(100000, QChar('x'));
    // Bare slashes, empty "=" forms and an empty argument must not upset the parse; "/a" followed
    // by an empty string gives an empty value, and the last "/p" has no argument after it.
    CmdLineOptions opts({"/", "//", "///", "/=", "//=", "/a", "", "//t=" + longValue, "/p"});
    EXPECT_EQ(opts.GetOptionValue('t', "title"), longValue);
    EXPECT_EQ(opts.GetOptionValue('a', "address"), "");
    EXPECT_TRUE(opts.HasOption('p', "port"));
    EXPECT_EQ(opts.GetOptionValue('p', "port"), "");
}

} // namespace
