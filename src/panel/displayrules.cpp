/*
 * Turns a reading and the supply's status word into what the front panel shows: indicator flags
 * and captions, validity and load resistance, running statistics, grid texts and styles, readout
 * strings and bar geometries. CountSample feeds the triples in a TDisplayStats, which
 * StatRowTexts, PointsCaption and PublishExtremes later read. The Clear functions set chosen
 * triples back to sentinels so that the next sample sets both extremes. Apart from
 * PublishExtremes, which writes shared globals, each function changes only the TDisplayStats or
 * TBarGeom passed to it.
 */
#include "panel/displayrules.h"

#include "app/commonvars.h"
#include "app/numtexts.h"

#include <algorithm>
#include <cmath>

namespace {

// Reset sentinel: a maximum starts at -1e14 and a minimum at +1e14, so the first EnterTriple
// replaces both; these are the 100.0T extremes that StatRowTexts hides while a count is 0.
constexpr double StatReset = 1e14;

// Bar arithmetic goes through this, so that a model maximum of 0 (no supply identified yet), a
// reading far beyond the maximum or a value that is not a number gives a wide or empty bar
// rather than an undefined conversion.
int TruncPixels(double x)
{
    // NaN survives clamp unchanged and has no defined int conversion, so it maps to an empty bar
    // first.
    if (std::isnan(x))
        return 0;
    // Clamping to ±100000 keeps the cast within int; for example 1e9 becomes 100000, which the bar
    // functions then clip or clamp.
    return static_cast<int>(std::trunc(std::clamp(x, -100000.0, 100000.0)));
}

} // namespace

TStatusIndicators DecodeStatusWord(std::uint32_t word)
{
    TStatusIndicators s;
    s.cv = word & StatusVoltLimit;
    s.cc = word & StatusCurrLimit;
    // CV and CC set at once counts as an error, and both limit flags stay set as well.
    s.error = s.cv && s.cc;
    s.outputOn = word & StatusOutputOn;
    s.voltAlarm = word & StatusVoltAlarm;
    s.currAlarm = word & StatusCurrAlarm;
    s.powerAlarm = word & StatusPowerAlarm;
    // No separate temperature bit is read; the power alarm bit drives both flags.
    s.overTemp = s.powerAlarm;
    return s;
}

QString StatusLabelText(std::uint32_t word)
{
    const TStatusIndicators s = DecodeStatusWord(word);
    QString text;
    // TEMP is appended before ERROR, so both set give " TEMP ERROR".
    if (s.overTemp)
        text += QStringLiteral(" TEMP");
    if (s.error)
        text += QStringLiteral(" ERROR");
    return text;
}

QString PsuStatusLineText(std::uint32_t word, int cycleMs, double drawMs)
{
    // %X prints the word in upper-case hex without leading zeros, so 0x241 gives "241 HEX;";
    // cycleMs takes four columns and drawMs five with two decimals.
    return QString::asprintf("%X HEX;  %4d %5.2f ms ", word, cycleMs, drawMs);
}

TOutputView OutputViewFor(std::uint32_t word)
{
    TOutputView v;
    v.on = word & StatusOutputOn;
    // The ampersand marks the menu accelerator; the upper-case caption with "!" marks a live
    // output.
    v.caption = v.on ? QStringLiteral("&OUTPUT !") : QStringLiteral("&output");
    return v;
}

bool ReadingIsValid(double volt, double rawCurr)
{
    // The product test rejects pairs that are finite on their own but overflow together, for
    // example 1e200 V and 1e200 A.
    return volt > InvalidReading && rawCurr > InvalidReading && std::isfinite(volt)
           && std::isfinite(rawCurr) && std::isfinite(volt * rawCurr);
}

double LoadResistance(double volt, double curr, std::uint32_t word)
{
    const double power = volt * curr;
    double r = 0;
    // Both thresholds must be passed: 12 V at 0.004 A gives 0, while 12 V at 0.01 A (0.12 W) gives
    // 1200.
    if (std::fabs(curr) > 0.005 && std::fabs(power) > 0.05)
        r = std::fabs(volt / curr);
    // With the output off only a current driven back into the supply tells a load.
    if (!(word & StatusOutputOn) && !(curr <= -0.5))
        r = 0;
    // NaN current also fails curr <= -0.5, so with the output off it gives 0; output off, 5 V and
    // -1 A give 5.
    return r;
}

