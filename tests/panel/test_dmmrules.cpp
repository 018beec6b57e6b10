// The multimeter page's rules: command lists on the wire, range items, the item that shows a
// reported range, the restored range item and the zero offset.
#include "panel/dmmrules.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Indices 0 to 7 each map to one command; indices just outside that range (-1 and 8) give an empty
// string, so the caller can test for "" before sending.
TEST(DmmRules, FunctionCommands)
{
    const struct {
        int index;
        const char *text;
    } rows[] = {{0, "func:volt:dc"},
                {1, "func:volt:ac"},
                {2, "func:curr:dc"},
                {3, "func:curr:ac"},
                {4, "func:res"},
                {5, "func:cap"},
                {6, "func:diod"},
                {7, "func:cont"},
                {-1, ""},
                {8, ""}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.index);
        EXPECT_EQ(DmmFunctionCommand(r.index), QString::fromUtf8(r.text));
    }
}

TEST(DmmRules, RangeCommandsByReportedFunctionAndItem)
{
    // Each row is the reported function, the range item chosen, the AutoFix setting and the
    // expected command text, where a list of several lines is joined with '\n'.
    const struct {
        int function, index;
        // For voltage, Auto with autoFix true first fixes the function's top range (1000 DC, 750
        // AC), then switches auto on, then adds two empty lines; with false only the auto line
        // goes out. Resistance sends the same auto list either way.
        bool autoFix;
        const char *text; // "" sends nothing
    } rows[] = {
        {0, 0, true, "volt:dc:rang 1000\nvolt:dc:rang:auto on\n\n"},
        {0, 0, false, "volt:dc:rang:auto on"},
        {0, 1, true, "volt:dc:rang 200e-3"},
        {0, 2, true, "volt:dc:rang 2"},
        {0, 3, false, "volt:dc:rang 20"},
        {0, 4, true, "volt:dc:rang 200"},
        {0, 5, true, "volt:dc:rang 1000"},
        {0, 6, true, "volt:dc:rang min"},
        {0, 7, true, "volt:dc:rang max"},
        {0, 8, true, ""},
        {1, 0, true, "volt:ac:rang 750\nvolt:ac:rang:auto on\n\n"},
        {1, 0, false, "volt:ac:rang:auto on"},
        {1, 1, true, "volt:ac:rang 200e-3"},
        {1, 5, true, "volt:ac:rang 750"},
        {1, 7, false, "volt:ac:rang max"},
        {2, 0, true, "curr:dc:rang 200e-3"},
        {2, 1, true, "curr:dc:rang 10"},
        {2, 2, true, "curr:dc:rang min"},
        {2, 3, true, "curr:dc:rang max"},
        {2, 4, true, ""},
        {3, 0, false, "curr:ac:rang 200e-3"},
        {3, 1, true, "curr:ac:rang 10"},
        {3, 3, true, "curr:ac:rang max"},
        {4, 0, true, "res:rang:auto on\n\n"},
        {4, 0, false, "res:rang:auto on\n\n"},
        {4, 1, true, "res:rang 200"},
        {4, 2, true, "res:rang 2e3"},
        {4, 3, true, "res:rang 20e3"},
        {4, 4, true, "res:rang 200e3"},
        {4, 5, true, "res:rang 2e6"},
        {4, 6, true, "res:rang 20e6"},
        {4, 7, true, "res:rang 100e6"},
        {4, 8, true, "res:rang min"},
        {4, 9, true, "res:rang max"},
        {4, 10, true, ""},
        // No ranges to choose: capacitance, diode, continuity, an unknown function.
        {5, 0, true, ""},
        {5, 3, true, ""},
        {6, 0, true, ""},
        {7, 0, false, ""},
        {-1, 0, true, ""},
        {8, 1, true, ""},
        // No item selected.
        {0, -1, true, ""},
        {2, -1, true, ""},
        {4, -1, true, ""},
    };
    // Current rows start at 200e-3 for item 0 because current has no Auto item, so the same index
    // means a different range than for voltage.
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << r.function << " " << r.index << " " << r.autoFix);
        EXPECT_EQ(DmmRangeCommand(r.function, r.index, r.autoFix), QString::fromUtf8(r.text));
    }
    // The display key list wraps the simulated key press between syst:loc and syst:rem, each line
    // ending in '\n'.
    EXPECT_EQ(DmmDisplayKeyCommand, "syst:loc\nSIM:KEY:DISP\nsyst:rem\n");
}

// Each function yields its item texts, whether the group is rebuilt and how its enabling changes.
// Capacitance lists its ranges but disables the group, diode and continuity show one fixed item
// and leave the enabling alone, and unknown functions rebuild nothing.
TEST(DmmRules, RangeItemsPerFunction)
{
    using E = TDmmRangeItems;
    const struct {
        int function;
        bool replace;
        const char *items;
        E::Enabling enabling;
    } rows[] = {
        {0, true, "Auto,200m,2,20,200,1000,Min,Max", E::Enable},
        {1, true, "Auto,200m,2,20,200,750,Min,Max", E::Enable},
        {2, true, "200m,10,Min,Max", E::Enable},
        {3, true, "200m,10,Min,Max", E::Enable},
        {4, true, "Auto,200,2k,20k,200k,2M,20M,100M,Min,Max", E::Enable},
        {5, true, "Auto,2n,20n,200n,2µ,20µ,200µ,2m,10m,Min,Max", E::Disable},
        {6, true, "Fixed 2V", E::Unchanged},
        {7, true, "Fixed 200Ω / Beep < 50Ω", E::Unchanged},
        {-1, false, "", E::Unchanged},
        {8, false, "", E::Unchanged},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.function);
        const TDmmRangeItems got = DmmRangeItems(r.function);
        EXPECT_EQ(got.replace, r.replace);
        EXPECT_EQ(got.items.join(','), QString::fromUtf8(r.items));
        EXPECT_EQ(got.enabling, r.enabling);
        // Every list must fit the group's fixed number of items, so no function may list more than
        // DmmMaxRangeItems.
        EXPECT_LE(got.items.size(), DmmMaxRangeItems);
    }
}

