#pragma once
// What the front panel shows of one published reading: validity, power and resistance, the
// supply's status word, the statistics and every text and bar geometry derived from them. Pure
// functions and small value types; the main window reads its controls, calls these and writes
// the results back.
#include <QString>
#include <Qt>
#include <array>
#include <cstdint>

// ---- the supply's status word ----
constexpr std::uint32_t StatusVoltLimit = 0x1; // CV
constexpr std::uint32_t StatusCurrLimit = 0x2; // CC
constexpr std::uint32_t StatusOutputOn = 0x40;
constexpr std::uint32_t StatusPowerAlarm = 0x200; // also over-temperature
constexpr std::uint32_t StatusCurrAlarm = 0x400;
constexpr std::uint32_t StatusVoltAlarm = 0x800;

// Forces the next update to re-apply the output controls whatever the status word is.
constexpr std::int32_t StatusBitsUnknown = 12345678;

struct TStatusIndicators {
    bool cv = false;    // `vliml` shown, `volted` yellow
    bool cc = false;    // `aliml` shown, `amped` yellow
    bool error = false; // CV and CC at once
    bool outputOn = false;
    bool voltAlarm = false;  // `statv` red
    bool currAlarm = false;  // `stata` red
    bool powerAlarm = false; // `statp` red
    bool overTemp = false;
};
TStatusIndicators DecodeStatusWord(std::uint32_t word);

// `statuslabel`: "", " TEMP", " ERROR" or " TEMP ERROR".
QString StatusLabelText(std::uint32_t word);
// `psustatusl`: status word in hex, cycle time and graph drawing time.
QString PsuStatusLineText(std::uint32_t word, int cycleMs, double drawMs);

// The output menu item and panel while the output is on or off.
struct TOutputView {
    bool on = false;
    QString caption; // of `OutputMN`
};
TOutputView OutputViewFor(std::uint32_t word);

// ---- one reading ----
// Both voltage and the raw current must be above InvalidReading, and they and their product
// finite (1e308 V at 1e308 A is no reading).
bool ReadingIsValid(double volt, double rawCurr);

// Load resistance from the displayed voltage and current; 0 when it cannot be told (too little
// current or power, or the output is off and no current flows back into the supply).
double LoadResistance(double volt, double curr, std::uint32_t word);

// ---- statistics ----
// Sums, extremes and counts of the display updates since the last reset. Triple 1 voltage,
// 2 current, 3 power, 4 resistance. The resistance triple holds only the valid resistances,
// StatCount4 of them: an update without a load to measure is no resistance of 0 or of any other
// value.
struct TDisplayStats {
    std::int64_t StatCount = 0;
    std::int64_t StatCount4 = 0;
    std::int64_t StatStartMs = 0;
    double StatMax1 = 0, StatMin1 = 0, StatSum1 = 0;
    double StatMax2 = 0, StatMin2 = 0, StatSum2 = 0;
    double StatMax3 = 0, StatMin3 = 0, StatSum3 = 0;
    double StatMax4 = 0, StatMin4 = 0, StatSum4 = 0;
    double DmmMax = 0, DmmMin = 0, DmmSum = 0;
    std::int32_t DmmCount = 0;
    // What the resistance readout shows: the last valid resistance, or the mean of the valid
    // ones while the output is off.
    double LastResistance = 0;
};

void EnterTriple(double value, double &max, double &min, double &sum);
void ResetTriple(double &max, double &min, double &sum);

// With the output off the resistance readout falls back to the mean of the valid resistances.
void FollowResistanceMean(TDisplayStats &s, std::uint32_t word);

// Counts one sample; returns whether the resistance was valid (it entered its triple). A
// sample whose values, or the sums they would make, are not finite is not counted at all (false).
bool CountSample(TDisplayStats &s, double volt, double curr, double power, double res, double dmm);

// The statistics reset: the four triples, the counts and the start time. The multimeter
// statistics and the resistance readout stay.
void ClearStatistics(TDisplayStats &s, std::int64_t nowMs);
// What the window's creation resets after its first update: voltage and current only.
void ClearStartupStatistics(TDisplayStats &s, std::int64_t nowMs);
void ClearDmmStatistics(TDisplayStats &s);

// Copies the extremes into the shared StatMax1..StatMin4 that the graph's adaptive scale reads.
void PublishExtremes(const TDisplayStats &s);

// `spointsl`: "123", "10 / 4" with a multimeter, "123 Points. Paused!" while paused.
QString PointsCaption(const TDisplayStats &s, bool dmmPresent, bool paused);

// ---- the statistics grid ----
constexpr int StatColMin = 1, StatColMean = 2, StatColMax = 3, StatColPkPk = 4;
constexpr int StatRowVolt = 1, StatRowCurr = 2, StatRowRes = 3, StatRowPower = 4, StatRowEnergy = 5,
              StatRowDmm = 6;

// Texts of columns 1 to 4 (index 0 unused). A row with no sample counted is empty: neither a
// mean from before a reset nor the reset's extremes (100.0T, -100.0T) are shown, for as long as
// no valid value has come (a resistance while the load is open, a multimeter reading while it is
// out of range).
using TStatRowTexts = std::array<QString, 5>;
TStatRowTexts StatRowTexts(double max, double min, double sum, std::int64_t count);
TStatRowTexts DmmRowTexts(double max, double min, double sum, std::int32_t count);
// Row 5: column 0 caption and the total in column 3; other columns empty.
TStatRowTexts EnergyRowTexts(bool showAh, double energyWh, double chargeAh, QString &caption);

struct TStatCellStyle {
    bool gridDefault = true; // column 0: nothing changed
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool monoFont = false;
    bool colored = false;
    std::uint32_t color = 0; // 0xBBGGRR
};
TStatCellStyle StatCellStyle(int col, int row);

// ---- readouts ----
QString ResistanceHint(double lastResistance, double res);
// Multimeter reading: " << OL >> " when it cannot be read, else the (filtered) value and unit.
QString DmmReadoutText(double value, double filtered, bool useFiltered, const QString &unit);
// `dmmstat`: raw reply and range.
QString DmmStatusText(const QString &raw, double range);
// The readings as the taskbar (window) title.
QString TaskbarTitleText(double power, double volt, double curr);

// ---- bars ----
struct TBarGeom {
    int left = 0;
    int width = 0;
    bool visible = true;
};
constexpr int LoadBarScale = 207;
constexpr int LoadBarTrack = 208;
constexpr int LoadBarRight = 215;
constexpr int LoadBarLeft = 6;
constexpr int DmmBarScale = 352;

// Each takes the bar's geometry as it stands and returns it as it is to be.
TBarGeom VoltBarGeom(double volt, double maxVolt, TBarGeom now);
TBarGeom AmpBarGeom(double rawCurr, double maxAmp, TBarGeom now);
TBarGeom PowerBarGeom(double power, double maxPower, TBarGeom now);
// L and W are the left and width of the multimeter readout the bar sits under.
TBarGeom DmmBarGeom(double value, double range, bool ntcMode, int L, int W, TBarGeom now);

// ---- graph ----
// Whether a graph update request (a new sample) redraws the graph: with the low-power pause
// chosen, not while the power peak is at or below 0.05 W (or not a number).
constexpr double LowPowerPeakW = 0.05;
bool GraphUpdateWanted(bool pauseOnLowPower, double powerPeak);
