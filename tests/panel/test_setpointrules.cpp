// Setpoint rules: reading typed values, the clamp, positions, scroll ranges and wheel steps.
#include "panel/setpointrules.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(SetpointRules, ParsesTypedTextAsNumberOrNone)
{
    struct Row {
        const char *text;
        double value; // NaN: no number
    } rows[] = {
        {"5", 5},       {"12.5", 12.5}, {" 3.3 ", 3.3}, {"-5", -5},   {"1e1", 10},  {".5", 0.5},
        {"", NAN},      {"-", NAN},     {"e", NAN},     {"abc", NAN}, {"1,5", NAN}, {"5e", NAN},
        {"1.2.3", NAN}, {"inf", NAN},   {"1,500", NAN}, // pasted with a thousands separator: no
                                                        // number, not 1500
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        const std::optional<double> v = ParseSetpointText(QString::fromUtf8(r.text));
        ASSERT_EQ(v.has_value(), !std::isnan(r.value));
        if (v) {
            EXPECT_DOUBLE_EQ(*v, r.value);
        }
    }
}

TEST(SetpointRules, ClampsOnlyAboveTenPercentOverTheModelMaximum)
{
    struct Row {
        double value, max, result;
    } rows[] = {
        {31, 30, 31},                  // within 1.1 x: stays as typed
        {33, 30, 33},                  // exactly 1.1 x: stays
        {33.01, 30, 30},               // beyond: the maximum itself, not 1.1 x
        {40, 30, 30},    {-5, 30, -5}, // no lower bound
        {12, 0, 12},                   // no maximum known yet (no supply identified): kept
        {0, 0, 0},       {-5, 0, -5},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.value << " max " << r.max);
        EXPECT_DOUBLE_EQ(ClampSetpoint(r.value, r.max), r.result);
    }
}

TEST(SetpointRules, PositionOfAValue)
{
    struct Row {
        double value;
        bool volt;
        int position;
    } rows[] = {
        {5, true, 50},
        {31, true, 310},
        {12.55, true, 125}, // cut, not rounded
        {12.599, true, 125},
        {0.7, true, 7},    // 0.7 / 0.1 is a hair below 7
        {12.6, true, 126}, // 12.6 / 0.1 is a hair below 126
        {-5, true, -50},
        {-0.7, true, -7},
        {0.1, false, 10},
        {0.29, false, 29}, // 0.29 x 100 is a hair below 29
        {0.57, false, 57},
        {2.01, false, 201},
        {-0.29, false, -29},
        {0.289, false, 28},
        {0.005, false, 0},
        {1e30, true, std::numeric_limits<int>::max()},
        {-1e30, true, std::numeric_limits<int>::min()},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.value << (r.volt ? " V" : " A"));
        EXPECT_EQ(SetpointPosition(r.value, r.volt ? VoltScale : AmpScale), r.position);
    }
}

TEST(SetpointRules, RangesAndTexts)
{

    EXPECT_EQ(ScrollMaxFor(30, VoltScale), 302);
    EXPECT_EQ(ScrollMaxFor(5, AmpScale), 502);
    EXPECT_EQ(ScrollMaxFor(0, VoltScale), 2);

    EXPECT_EQ(PositionText(52, VoltScale), "5.200");
    EXPECT_EQ(PositionText(123, AmpScale), "1.23");
    EXPECT_DOUBLE_EQ(PositionValue(52, VoltScale), 5.2);
}

TEST(SetpointRules, WheelStepsOf120UnitsCarryTheRest)
{
    struct Row {
        int carryBefore, delta, steps, carryAfter;
    } rows[] = {
        {0, 120, 1, 0},
        {0, -120, -1, 0},
        {0, 240, 2, 0},
        {0, 60, 0, 60},
        {60, 60, 1, 0},
        {60, 90, 1, 30},
        {-60, -60, -1, 0},
        // Turning back drops what was carried the other way.
        {60, -120, -1, 0},
        {0, 0, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.carryBefore << " + " << r.delta);
        int carry = r.carryBefore;
        EXPECT_EQ(TakeWheelSteps(carry, r.delta), r.steps);
        EXPECT_EQ(carry, r.carryAfter);
    }
}
