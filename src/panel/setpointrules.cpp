#include "panel/setpointrules.h"

#include "panel/curverules.h"

#include <algorithm>
#include <cmath>
#include <limits>

std::optional<double> ParseSetpointText(const QString &text)
{
    double v = 0.0;
    if (!ParseCellNumber(text, v))
        return std::nullopt;
    return v;
}

QString RefusedNumberText(const QString &typed, const QString &what, const QString &kept,
                          const QString &unit)
{
    return QStringLiteral(" \"%1\" is not a number: the %2 stays %3 %4")
        .arg(typed, what, kept, unit);
}

double ClampSetpoint(double value, double modelMax)
{
    if (modelMax <= 0)
        return value;
    return value > 1.1 * modelMax ? modelMax : value;
}

namespace {

// Cuts towards zero; values beyond the int range stop at its ends (the scroll bar clamps anyway).
int truncToInt(double x)
{
    if (std::isnan(x))
        return 0;
    const double t = std::trunc(x);
    if (t >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (t <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(t);
}

} // namespace

int SetpointPosition(double value, const TSetpointScale &scale)
{
    // The scale is stored as the value of one position (0.1, 0.01); multiplying by the number of
    // positions per unit keeps 5 V at exactly position 50 (dividing by 0.1 puts 0.7 V at 6).
    const double positions = value * std::round(1.0 / scale.perPosition);
    // A typed decimal can still land a hair below the whole number it stands for (0.29 A gives
    // 28.999999999999996): so close to a whole number, it is that number, not the one below.
    const double whole = std::round(positions);
    const bool onWhole = std::fabs(positions - whole) <= 1e-9 * std::max(1.0, std::fabs(whole));
    return truncToInt(onWhole ? whole : positions);
}

double PositionValue(int position, const TSetpointScale &scale)
{
    return position * scale.perPosition;
}

QString PositionText(int position, const TSetpointScale &scale)
{
    return QString::asprintf("%.*f", scale.decimals, PositionValue(position, scale));
}

int ScrollMaxFor(double modelMax, const TSetpointScale &scale)
{
    return truncToInt(std::round(1.0 / scale.perPosition) * modelMax + 2);
}

int TakeWheelSteps(int &remainder, int delta)
{
    if ((remainder > 0 && delta < 0) || (remainder < 0 && delta > 0))
        remainder = 0;
    remainder += delta;
    const int steps = remainder / WheelStepUnits;
    remainder -= steps * WheelStepUnits;
    return steps;
}
