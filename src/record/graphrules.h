#pragma once
// The graph's rules that need no window: which samples a view shows, the scale of each trace,
// the pixel row of a value and the number texts of the legends and the readout.
#include "app/commonvars.h"

#include <QString>
#include <array>
#include <climits>
#include <cstdint>
#include <optional>

// Traces: 0 voltage, 1 current, 2 power, 3 resistance, 4 multimeter.
constexpr int GraphTraces = 5;
using TTraceValues = std::array<double, GraphTraces>;

// An image this wide or wider is not drawn (the point array holds 3601 points).
constexpr int GraphMaxWidth = 3600;
// A value that has no pixel row (not a number).
constexpr int GraphNoRow = INT_MIN;

double TraceValue(const TGraphSample &s, int t);

// The shown samples: the history indices offset .. offset + last, index offset the newest.
struct TGraphView {
    int last = -1;
    int offset = 0;
};
// A history shorter than the image is shown whole from the newest sample. Otherwise the view
// is width samples ending scrollPos samples behind the newest (scrollPos runs from the scroll
// bar's minimum up to 0), kept inside the history: never past the oldest valid sample, also when
// the width has changed since the scroll range was set.
TGraphView GraphViewFor(int width, std::int64_t count, int scrollPos);

// The history scroll bar's minimum once the history outgrows the image: minus the samples beyond
// one image width, never more than the history holds. Nothing while the image is as wide as
// the history.
std::optional<int> GraphScrollMinimum(int width, std::int64_t count);

// Free scale: each trace from its smallest to its largest shown value (-1e24 / +1e24 when no
// sample is shown; values that are not numbers take no part).
void FreeScaleRanges(const TGraphSample *shown, int n, TTraceValues &max, TTraceValues &min);

// The statistics extremes that the adaptive fixed scale follows (1 voltage, 2 current, 3 power,
// 4 resistance).
struct TStatExtremes {
    double max1, min1, max2, min2, max3, min3, max4, min4;
};
// Adaptive fixed scale of the traces 0 to 3: whole units around the statistics' extremes, the
// resistance 0.01 around them (0 to 1 when no resistance was counted).
void AdaptiveScaleRanges(const TStatExtremes &s, TTraceValues &max, TTraceValues &min);
// Fixed scale of the traces 0 to 3: 0 to the model's maxima; the resistance from the free
// ranges already in max/min, widened by 1 %.
void FixedScaleRanges(double maxVolt, double maxAmp, double maxPower, TTraceValues &max,
                      TTraceValues &min);

// Pixels per unit of a trace in an image of height h.
double GraphScaleFor(double max, double min, int h, bool fineDivisor);

// The row of value v: the integer nearest to h - (v - min) × scale (halves to even), minus 2.
// Rows beyond the image are held one image height outside it (from -h - 2 to 2h + 2);
// GraphNoRow for a value that is not a number.
int GraphRow(double v, double min, double scale, int h);

// The number form of the legends and the readout: two decimals, with m, k, M or G (and μ and n
// while the multimeter scaling is on) chosen by magnitude.
QString FormatGraphValue(double x);

// The time-span text over the milliseconds between the view's oldest and the newest sample.
QString GraphSpanText(std::int64_t ms);
