/*
 * Tests the panel's display rules as plain functions. The rules covered are status-word decoding,
 * status and readout text, reading validity, load resistance, the min/max/sum statistics kept in
 * TDisplayStats, statistic cell styles, bar geometry and the graph's low-power pause. Most tests
 * run a table of rows and set SCOPED_TRACE inside the loop, so a failure names its row.
 * StatisticsTest resets its member with ClearStatistics and then ClearDmmStatistics before each
 * test. Some tests build a fresh TDisplayStats instead, to check how it behaves before any reset.
 * One test overwrites the global colour scheme and restores it before it ends.
 */
#include "app/commonvars.h"
#include "panel/displayrules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(DisplayRules, StatusWordBitsToIndicators)
{
    // One status word with the indicator flags, status label and output caption it must produce.
    struct Row {
        std::uint32_t word;
        bool cv, cc, error, on, vAlarm, aAlarm, pAlarm;
        const char *label;
        const char *output;
    };
    // The bit meanings, as traced by the rows: 0x1 sets cv and 0x2 sets cc, and both together add
    // error with " ERROR". 0x40 turns the output on with "&OUTPUT !". 0x200 sets the power alarm
    // and over-temperature with " TEMP". 0x800 sets the voltage alarm and 0x400 the current alarm.
    // 0xE43 combines them all.
    const Row rows[] = {
        {0x0, false, false, false, false, false, false, false, "", "&output"},
        {0x1, true, false, false, false, false, false, false, "", "&output"},
        {0x2 | 0x40, false, true, false, true, false, false, false, "", "&OUTPUT !"},
        {0x3, true, true, true, false, false, false, false, " ERROR", "&output"},
        {0x203, true, true, true, false, false, false, true, " TEMP ERROR", "&output"},
        {0x200, false, false, false, false, false, false, true, " TEMP", "&output"},
        {0x800 | 0x41, true, false, false, true, true, false, false, "", "&OUTPUT !"},
        {0x400 | 0x42, false, true, false, true, false, true, false, "", "&OUTPUT !"},
        {0xE43, true, true, true, true, true, true, true, " TEMP ERROR", "&OUTPUT !"},
        // A mode field that was no integer reads 128: none of the indicators.
        {0x80, false, false, false, false, false, false, false, "", "&output"},
    };
    for (const Row &r : rows) {
        // The trace shows the word in hexadecimal.
        SCOPED_TRACE(QString::number(r.word, 16).toStdString());
        const TStatusIndicators s = DecodeStatusWord(r.word);
        EXPECT_EQ(s.cv, r.cv);
        EXPECT_EQ(s.cc, r.cc);
        EXPECT_EQ(s.error, r.error);
        EXPECT_EQ(s.outputOn, r.on);
        EXPECT_EQ(s.voltAlarm, r.vAlarm);
        EXPECT_EQ(s.currAlarm, r.aAlarm);
        EXPECT_EQ(s.powerAlarm, r.pAlarm);
        // The table has no over-temperature column: in every row, overTemp must equal powerAlarm.
        EXPECT_EQ(s.overTemp, r.pAlarm);
        EXPECT_EQ(StatusLabelText(r.word), QString(r.label));
        EXPECT_EQ(OutputViewFor(r.word).caption, QString(r.output));
        // Whether the output view is on follows the 0x40 bit alone.
        EXPECT_EQ(OutputViewFor(r.word).on, r.on);
    }
}

TEST(DisplayRules, StatusLineShowsHexCycleAndDrawTime)
{
    // The word is printed in uppercase hex without leading zeros. The draw time is rounded to two
    // decimals (3.456 gives 3.46) and followed by " ms ".
    EXPECT_EQ(PsuStatusLineText(0x2AB, 85, 3.456), QString("2AB HEX;    85  3.46 ms "));
    EXPECT_EQ(PsuStatusLineText(0, 12345, 123.0), QString("0 HEX;  12345 123.00 ms "));
}

