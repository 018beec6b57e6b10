// Setpoint rules: reading typed values, the clamp, positions, scroll ranges and wheel steps.
#include "panel/setpointrules.h"

#include <gtest/gtest.h>

TEST(SetpointRules, ParsesTypedTextAsNumberOrZero)
{
    struct Row {
        const char *text;
        double value;
    } rows[] = {
        {"5", 5},     {"12.5", 12.5}, {" 3.3 ", 3.3}, {"-5", -5},   {"1e1", 10}, {"", 0},
        {"-", 0},     {"abc", 0},     {"1,5", 0},     {"5e", 0},    {".5", 0.5}, {"inf", 0},
        {"1,500", 0}, // pasted with a thousands separator: no number, not 1500
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_DOUBLE_EQ(ParseSetpointText(QString::fromUtf8(r.text)), r.value);
    }
}

TEST(SetpointRules, ClampsOnlyAboveTenPercentOverTheModelMaximum)
{
    struct Row {
        double value, max, result;
    } rows[] = {
        {31, 30, 31},    // within 1.1 x: stays as typed
        {33, 30, 33},    // exactly 1.1 x: stays
        {33.01, 30, 30}, // beyond: the maximum itself, not 1.1 x
        {40, 30, 30},
        {-5, 30, -5},    // no lower bound
        {12, 0, 0},      // before identification every positive value becomes 0
        {0, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.value << " max " << r.max);
        EXPECT_DOUBLE_EQ(ClampSetpoint(r.value, r.max), r.result);
    }
}

TEST(SetpointRules, PositionsRangesAndTexts)
{
    EXPECT_EQ(SetpointPosition(5, VoltScale), 50);
    EXPECT_EQ(SetpointPosition(31, VoltScale), 310);
    EXPECT_EQ(SetpointPosition(12.55, VoltScale), 125); // cut, not rounded
    EXPECT_EQ(SetpointPosition(-5, VoltScale), -50);
    EXPECT_EQ(SetpointPosition(0.1, AmpScale), 10);
    EXPECT_EQ(SetpointPosition(1e30, VoltScale), std::numeric_limits<int>::max());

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
        {0, 120, 1, 0},    {0, -120, -1, 0}, {0, 240, 2, 0},  {0, 60, 0, 60},
        {60, 60, 1, 0},    {60, 90, 1, 30},  {-60, -60, -1, 0},
        {60, -120, -1, 0}, // turning back drops what was carried the other way
        {0, 0, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.carryBefore << " + " << r.delta);
        int carry = r.carryBefore;
        EXPECT_EQ(TakeWheelSteps(carry, r.delta), r.steps);
        EXPECT_EQ(carry, r.carryAfter);
    }
}
