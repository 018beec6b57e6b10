/*
 * Maps the sample history and the image size to what the graph draws. GraphViewFor and
 * GraphScrollMinimum pick the shown samples and the scroll range. FreeScaleRanges fills every
 * trace's range first; the adaptive and fixed functions then overwrite traces 0 to 3 and keep its
 * multimeter range.
 */
#include "record/graphrules.h"

#include "app/TextToolsA.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double ScanStart = 1e24;

} // namespace

double TraceValue(const TGraphSample &s, int t)
{
    switch (t) {
    case 0: return s.volt;
    case 1: return s.curr;
    case 2: return s.power;
    case 3: return s.res;
    default: return s.dmm;
    }
}

TGraphView GraphViewFor(int width, std::int64_t count, int scrollPos)
{
    // With 5000 samples held, width 800 and scrollPos -300 give last 799 and offset 300; a count
    // of 0 gives last -1, so nothing is shown.
    if (width > count)
        return {int(count) - 1, 0};
    const std::int64_t held = std::min<std::int64_t>(count, GraphBufSize);
    const std::int64_t maxOffset = std::max<std::int64_t>(held - width, 0);
    const std::int64_t offset = std::clamp<std::int64_t>(-std::int64_t(scrollPos), 0, maxOffset);
    return {width - 1, int(offset)};
}

std::optional<int> GraphScrollMinimum(int width, std::int64_t count)
{
    if (width >= count)
        return std::nullopt;
    // Width 800 and 1000 samples give -200, unless GraphBufSize - 1 - width is smaller.
    return -int(std::min<std::int64_t>(count - width, GraphBufSize - 1 - width));
}

void FreeScaleRanges(const TGraphSample *shown, int n, TTraceValues &max, TTraceValues &min)
{
    max.fill(-ScanStart);
    min.fill(ScanStart);
    for (int i = 0; i < n; ++i) {
        for (int t = 0; t < GraphTraces; ++t) {
            const double v = TraceValue(shown[i], t);
            // A NaN compares false both ways, so it moves neither bound.
            if (v > max[t])
                max[t] = v;
            if (v < min[t])
                min[t] = v;
        }
    }
}

void AdaptiveScaleRanges(const TStatExtremes &s, TTraceValues &max, TTraceValues &min)
{
    const double tops[] = {s.max1, s.max2, s.max3};
    const double bottoms[] = {s.min1, s.min2, s.min3};
    for (int t = 0; t < 3; ++t) {
        // trunc goes toward zero: a top of 12.7 gives 13, a bottom of 3.2 gives 2 and one of -0.5
        // gives -1.
        max[t] = std::trunc(tops[t]) + 1;
        min[t] = std::trunc(bottoms[t]) - 1;
    }
    if (s.min4 > s.max4) {
        max[3] = 1.0;
        min[3] = 0.0;
    } else {
        max[3] = s.max4 + 0.01;
        min[3] = s.min4 - 0.01;
    }
}

void FixedScaleRanges(double maxVolt, double maxAmp, double maxPower, TTraceValues &max,
                      TTraceValues &min)
{
    max[0] = maxVolt;
    max[1] = maxAmp;
    max[2] = maxPower;
    min[0] = min[1] = min[2] = 0;
    max[3] *= 1.01;
    // A minimum of 2 becomes 1.98 and one of -2 becomes -2.02, so both move down.
    min[3] *= min[3] > 0 ? 0.99 : 1.01;
}

double GraphScaleFor(double max, double min, int h, bool fineDivisor)
{
    // The added term keeps a flat trace from dividing by zero; the fine one keeps a tiny
    // multimeter range from being flattened. Height 203 over 0 to 10 gives about 20 pixels per
    // unit.
    return (h - 3) / (max - min + (fineDivisor ? 1e-9 : 0.0001));
}

int GraphRow(double v, double min, double scale, int h)
{
    // With that scale the minimum lands on row h - 2 and the maximum on row 1.
    const double y = h - (v - min) * scale;
    if (std::isnan(y))
        return GraphNoRow;
    // A line from a row inside the image to a row held one image height beyond it changes its
    // column only outside the image, so it draws the same pixels as towards the real row; and
    // the painter gets no coordinates too large for its exact line drawing.
    return int(std::nearbyint(std::clamp(y, -double(h), 2.0 * h + 4))) - 2;
}

QString FormatGraphValue(double x)
{
    const double a = std::fabs(x);
    const char *format = "%4.2f";
    double v = x;
    // Later tests override earlier ones: 0.05 gives 50.00m, 1500 stays 1500.00, 2500 gives 2.50k;
    // 0 gives 0.00m, or 0.00n with the multimeter scaling on.
    if (a < 0.1) {
        format = "%3.2fm";
        v = x * 1000;
    }
    if (DmmMathOn) {
        if (a < 0.001) {
            format = "%3.2f\u03BC";
            v = x * 1e6;
        }
        if (a < 1e-6) {
            format = "%3.2fn";
            v = x * 1e9;
        }
    }
    if (a > 1999) {
        format = "%3.2fk";
        v = x * 0.001;
    }
    if (a > 999999) {
        format = "%3.2fM";
        v = x * 1e-6;
    }
    if (a > 999999999) {
        format = "%3.2fG";
        v = x * 1e-9;
    }
    return QString::asprintf(format, v);
}

QString GraphSpanText(std::int64_t ms)
{
    // A span beyond the int range is held at its ends.
    const int clamped = int(std::clamp<std::int64_t>(ms, INT_MIN, INT_MAX));
    return u'<' + MsToClockText(clamped) + u'>';
}
