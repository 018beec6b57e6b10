/*
 * Holds the running program's shared state and the rules behind the step grid: cell texts,
 * duration sums and WalkCurve. WalkCurve passes over the steps once, adding each duration to a
 * running total. The first step whose end lies past the program second becomes current, and so
 * does an instant step that is not yet marked Done. Every later step only adds to the remainder
 * and is marked Waiting. Walker keeps the totals and the found flag that the loop shares with
 * activate.
 */
#include "panel/curverules.h"

#include "app/TextToolsA.h"
#include "platform/plainnumber.h"

#include <algorithm>
#include <limits>

TCurveTab CurveTab{};
TRunMarks CurveMarks{};
int CurrentStep = 0;
int LastSentStep = 0;
bool ProgramDone = false;

QString RunMarkText(TRunMark mark, const TCurveStep &step)
{
    switch (mark) {
    case TRunMark::Done: return QStringLiteral("Done");
    case TRunMark::Waiting: return QStringLiteral("Waiting");
    case TRunMark::Remaining: return SecondsToShortText(step.Remaining);
    case TRunMark::Blank: break;
    }
    return QString();
}

QString DurationCellText(std::int32_t seconds)
{
    return SecondsToExactText(seconds);
}

std::int32_t DurationFromCell(const QString &text, std::int32_t duration)
{
    return text == DurationCellText(duration) ? duration : ParseDuration(text);
}

QString ValueCellText(double value)
{
    return QString::asprintf("%.3f", value);
}

QString StepCellText(int row)
{
    return " " + QString::number(row);
}

bool ParseCellNumber(const QString &text, double &value)
{
    // A "," is no part of a number here (the key filter types it as "."): pasted "1,500" must
    // not become 1500.
    return ParsePlainNumber(text, value);
}

std::int64_t DurationSum(const TCurveTab &tab, int from, int to)
{
    std::int64_t sum = 0;
    // A from below 1 or a to above 999 is cut to the table, and a from greater than to sums
    // nothing.
    for (int i = std::max(from, 1); i <= std::min(to, MaxCurveSteps); ++i)
        sum += tab[i].Duration;
    return sum;
}

std::int32_t ClampSeconds(std::int64_t seconds)
{
    return std::int32_t(std::clamp<std::int64_t>(seconds, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

namespace {

// The walk's running state. T is the running total; once a step is made current it is moved
// back to that step's start second.
struct Walker {
    TCurveTab &tab;
    TRunMarks &marks;
    int seconds;
    TCurveWalk result;
    std::int64_t T = 0;
    bool found = false;

    void activate(int i)
    {
        result.current = i;
        result.activated.push_back(i);
        found = true;
        // T held the end of step i, and taking its duration off gives the step's start, so
        // Remaining is the end minus seconds: durations 10 and 20 at second 15 give 20 + 10 - 15 =
        // 15 for step 2.
        T -= tab[i].Duration;
        tab[i].Remaining = ClampSeconds(tab[i].Duration + T - seconds);
        marks[i] = TRunMark::Remaining;
    }
};

} // namespace

TCurveWalk WalkCurve(TCurveTab &tab, TRunMarks &marks, int n, int seconds, bool running,
                     bool restartOption)
{
    n = std::clamp(n, 0, MaxCurveSteps);
    Walker w{tab, marks, seconds, {}};
    TCurveWalk &r = w.result;
    for (int i = 1; i <= n; ++i) {
        const std::int32_t d = tab[i].Duration;
        w.T += d;
        r.sum += d;
        if (!w.found) {
            if (marks[i] != TRunMark::Done && d < 1)
                w.activate(i);
            // A normal step made current below gets Remaining back from activate. An instant step
            // activated above keeps this Done, so later walks pass it without applying it again.
            if (running)
                marks[i] = TRunMark::Done;
            r.remainder = tab[i].Remaining;
            if (seconds < w.T)
                w.activate(i);
            else if (i == n && restartOption && r.sum > 0)
                r.restart = true;
        } else {
            marks[i] = TRunMark::Waiting;
            if (r.remainder == 0)
                r.remainder += tab[i - 1].Duration;
            r.remainder += d;
        }
    }
    return r;
}
