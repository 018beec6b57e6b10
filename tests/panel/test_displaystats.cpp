// The display statistics against readings too large to add up: nothing infinite gets in, so the
// means read normally again once normal readings resume.
#include "app/commonvars.h"
#include "panel/displayrules.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(DisplayStatistics, NonFiniteReadingsAndSumsAreNotTakenIn)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(ReadingIsValid(1e308, 1e308));
    EXPECT_FALSE(ReadingIsValid(inf, 0.0));
    EXPECT_FALSE(ReadingIsValid(1.0, inf));
    EXPECT_TRUE(ReadingIsValid(1e300, 1e-3));

    TDisplayStats s;
    ClearStatistics(s, 0);
    ASSERT_TRUE(CountSample(s, 5.0, 1.0, 5.0, 5.0, 2.0));
    const struct {
        const char *name;
        double volt, curr, power, res, dmm;
    } rows[] = {
        {"power", 1e308, 1e308, inf, 1.0, 3.0},
        {"resistance", 1e10, 1e-300, 1e-290, inf, 3.0},
        {"undefined", 1.0, 1.0, std::nan(""), 1.0, 3.0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_FALSE(CountSample(s, r.volt, r.curr, r.power, r.res, r.dmm));
        EXPECT_EQ(s.StatCount, 1);
        EXPECT_EQ(s.StatSum1, 5.0);
        EXPECT_EQ(s.StatSum3, 5.0);
        EXPECT_EQ(s.StatMax1, 5.0);
        EXPECT_EQ(s.DmmCount, 1);
    }

    // Each value finite, but a second one would make the sum infinite.
    EXPECT_TRUE(CountSample(s, 1e308, 1.0, 1.0, 2.0, 2.0));
    EXPECT_FALSE(CountSample(s, 1e308, 1.0, 1.0, 2.0, 2.0));
    EXPECT_EQ(s.StatCount, 2);
    EXPECT_TRUE(CountSample(s, 5.0, 1.0, 5.0, 5.0, 2.0));
    EXPECT_EQ(s.StatCount, 3);
    EXPECT_EQ(StatRowTexts(s.StatMax3, s.StatMin3, s.StatSum3, s.StatCount)[StatColMean],
              " 3.667 ");

    // A multimeter value whose sum would overflow stays out; the supply's sample still counts.
    TDisplayStats m;
    ClearStatistics(m, 0);
    ClearDmmStatistics(m);
    EXPECT_TRUE(CountSample(m, 1.0, 1.0, 1.0, 1.0, 1.5e308));
    EXPECT_TRUE(CountSample(m, 1.0, 1.0, 1.0, 1.0, 1.5e308));
    EXPECT_EQ(m.StatCount, 2);
    EXPECT_EQ(m.DmmCount, 1);
    EXPECT_EQ(m.DmmSum, 1.5e308);
}

} // namespace