TEST(DisplayRules, InvalidReadingIsPassedOver)
{
    // InvalidReading in either argument makes the reading invalid. The cut-off for large negatives
    // lies between -3e8 (rejected) and -267999999 (accepted). NaN is rejected, and a negative
    // second value is accepted.
    EXPECT_FALSE(ReadingIsValid(InvalidReading, 1.0));
    EXPECT_FALSE(ReadingIsValid(1.0, InvalidReading));
    EXPECT_FALSE(ReadingIsValid(-3e8, 0.0));
    EXPECT_FALSE(ReadingIsValid(std::nan(""), 0.0));
    EXPECT_TRUE(ReadingIsValid(-267999999.0, 0.0));
    EXPECT_TRUE(ReadingIsValid(0.0, -5.0));
}

TEST(DisplayRules, LoadResistance)
{
    struct Row {
        double v, i;
        std::uint32_t word;
        double r;
    };
    // With the output on (0x40), R = |V|/I: 10/2 = 5, and a negative voltage gives the same
    // result. Below some current (0.004 A) or power (0.02 V × 1 A = 0.02 W) the result is 0. With
    // the output off, only a back-current of at least 0.5 A counts: 3/0.6 = 5 and 3/0.5 = 6.
    const Row rows[] = {
        {10.0, 2.0, 0x40, 5.0},   {-10.0, 2.0, 0x40, 5.0}, // magnitude only
        {10.0, 0.004, 0x40, 0.0},                          // too little current
        {0.02, 1.0, 0x40, 0.0},                            // too little power
        {3.0, -0.6, 0x00, 5.0},                            // output off, current fed back
        {3.0, -0.4, 0x00, 0.0},                            // output off, too little back-current
        {3.0, -0.5, 0x00, 6.0},                            // exactly -0.5 A still counts
        {3.0, 0.6, 0x00, 0.0},                             // output off, forward current
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.v << " V " << r.i << " A word " << r.word);
        // EXPECT_DOUBLE_EQ allows for rounding, so 3/0.6 matches 5.
        EXPECT_DOUBLE_EQ(LoadResistance(r.v, r.i, r.word), r.r);
    }
}

class StatisticsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 1000 becomes StatStartMs. The supply triples go to ±1e14 with zero sums, while the
        // multimeter fields are only reset by the second call.
        ClearStatistics(s, 1000);
        ClearDmmStatistics(s);
    }
    TDisplayStats s;
};

TEST_F(StatisticsTest, CountsExtremesAndSums)
{
    // The arguments are voltage, current, power, resistance and multimeter value.
    EXPECT_TRUE(CountSample(s, 5.0, 1.0, 5.0, 5.0, 2.0));
    EXPECT_TRUE(CountSample(s, 7.0, 0.5, 3.5, 14.0, InvalidReading));
    EXPECT_FALSE(CountSample(s, 6.0, 0.0, 0.0, 0.0, 4.0));
    // The third call returned false, yet its voltage was still counted: 5 + 7 + 6 = 18, and the
    // minimum current is that call's 0. Its zero resistance stayed out of the resistance triple.
    EXPECT_EQ(s.StatCount, 3);
    EXPECT_DOUBLE_EQ(s.StatMax1, 7.0);
    EXPECT_DOUBLE_EQ(s.StatMin1, 5.0);
    EXPECT_DOUBLE_EQ(s.StatSum1, 18.0);
    EXPECT_DOUBLE_EQ(s.StatMin2, 0.0);
    EXPECT_DOUBLE_EQ(s.StatMax3, 5.0);
    // An invalid resistance is not counted: only the valid ones are in the triple.
    EXPECT_DOUBLE_EQ(s.StatMax4, 14.0);
    EXPECT_DOUBLE_EQ(s.StatMin4, 5.0);
    EXPECT_DOUBLE_EQ(s.StatSum4, 5.0 + 14.0);
    EXPECT_EQ(s.StatCount4, 2);
    // LastResistance is the last resistance counted, and the third call's zero did not replace it.
    EXPECT_DOUBLE_EQ(s.LastResistance, 14.0);
    // An unreadable multimeter value is not counted.
    EXPECT_EQ(s.DmmCount, 2);
    // Only the calls with a readable meter value were added: 2 + 4 = 6.
    EXPECT_DOUBLE_EQ(s.DmmSum, 6.0);
    EXPECT_DOUBLE_EQ(s.DmmMin, 2.0);
    EXPECT_DOUBLE_EQ(s.DmmMax, 4.0);
}

