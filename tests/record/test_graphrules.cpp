// The graph's rules without a window: the number form, the view of the history, scales and rows.
#include "record/graphrules.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(GraphRules, FormatGraphValue)
{
    struct Row {
        double x;
        bool math;
        const char *text;
    } rows[] = {
        {12.345, false, "12.35"},
        {1, false, "1.00"},
        {0.1, false, "0.10"},
        {0.0999, false, "99.90m"},
        {0, false, "0.00m"},
        {0, true, "0.00n"},
        {-0.05, false, "-50.00m"},
        {0.0005, false, "0.50m"},
        {0.0005, true, "500.00\u03BC"},
        {5e-7, true, "500.00n"},
        {1999, false, "1999.00"},
        {2000, false, "2.00k"},
        {-25000, false, "-25.00k"},
        {1000000, false, "1.00M"},
        {2.5e9, false, "2.50G"},
        {-1e24, false, "-1000000000000000.00G"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        DmmMathOn = r.math;
        EXPECT_EQ(FormatGraphValue(r.x), QString::fromUtf8(r.text));
    }
    DmmMathOn = false;
}

TEST(GraphRules, ViewOfTheHistory)
{
    struct Row {
        int width;
        std::int64_t count;
        int scroll;
        int last, offset;
    } rows[] = {
        {426, 0, 0, -1, 0},     // empty history
        {426, 100, -50, 99, 0}, // shorter than the image: all of it, from the newest
        {426, 426, 0, 425, 0},
        {426, 1000, 0, 425, 0},
        {426, 1000, -300, 425, 300},
        {426, 1000, -574, 425, 574}, // the oldest sample in the leftmost column
        {426, 1000, -900, 425, 574}, // never past it
        {800, 1000, -574, 799, 200}, // wider since the range was set: still inside
        {426, 20000, -7766, 425, 7766},
        {426, 20000, -9000, 425, 7767}, // the last record of the history, index 8192
        {0, 5, 0, -1, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.width << " " << r.count << " " << r.scroll);
        const TGraphView v = GraphViewFor(r.width, r.count, r.scroll);
        EXPECT_EQ(v.last, r.last);
        EXPECT_EQ(v.offset, r.offset);
    }
}

TEST(GraphRules, ScrollRangeCoversTheSamplesBeyondOneWidth)
{
    EXPECT_FALSE(GraphScrollMinimum(426, 426).has_value());
    EXPECT_FALSE(GraphScrollMinimum(426, 10).has_value());
    EXPECT_EQ(GraphScrollMinimum(426, 427), -1);
    EXPECT_EQ(GraphScrollMinimum(426, 5000), -4574);
    EXPECT_EQ(GraphScrollMinimum(426, 100000), -7766);
}

TEST(GraphRules, RowsOfValues)
{
    // h 103, 0 to 10: 100 rows for 10.0001 units.
    const double scale = GraphScaleFor(10, 0, 103, false);
    EXPECT_NEAR(scale, 9.9999, 1e-4);
    EXPECT_EQ(GraphRow(10, 0, scale, 103), 1);
    EXPECT_EQ(GraphRow(0, 0, scale, 103), 101);
    EXPECT_EQ(GraphRow(5, 0, scale, 103), 51);
    // Halves go to the even row.
    EXPECT_EQ(GraphRow(0.5, 0, 1.0, 10), 8); // 9.5 -> 10, minus 2
    EXPECT_EQ(GraphRow(1.5, 0, 1.0, 10), 6); // 8.5 -> 8, minus 2
    // Far outside and not a number.
    EXPECT_EQ(GraphRow(1e300, 0, scale, 103), -105);
    EXPECT_EQ(GraphRow(-1e300, 0, scale, 103), 208);
    EXPECT_EQ(GraphRow(11, 0, scale, 103), -9); // just above the image: as it is
    EXPECT_EQ(GraphRow(std::nan(""), 0, scale, 103), GraphNoRow);
    EXPECT_EQ(GraphRow(std::numeric_limits<double>::infinity(), 0, 0.0, 103), GraphNoRow);
    // The fine divisor of the multimeter scaling.
    EXPECT_NEAR(GraphScaleFor(1e-6, 0, 103, true), 100 / (1e-6 + 1e-9), 1);
}

TEST(GraphRules, ScaleRangesOfTheThreeModes)
{
    TGraphSample shown[3] = {
        {0, 5, 1, 5, 5, -2}, {0, 7, 2, 14, 3.5, std::nan("")}, {0, 6, 0.5, 3, 12, 4}};
    TTraceValues max{}, min{};
    FreeScaleRanges(shown, 3, max, min);
    EXPECT_EQ(max, (TTraceValues{7, 2, 14, 12, 4}));
    EXPECT_EQ(min, (TTraceValues{5, 0.5, 3, 3.5, -2}));
    FreeScaleRanges(shown, 0, max, min);
    EXPECT_EQ(max[0], -1e24);
    EXPECT_EQ(min[4], 1e24);

    AdaptiveScaleRanges({5.7, 2.3, 0.25, 0.1, -1.5, -3.2, 40, 10}, max, min);
    EXPECT_EQ(max[0], 6);
    EXPECT_EQ(min[0], 1);
    EXPECT_EQ(max[1], 1);
    EXPECT_EQ(min[1], -1);
    EXPECT_EQ(max[2], 0); // trunc(-1.5) + 1
    EXPECT_EQ(min[2], -4);
    EXPECT_DOUBLE_EQ(max[3], 40.01);
    EXPECT_DOUBLE_EQ(min[3], 9.99);
    AdaptiveScaleRanges({0, 0, 0, 0, 0, 0, -1e14, 1e14}, max, min); // no resistance counted
    EXPECT_EQ(max[3], 1.0);
    EXPECT_EQ(min[3], 0.0);

    for (double bottom : {10.0, 0.0, -10.0}) {
        SCOPED_TRACE(bottom);
        max[3] = 100;
        min[3] = bottom;
        FixedScaleRanges(30, 10, 300, max, min);
        EXPECT_EQ(max[0], 30);
        EXPECT_EQ(max[1], 10);
        EXPECT_EQ(max[2], 300);
        EXPECT_EQ(min[0] + min[1] + min[2], 0);
        EXPECT_DOUBLE_EQ(max[3], 101);
        EXPECT_DOUBLE_EQ(min[3], bottom == 10 ? 9.9 : bottom == 0 ? 0.0 : -10.1);
    }
}

TEST(GraphRules, TimeSpanText)
{
    EXPECT_EQ(GraphSpanText(0), "<0>");
    EXPECT_EQ(GraphSpanText(4260), "<04.260>");
    EXPECT_EQ(GraphSpanText(3723000), "< 1:02:03>");
}

} // namespace