// Comparisons with NaN are false, so a NaN leaves max and min alone but still turns sum into NaN;
// CountSample screens values and sums before calling this.
void EnterTriple(double value, double &max, double &min, double &sum)
{
    if (value > max)
        max = value;
    if (value < min)
        min = value;
    sum += value;
}

void ResetTriple(double &max, double &min, double &sum)
{
    max = -StatReset;
    min = StatReset;
    sum = 0;
}

void FollowResistanceMean(TDisplayStats &s, std::uint32_t word)
{
    // Only with the output off and at least one valid resistance counted; otherwise LastResistance
    // keeps what CountSample last stored. A sum of 300 over 3 gives 100.
    if (!(word & StatusOutputOn) && s.StatCount4 > 0)
        s.LastResistance = s.StatSum4 / static_cast<double>(s.StatCount4);
}

namespace {

// Values at or below 0.0001, including the 0 that LoadResistance returns when it cannot tell, are
// never counted.
bool ResistanceIsValid(double res)
{
    return res > 0.0001;
}

// An infinite or undefined value would leave its mean at "inf" for good.
bool SampleStaysFinite(const TDisplayStats &s, double volt, double curr, double power, double res)
{
    // An invalid resistance never enters its sum, so it adds 0 to the sum test, though res itself
    // is still tested.
    const double resAdded = ResistanceIsValid(res) ? res : 0;
    // Tests the raw values and the sums they would make: StatSum1 at 1.7e308 plus 1e308 volts is
    // infinite, so the whole sample is dropped.
    for (double v : {volt, curr, power, res, s.StatSum1 + volt, s.StatSum2 + curr,
                     s.StatSum3 + power, s.StatSum4 + resAdded}) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

} // namespace

bool CountSample(TDisplayStats &s, double volt, double curr, double power, double res, double dmm)
{
    // Rejection happens before any field changes, so no count or triple is left half updated.
    if (!SampleStaysFinite(s, volt, curr, power, res))
        return false;
    // StatCount counts every accepted sample; StatCount4 below counts only valid resistances.
    ++s.StatCount;
    // The resistance triple starts at zero before its first reset; a zero minimum would stick.
    if (s.StatMin4 == 0)
        s.StatMin4 = StatReset;
    const bool resValid = ResistanceIsValid(res);
    if (resValid) {
        EnterTriple(res, s.StatMax4, s.StatMin4, s.StatSum4);
        ++s.StatCount4;
        // The readout follows the newest valid resistance; FollowResistanceMean may replace it
        // with the mean while the output is off.
        s.LastResistance = res;
    }
    EnterTriple(curr, s.StatMax2, s.StatMin2, s.StatSum2);
    EnterTriple(volt, s.StatMax1, s.StatMin1, s.StatSum1);
    EnterTriple(power, s.StatMax3, s.StatMin3, s.StatSum3);
    // The multimeter triple has its own count and tests: an overload, a NaN or a sum that would
    // overflow skips only this triple, not the sample.
    if (dmm > InvalidReading && std::isfinite(s.DmmSum + dmm)) {
        EnterTriple(dmm, s.DmmMax, s.DmmMin, s.DmmSum);
        ++s.DmmCount;
    }
    // The result concerns the resistance only; voltage, current and power were entered either way.
    return resValid;
}

void ClearStatistics(TDisplayStats &s, std::int64_t nowMs)
{
    ResetTriple(s.StatMax1, s.StatMin1, s.StatSum1);
    ResetTriple(s.StatMax2, s.StatMin2, s.StatSum2);
    ResetTriple(s.StatMax3, s.StatMin3, s.StatSum3);
    ResetTriple(s.StatMax4, s.StatMin4, s.StatSum4);
    s.StatCount = 0;
    s.StatCount4 = 0;
    s.StatStartMs = nowMs;
}

// Power and resistance triples and StatCount4 are left as they were; only voltage, current,
// StatCount and the start time change.
void ClearStartupStatistics(TDisplayStats &s, std::int64_t nowMs)
{
    ResetTriple(s.StatMax1, s.StatMin1, s.StatSum1);
    ResetTriple(s.StatMax2, s.StatMin2, s.StatSum2);
    s.StatCount = 0;
    s.StatStartMs = nowMs;
}

void ClearDmmStatistics(TDisplayStats &s)
{
    ResetTriple(s.DmmMax, s.DmmMin, s.DmmSum);
    s.DmmCount = 0;
}

void PublishExtremes(const TDisplayStats &s)
{
    // The unqualified names are the shared globals, not the struct's fields; the graph sees the
    // extremes as of the last call only.
    StatMax1 = s.StatMax1;
    StatMin1 = s.StatMin1;
    StatMax2 = s.StatMax2;
    StatMin2 = s.StatMin2;
    StatMax3 = s.StatMax3;
    StatMin3 = s.StatMin3;
    StatMax4 = s.StatMax4;
    StatMin4 = s.StatMin4;
}

QString PointsCaption(const TDisplayStats &s, bool dmmPresent, bool paused)
{
    QString text = QString::number(s.StatCount);
    // Paused takes precedence, so the multimeter count is never shown while paused.
    if (paused)
        return text + QStringLiteral(" Points. Paused!");
    if (dmmPresent)
        text += QStringLiteral(" / ") + QString::number(s.DmmCount);
    return text;
}

TStatRowTexts StatRowTexts(double max, double min, double sum, std::int64_t count)
{
    TStatRowTexts t;
    // An empty row keeps the sentinel extremes and a division by zero off the grid.
    if (count <= 0)
        return t;
    // Supply columns get a trailing space after FormatEng; pk-pk is max minus min, so 12.1 and
    // 11.9 give 0.2 before formatting.
    t[StatColMin] = FormatEng(min) + u' ';
    t[StatColMean] = FormatEng(sum / static_cast<double>(count)) + u' ';
    t[StatColMax] = FormatEng(max) + u' ';
    t[StatColPkPk] = FormatEng(max - min) + u' ';
    return t;
}

TStatRowTexts DmmRowTexts(double max, double min, double sum, std::int32_t count)
{
    TStatRowTexts t;
    if (count <= 0)
        return t;
    t[StatColMin] = FormatSI(min);
    // Multimeter texts use FormatSI with no trailing space; count is above 0 here.
    t[StatColMean] = FormatSI(sum / count);
    t[StatColMax] = FormatSI(max);
    t[StatColPkPk] = FormatSI(max - min);
    return t;
}

TStatRowTexts EnergyRowTexts(bool showAh, double energyWh, double chargeAh, QString &caption)
{
    TStatRowTexts t;
    caption = showAh ? QStringLiteral("Energy Ah") : QStringLiteral("Energy Wh");
    // Only column 3 carries the total, taken from whichever of Ah or Wh the caption names.
    t[StatColMax] = FormatSI(showAh ? chargeAh : energyWh) + u' ';
    return t;
}

TStatCellStyle StatCellStyle(int col, int row)
{
    TStatCellStyle st;
    // Column 0, and any negative column, keeps the grid's default style.
    if (col <= 0)
        return st;
    st.gridDefault = false;
    // Row 0 is the header: centred, without mono font or colour.
    if (row == 0) {
        st.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
        return st;
    }
    st.alignment = Qt::AlignRight | Qt::AlignVCenter;
    st.monoFont = true;
    // Indexed by row - 1 in StatRow order: voltage, current, resistance, power, energy,
    // multimeter.
    const std::uint32_t colors[] = {ColorVolt, ColorAmp, ColorRes, ColorPow, ColorEnergy, ColorDmm};
    // Rows past 6 stay right aligned and mono but uncoloured; the bound keeps row - 1 inside the
    // six colours.
    if (row <= 6) {
        st.colored = true;
        st.color = colors[row - 1];
    }
    return st;
}

QString ResistanceHint(double lastResistance, double res)
{
    return QString::asprintf("Old R and R ... %.6f \u03A9   R %.6f \u03A9", lastResistance, res);
}

QString DmmReadoutText(double value, double filtered, bool useFiltered, const QString &unit)
{
    // Written as a negated comparison so that NaN also reads as overload.
    if (!(value > InvalidReading))
        return QStringLiteral(" << OL >> ");
    // A leading marker character sets the filtered value apart from the raw one.
    if (useFiltered)
        return QString(QChar(0x269E)) + FormatSI(filtered) + unit;
    return FormatSI(value) + unit;
}

QString DmmStatusText(const QString &raw, double range)
{
    return raw + QStringLiteral("  Range: ") + GeneralNumberText(range);
}

QString TaskbarTitleText(double power, double volt, double curr)
{
    // One decimal each: 12.34 W, 5 V and 2.468 A give "12.3W 5.0V 2.5A".
    return QString::asprintf("%.1fW %.1fV %.1fA", power, volt, curr);
}

// Only width changes. 15 V of 30 V gives trunc(103.5) + 1 = 104; 0 V gives 0; a maxVolt of 0 gives
// infinity, clamped to 100001 for positive volts and 0 for negative.
TBarGeom VoltBarGeom(double volt, double maxVolt, TBarGeom now)
{
    // Beyond the model's maximum the bar runs past its track, which clips it.
    now.width = volt != 0 ? std::max(0, TruncPixels(volt / maxVolt * LoadBarScale) + 1) : 0;
    return now;
}

TBarGeom AmpBarGeom(double rawCurr, double maxAmp, TBarGeom now)
{
    // A positive current grows from LoadBarLeft: 1 A of 5 A gives trunc(41.4) + 1 = 42.
    if (rawCurr > 0) {
        now.left = LoadBarLeft;
        now.width = std::max(0, TruncPixels(rawCurr / maxAmp * LoadBarScale) + 1);
    } else if (rawCurr < 0) {
        // A current into the supply grows from the right end of the track.
        now.width = std::max(0, TruncPixels(rawCurr / maxAmp * -LoadBarScale) + 1);
        // -1 A of 5 A gives width 42 and left 215 - 42 = 173.
        now.left = LoadBarRight - now.width;
    }
    // Zero or NaN current leaves the bar as it stood.
    return now;
}

TBarGeom PowerBarGeom(double power, double maxPower, TBarGeom now)
{
    if (power == 0 || std::isnan(power))
        return now;
    const double scale = power > 0 ? LoadBarScale : -LoadBarScale;
    // Width is held to 1 to 208: 200 W of 100 W gives 415, cut to 208.
    now.width = std::clamp(TruncPixels(power / maxPower * scale) + 1, 1, LoadBarTrack);
    // Negative power starts at 215 minus width, at least 1; full width 208 gives left 7.
    now.left = power > 0 ? LoadBarLeft : std::clamp(LoadBarRight - now.width, 1, LoadBarTrack);
    return now;
}

TBarGeom DmmBarGeom(double value, double range, bool ntcMode, int L, int W, TBarGeom now)
{
    // Overload or NaN hides the bar; a range of 0 or below then leaves it shown at its old
    // geometry.
    if (!(value > InvalidReading)) {
        now.visible = false;
        return now;
    }
    now.visible = true;
    if (range <= 0)
        return now;
    // NTC mode ignores the range: 300 is full scale upward, 100 downward.
    const double up = ntcMode ? 300.0 : range;
    const double down = ntcMode ? 100.0 : range;
    if (value < 0) {
        // Range 2 and value -1 give trunc(176) + 1 = 177, then capped at W.
        now.width = std::min(std::max(TruncPixels(value / down * -DmmBarScale) + 1, 1), W);
        now.left = std::min(std::max(L + W - now.width, L), W);
    } else if (value > 0) {
        now.left = L;
        // Range 2 and value 1 give 177 likewise; a value of 0 leaves left and width as they stood.
        now.width = std::min(std::max(TruncPixels(value / up * DmmBarScale) + 1, 1), W);
    }
    return now;
}

bool GraphUpdateWanted(bool pauseOnLowPower, double powerPeak)
{
    return !pauseOnLowPower || powerPeak > LowPowerPeakW;
}