TEST_F(StatisticsTest, ResistanceMeanHoldsWhileOutputIsOff)
{
    // Resistances 5 and 10 give a mean of 7.5. The samples that follow have the output off and no
    // current, so LoadResistance returns 0 and they add nothing. FollowResistanceMean with the
    // 0x40 bit clear sets LastResistance to StatSum4 / StatCount4.
    CountSample(s, 10.0, 2.0, 20.0, 5.0, 0);
    CountSample(s, 10.0, 1.0, 10.0, 10.0, 0);
    for (int k = 0; k < 5; ++k) {
        FollowResistanceMean(s, 0x00);
        CountSample(s, 0.0, 0.0, 0.0, LoadResistance(0.0, 0.0, 0x00), 0);
    }
    EXPECT_DOUBLE_EQ(s.LastResistance, 7.5);
    EXPECT_DOUBLE_EQ(s.StatSum4 / s.StatCount4, 7.5);
    FollowResistanceMean(s, 0x40); // output on: no change
    EXPECT_DOUBLE_EQ(s.LastResistance, 7.5);
}

TEST_F(StatisticsTest, ZeroResistanceMinimumDoesNotStick)
{
    // This object was never cleared, so its minimum starts at 0. The first counted resistance (3)
    // still becomes the minimum.
    TDisplayStats fresh; // triples at zero, as before the first reset
    CountSample(fresh, 1.0, 1.0, 1.0, 3.0, 0);
    EXPECT_DOUBLE_EQ(fresh.StatMin4, 3.0);
}

TEST_F(StatisticsTest, ResetClearsTriplesButNotMultimeterOrResistanceReadout)
{
    CountSample(s, 5.0, 1.0, 5.0, 5.0, 2.0);
    // Only the supply triples, the count and the start time are reset. DmmCount keeps its 1 and
    // LastResistance keeps its 5.
    ClearStatistics(s, 4242);
    EXPECT_EQ(s.StatCount, 0);
    EXPECT_EQ(s.StatStartMs, 4242);
    EXPECT_DOUBLE_EQ(s.StatMax1, -1e14);
    EXPECT_DOUBLE_EQ(s.StatMin4, 1e14);
    EXPECT_DOUBLE_EQ(s.StatSum3, 0.0);
    EXPECT_EQ(s.DmmCount, 1);
    EXPECT_DOUBLE_EQ(s.LastResistance, 5.0);
    ClearDmmStatistics(s);
    EXPECT_EQ(s.DmmCount, 0);
    EXPECT_DOUBLE_EQ(s.DmmMax, -1e14);
    EXPECT_DOUBLE_EQ(s.DmmMin, 1e14);
}

TEST_F(StatisticsTest, StartupResetLeavesPowerAndResistanceAtZero)
{
    TDisplayStats fresh;
    // StatCount starts at -1 here so the reset to 0 can be seen. Unlike ClearStatistics,
    // ClearStartupStatistics leaves the power triple at 0 while resetting the current triple to
    // -1e14.
    fresh.StatCount = -1;
    CountSample(fresh, 0.0, 0.0, 0.0, 0.0, 0.0);
    ClearStartupStatistics(fresh, 77);
    EXPECT_EQ(fresh.StatCount, 0);
    EXPECT_EQ(fresh.StatStartMs, 77);
    EXPECT_DOUBLE_EQ(fresh.StatMax2, -1e14);
    EXPECT_DOUBLE_EQ(fresh.StatMax3, 0.0);
    EXPECT_DOUBLE_EQ(fresh.StatMin3, 0.0);
}