// The ranges as the link decodes them from the supply's range words ("200mV" 0.2, "200 Ohm"
// 201, the diode's preset 2.01, continuity's 200.1, none -1).
TEST(DmmRules, ReportedRangeToItemAndThermistor)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The same reported 0.2 gives item 1 for voltage but item 0 for current, because the voltage
    // items start with Auto.
    const struct {
        int function;
        double range;
        int index;
        // In these rows thermistor is true only for resistance at 2000, 20000 and 200000; disable
        // is true only for the diode and continuity presets, which show item 0.
        bool thermistor, disable;
    } rows[] = {
        {0, 0.2, 1, false, false}, // "200m" of the voltage items
        {1, 0.2, 1, false, false},
        {2, 0.2, 0, false, false}, // "200m" of the current items
        {3, 0.2, 0, false, false},
        {0, 2, 2, false, false},
        {0, 20, 3, false, false},
        {0, 200, 4, false, false},
        {0, 1000, 5, false, false},
        {1, 750, 5, false, false},
        {2, 10, 1, false, false},
        {4, 201, 1, false, false}, // 200 Ω
        {4, 2000, 2, true, false},
        {4, 20000, 3, true, false},
        {4, 200000, 4, true, false},
        {4, 2e6, 5, false, false},
        {4, 2e7, 6, false, false},
        {4, 1e8, 7, false, false},
        {5, 2e-9, 1, false, false},
        {5, 2e-8, 2, false, false},
        {5, 2e-7, 3, false, false},
        {5, 2e-6, 4, false, false},
        {5, 2e-5, 5, false, false},
        {5, 2e-4, 6, false, false},
        {5, 0.002, 7, false, false},
        {5, 0.01, 8, false, false},
        {2, 0.002, 7, false, false}, // "2mA": beyond the four current items
        {6, 2.01, 0, false, true},   // diode
        {7, 200.1, 0, false, true},  // continuity
        {0, -1, -1, false, false},   // no range recognised
        {0, 3, -1, false, false},
        {0, nan, -1, false, false},
        {0, 1e300, -1, false, false},
        {-1, 0.2, -1, false, false}, // a function the group does not list
        {-1, 20000, -1, false, false},
        {9, 2, -1, false, false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << r.function << " " << r.range);
        const TDmmRangeView v = DmmRangeView(r.function, r.range);
        EXPECT_EQ(v.index, r.index);
        EXPECT_EQ(v.thermistor, r.thermistor);
        EXPECT_EQ(v.disable, r.disable);
    }
}

// With savedAuto true, functions 0, 1 and 4 restore item 0 (Auto), while 2 and 5 keep the saved
// index. A saved index of -1 or an unknown function (-1, 42) gives -1.
TEST(DmmRules, RestoredRangeItem)
{
    const struct {
        int function, saved;
        bool savedAuto;
        int index;
    } rows[] = {
        {0, 3, true, 0},    {1, 5, true, 0},    {4, 4, true, 0},    {0, 3, false, 3},
        {4, 4, false, 4},   {2, 1, true, 1},    {5, 2, true, 2},    {6, 0, true, 0},
        {-1, -1, true, -1}, {0, -1, false, -1}, {-1, 3, false, -1}, {42, 2, true, -1},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << r.function << " " << r.saved << " " << r.savedAuto);
        EXPECT_EQ(RestoredRangeIndex(r.function, r.saved, r.savedAuto), r.index);
    }
}

// Pressing takes the negated reading; the overload marker (or no number at all) is refused, so
// no later reading is shifted by 268000000.
TEST(DmmRules, ZeroOffset)
{
    // When pressed, the zero is the negated reading, so 1.25 gives -1.25. When not pressed, the
    // result is accepted with zero 0, even for the overload value. When pressed on -268000000,
    // -3e8 or NaN, it is refused.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        bool pressed;
        double reading;
        bool accepted;
        double zero;
    } rows[] = {
        {true, 1.25, true, -1.25}, {true, -0.5, true, 0.5},      {true, -999, true, 999},
        {false, 1.25, true, 0},    {false, -268000000, true, 0}, {true, -268000000, false, 0},
        {true, -3e8, false, 0},    {true, nan, false, 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << r.pressed << " " << r.reading);
        const TDmmZero z = DmmZeroFor(r.pressed, r.reading);
        EXPECT_EQ(z.accepted, r.accepted);
        // A refused result's zero is not compared, since the rows only define it for accepted
        // cases.
        if (z.accepted) {
            EXPECT_EQ(z.zero, r.zero);
        }
    }
}

} // namespace
