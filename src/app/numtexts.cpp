#include "app/numtexts.h"

#include "app/commonvars.h"

#include <cmath>

namespace {

struct EngRow {
    double above;
    const char *format;
    double scale;
};

// Ordered by threshold; the last row whose threshold the magnitude exceeds is used. The
// multiplier letter is part of the format so that it follows the number without a blank.
constexpr EngRow EngRows[] = {
    {100.0, "%6.2f", 1.0},
    {1000.0, "%6.1f", 1.0},
    {9999.0, "%.2fk", 1e-3},
    {99999.0, "%.1fk", 1e-3},
    {999999.0, "%.3fM", 1e-6},
    {9999999.0, "%.2fM", 1e-6},
    {99999999.0, "%.1fM", 1e-6},
    {999999999.0, "%.3fG", 1e-9},
    {9999999999.0, "%.2fG", 1e-9},
    {99999999999.0, "%.1fG", 1e-9},
    {999999999999.0, "%.3fT", 1e-12},
    {9999999999999.0, "%.2fT", 1e-12},
    {99999999999999.0, "%.1fT", 1e-12},
};

constexpr QChar MicroSign = QChar(0x00B5);

QString SiText(const char *format, double v, QChar prefix)
{
    return QString::asprintf(format, v) + prefix;
}

// Below a milliunit only capacitance and math results get n and µ; other functions show
// such values as 0.000 m.
bool WantsSubMilliPrefixes()
{
    return DmmMathOn.load() || DmmFunction.load() == 5;
}

} // namespace

QString FormatEng(double x)
{
    // A readout that is not a number says so, in the width of an ordinary one.
    if (std::isnan(x))
        return QStringLiteral("   NaN");
    const double a = std::fabs(x);
    const EngRow *chosen = nullptr;
    for (const EngRow &row : EngRows) {
        if (a > row.above)
            chosen = &row;
    }
    if (!chosen)
        return QString::asprintf("%6.3f", x);
    return QString::asprintf(chosen->format, x * chosen->scale);
}

QString FormatSI(double x)
{
    if (std::isnan(x))
        return SiText("%.3f ", 0.0, u'-');
    const double a = std::fabs(x);
    if (a > 200000000.0)
        return SiText("%.3f ", x * 1e-9, u'G');
    if (a > 199999.0)
        return SiText("%.3f ", x * 1e-6, u'M');
    if (a > 999.0)
        return SiText("%.3f ", x * 1e-3, u'K');
    if (a < 1e-27)
        return SiText("%.3f ", x, u' ');
    if (WantsSubMilliPrefixes()) {
        if (a < 9e-7)
            return SiText("%.3f ", x * 1e9, u'n');
        if (a < 0.0009)
            return SiText("%.3f ", x * 1e6, MicroSign);
    }
    if (a < 0.2)
        return SiText("%.3f ", x * 1000.0, u'm');
    if (a < 2.0)
        return SiText("%.4f ", x, u' ');
    return SiText("%.3f ", x, u' ');
}

double NtcToCelsius(double r, double a, double b, double c)
{
    if (a == 0.0)
        a = 1.125308852122e-3;
    if (b == 0.0)
        b = 2.34711863267e-4;
    if (c == 0.0)
        c = 8.5663516e-8;
    const double l = std::log(r);
    return 1.0 / (a + b * l + c * l * l * l) - 273.15;
}

QString GeneralNumberText(double x)
{
    QString t = QString::number(x, 'g', 15);
    const qsizetype e = t.indexOf(u'e');
    if (e < 0)
        return t;
    QString exp = t.mid(e + 1);
    const bool negative = exp.startsWith(u'-');
    if (negative || exp.startsWith(u'+'))
        exp.remove(0, 1);
    while (exp.size() > 1 && exp.startsWith(u'0'))
        exp.remove(0, 1);
    return t.left(e) + u'E' + (negative ? QStringLiteral("-") : QString()) + exp;
}