TEST_F(StatisticsTest, MeanCellAfterResetShowsNoOldMean)
{
    for (int k = 0; k < 4; ++k)
        CountSample(s, 12.0, 0.0, 0.0, 0.0, 3.0);
    // 4 × 12 / 4 = 12, shown with three decimals.
    EXPECT_EQ(StatRowTexts(s.StatMax1, s.StatMin1, s.StatSum1, s.StatCount)[StatColMean],
              "12.000 ");
    ClearStatistics(s, 0);
    ClearDmmStatistics(s);
    // No sample yet: no mean at all, rather than the one from before the reset.
    EXPECT_EQ(StatRowTexts(s.StatMax1, s.StatMin1, s.StatSum1, s.StatCount)[StatColMean], "");
    EXPECT_EQ(DmmRowTexts(s.DmmMax, s.DmmMin, s.DmmSum, s.DmmCount)[StatColMean], "");
    // A mean that is exactly 0 after the reset is shown as 0.
    CountSample(s, 0.0, 0.0, 0.0, 0.0, 0.0);
    const TStatRowTexts v = StatRowTexts(s.StatMax1, s.StatMin1, s.StatSum1, s.StatCount);
    // The supply rows pad on the left (" 0.000 "), while the multimeter row pads on the right
    // ("0.000  ").
    EXPECT_EQ(v[StatColMean], " 0.000 ");
    EXPECT_EQ(DmmRowTexts(s.DmmMax, s.DmmMin, s.DmmSum, s.DmmCount)[StatColMean], "0.000  ");
}

TEST(DisplayRules, StatRowTexts)
{
    // Mean 21/3 = 7 and peak-to-peak 12 - 2 = 10. Each cell has three decimals, right-padded to
    // the width of "12.000" with a trailing space.
    const TStatRowTexts t = StatRowTexts(12.0, 2.0, 21.0, 3);
    EXPECT_EQ(t[StatColMin], " 2.000 ");
    EXPECT_EQ(t[StatColMean], " 7.000 ");
    EXPECT_EQ(t[StatColMax], "12.000 ");
    EXPECT_EQ(t[StatColPkPk], "10.000 ");
    // Right after a reset, with nothing counted yet, the row is empty rather than showing the
    // reset's extremes (100.0T, -100.0T, -200.0T).
    for (const TStatRowTexts &r :
         {StatRowTexts(-1e14, 1e14, 0.0, 0), DmmRowTexts(-1e14, 1e14, 0.0, 0)})
        for (int col = StatColMin; col <= StatColPkPk; ++col)
            EXPECT_EQ(r[col].toStdString(), "") << col;

    // In the multimeter row the minimum shows four decimals while the other cells show three. Mean
    // 4/2 = 2 and peak-to-peak 3 - 1 = 2.
    const TStatRowTexts d = DmmRowTexts(3.0, 1.0, 4.0, 2);
    EXPECT_EQ(d[StatColMin], "1.0000  ");
    EXPECT_EQ(d[StatColMean], "2.000  ");
    EXPECT_EQ(d[StatColMax], "3.000  ");
    EXPECT_EQ(d[StatColPkPk], "2.000  ");

    QString caption;
    // The caption comes back through the out-parameter. With the first argument false the Max
    // column shows the Wh value (1.5), and with it true the Ah value (0.25). The other columns
    // stay empty.
    const TStatRowTexts wh = EnergyRowTexts(false, 1.5, 0.25, caption);
    EXPECT_EQ(caption, "Energy Wh");
    EXPECT_EQ(wh[StatColMax], "1.5000   ");
    const TStatRowTexts ah = EnergyRowTexts(true, 1.5, 0.25, caption);
    EXPECT_EQ(caption, "Energy Ah");
    EXPECT_EQ(ah[StatColMax], "0.2500   ");
    EXPECT_TRUE(ah[StatColMin].isEmpty() && ah[StatColMean].isEmpty() && ah[StatColPkPk].isEmpty());
}

TEST(DisplayRules, PointsCaption)
{
    TDisplayStats s;
    s.StatCount = 123;
    s.DmmCount = 4;
    // While paused the caption is "N Points. Paused!", whatever the second flag says. Otherwise it
    // shows StatCount alone, or "StatCount / DmmCount" when the second flag is true.
    EXPECT_EQ(PointsCaption(s, false, true), "123 Points. Paused!");
    EXPECT_EQ(PointsCaption(s, true, true), "123 Points. Paused!");
    EXPECT_EQ(PointsCaption(s, false, false), "123");
    s.StatCount = 10;
    EXPECT_EQ(PointsCaption(s, true, false), "10 / 4");
}

TEST(DisplayRules, StatCellStyleByRowAndColumn)
{
    // The second argument is the row. Column 0 keeps the grid default, and row 0 holds centred
    // headings in the normal font.
    EXPECT_TRUE(StatCellStyle(0, 3).gridDefault);
    const TStatCellStyle head = StatCellStyle(2, 0);
    EXPECT_FALSE(head.gridDefault);
    EXPECT_EQ(head.alignment & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_FALSE(head.monoFont);
    // The rows take the colours of the scheme in force: voltage, current, resistance, power,
    // energy, multimeter.
    std::uint32_t *const scheme[] = {&ColorVolt, &ColorAmp,    &ColorRes,
                                     &ColorPow,  &ColorEnergy, &ColorDmm};
    // The scheme is saved so it can be restored after the loop. A failing EXPECT does not leave
    // the test, so the restore still runs.
    std::uint32_t saved[6];
    for (int k = 0; k < 6; ++k) {
        saved[k] = *scheme[k];
        *scheme[k] = 0x111111 * std::uint32_t(k + 1);
    }
    // Multiples 0x111111 × 1 to 6 give six distinct colours, so a row showing the wrong scheme
    // entry fails.
    const std::uint32_t expected[] = {0x111111, 0x222222, 0x333333, 0x444444, 0x555555, 0x666666};
    for (int row = 1; row <= 6; ++row) {
        SCOPED_TRACE(row);
        const TStatCellStyle st = StatCellStyle(4, row);
        EXPECT_EQ(st.alignment & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        EXPECT_TRUE(st.monoFont);
        EXPECT_TRUE(st.colored);
        EXPECT_EQ(st.color, expected[row - 1]);
    }
    for (int k = 0; k < 6; ++k)
        *scheme[k] = saved[k];
    // Row 7 lies past the coloured rows 1 to 6.
    EXPECT_FALSE(StatCellStyle(1, 7).colored);
}

TEST(DisplayRules, ReadoutTexts)
{
    // Both resistances are shown with six decimals and the Ω sign.
    EXPECT_EQ(ResistanceHint(5.0, 0.0),
              QString::fromUtf8("Old R and R ... 5.000000 \u03A9   R 0.000000 \u03A9"));
    // Each value is rounded to one decimal: 12.345 gives 12.3 and -2.46 gives -2.5.
    EXPECT_EQ(TaskbarTitleText(12.345, 5.0, -2.46), "12.3W 5.0V -2.5A");
    // An unreadable value shows the overload text, whatever the mode flag. With the flag true the
    // second value (1.25) is shown behind a prefix sign. With it false the first value (1.5) is
    // shown with four decimals.
    EXPECT_EQ(DmmReadoutText(InvalidReading, 1.0, false, "V"), " << OL >> ");
    EXPECT_EQ(DmmReadoutText(-3e8, 1.0, true, "V"), " << OL >> ");
    EXPECT_EQ(DmmReadoutText(1.5, 1.25, false, "V"), "1.5000  V");
    EXPECT_EQ(DmmReadoutText(1.5, 1.25, true, "V"), QString::fromUtf8("⚞1.2500  V"));
}

TEST(DisplayRules, DmmStatusText)
{
    // The range is appended after two spaces and "Range: ".
    EXPECT_EQ(DmmStatusText("0.123,VDC", 20), "0.123,VDC  Range: 20");
}

// The previous geometry is part of each row because some rules return it unchanged.
struct BarRow {
    const char *name;
    double value, max;
    TBarGeom before, after;
};

// Only left and width are compared. Visibility is checked in the multimeter test instead.
void CheckBars(TBarGeom (*rule)(double, double, TBarGeom), const std::vector<BarRow> &rows)
{
    for (const BarRow &r : rows) {
        SCOPED_TRACE(r.name);
        const TBarGeom g = rule(r.value, r.max, r.before);
        EXPECT_EQ(g.left, r.after.left);
        EXPECT_EQ(g.width, r.after.width);
    }
}

TEST(DisplayRules, LoadBars)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The track starts at 6 and is 208 wide: 15/30 gives 104. Twice the maximum runs past the
    // track (415). Negative values give 0, a zero maximum gives 100001, and NaN gives width 1.
    CheckBars(VoltBarGeom, {
                               {"half", 15, 30, {6, 50}, {6, 104}},
                               {"full", 30, 30, {6, 50}, {6, 208}},
                               {"zero", 0, 30, {6, 50}, {6, 0}},
                               {"beyond max runs past the track", 60, 30, {6, 0}, {6, 415}},
                               {"negative gives no bar", -15, 30, {6, 50}, {6, 0}},
                               {"no model yet", 5, 0, {6, 3}, {6, 100001}},
                               {"not a number", std::nan(""), 30, {6, 3}, {6, 1}},
                           });
    // Forward current grows from 6 and ignores the previous geometry. Back-current grows leftward
    // from 215: 7 + 208 at -5, and 214 + 1 at -0.01. Zero keeps the previous bar.
    CheckBars(AmpBarGeom, {
                              {"forward", 2.5, 5, {9, 9}, {6, 104}},
                              {"full back-current", -5, 5, {6, 50}, {7, 208}},
                              {"small back-current", -0.01, 5, {6, 50}, {214, 1}},
                              {"zero keeps the bar", 0, 5, {33, 44}, {33, 44}},
                              {"no model yet", -1, 0, {6, 5}, {215 - 100001, 100001}},
                              {"infinite", inf, 5, {6, 5}, {6, 100001}},
                          });
    // Positive power is capped at the 208 track (300 against 150 still gives 208). Negative power
    // is capped too, so -150 and -600 both give left 7 and width 208. With no maximum the bar is
    // full.
    CheckBars(PowerBarGeom, {
                                {"twice the maximum", 300, 150, {100, 5}, {6, 208}},
                                {"half", 75, 150, {100, 5}, {6, 104}},
                                {"just below zero", -1e-9, 150, {6, 50}, {208, 1}},
                                {"full negative", -150, 150, {6, 50}, {7, 208}},
                                {"beyond negative", -600, 150, {6, 50}, {7, 208}},
                                {"zero keeps the bar", 0, 150, {33, 44}, {33, 44}},
                                {"no model yet", 5, 0, {33, 44}, {6, 208}},
                            });
}

TEST(DisplayRules, MultimeterBar)
{
    const struct {
        const char *name;
        double value, range;
        bool ntc;
        TBarGeom before, after;
    } rows[] = {
        {"thermistor 25 C", 25, 20000, true, {0, 0, false}, {8, 30, true}},
        {"thermistor -50 C", -50, 20000, true, {0, 0, false}, {183, 177, true}},
        {"half range", 10, 20, false, {0, 0, true}, {8, 177, true}},
        {"over range", 40, 20, false, {0, 0, true}, {8, 352, true}},
        {"tiny negative", -1e-9, 20, false, {8, 5, true}, {352, 1, true}},
        {"full negative", -20, 20, false, {8, 5, true}, {8, 352, true}},
        {"zero keeps the bar", 0, 20, false, {40, 60, false}, {40, 60, true}},
        {"no range keeps the bar", 5, 0, false, {40, 60, false}, {40, 60, true}},
        {"unreadable hides it", InvalidReading, 20, false, {40, 60, true}, {40, 60, false}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        // The track starts at 8 and is 352 wide. Half range gives width 177, and over range is
        // capped at 352. Negative values grow leftward to full width. Zero and a zero range keep
        // the geometry but make it visible. An unreadable value keeps it but hides it.
        const TBarGeom g = DmmBarGeom(r.value, r.range, r.ntc, 8, 352, r.before);
        EXPECT_EQ(g.left, r.after.left);
        EXPECT_EQ(g.width, r.after.width);
        EXPECT_EQ(g.visible, r.after.visible);
    }
}

TEST(DisplayRules, LowPowerPauseOfTheGraph)
{
    const double nan = std::nan("");
    struct Row {
        bool pause;
        double peak;
        bool update;
    } rows[] = {
        {true, 0.05, false}, {true, 0.051, true}, {true, 0.0, false}, {true, -1.0, false},
        {true, nan, false},  {true, 5.0, true},   {false, 0.0, true}, {false, nan, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message()
                     << (r.pause ? "pause on low power, peak " : "peak ") << r.peak);
        EXPECT_EQ(GraphUpdateWanted(r.pause, r.peak), r.update);
    }
}

} // namespace
