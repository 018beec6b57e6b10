/*
 * Stores the curve program in [Curve] as integers only: durations as they are, and volts and
 * amperes as thousandths, which ReadCurveSection multiplies back by 0.001. Writing and reading
 * both build every key with CurveKey, so both sides number the steps the same way.
 */
#include "panel/curvefile.h"

#include "app/TextToolsB.h"
#include "platform/inifile.h"

#include <algorithm>
#include <cmath>
#include <limits>

const QString CurveSection = QStringLiteral("Curve");

namespace {
const QString DurationKey = QStringLiteral("Duration");
const QString VoltKey = QStringLiteral("Volt");
const QString AmpeKey = QStringLiteral("Ampe");
constexpr int MissingValue = -1;
constexpr int DefaultRowCount = 2;
} // namespace

QString CurveKey(const QString &name, int step)
{
    return name + WordToDec3(std::uint16_t(std::clamp(step, 0, 999)));
}

std::int32_t ToThousandths(double value)
{
    // A NaN value gives 0, and values beyond the 32-bit range become its ends.
    const double r = std::round(value * 1000.0);
    if (std::isnan(r))
        return 0;
    return std::int32_t(std::clamp(r, double(std::numeric_limits<std::int32_t>::min()),
                                   double(std::numeric_limits<std::int32_t>::max())));
}

void WriteCurveSection(TMemIniFile &ini, const TCurveTab &tab, int n)
{
    // Erasing first drops steps above n left by an earlier save; an n below 1 leaves no [Curve]
    // keys at all.
    ini.EraseSection(CurveSection);
    for (int i = 1; i <= std::min(n, MaxCurveSteps); ++i) {
        ini.WriteInteger(CurveSection, CurveKey(DurationKey, i), tab[i].Duration);
        ini.WriteInteger(CurveSection, CurveKey(VoltKey, i), ToThousandths(tab[i].Volt));
        ini.WriteInteger(CurveSection, CurveKey(AmpeKey, i), ToThousandths(tab[i].Ampere));
    }
}

int ReadCurveSection(const TIniFile &ini, TCurveTab &tab)
{
    int rows = DefaultRowCount;
    for (int i = 1; i <= MaxCurveSteps; ++i) {
        TCurveStep &s = tab[i];
        s.Duration = ini.ReadInteger(CurveSection, CurveKey(DurationKey, i), MissingValue);
        s.Volt = ini.ReadInteger(CurveSection, CurveKey(VoltKey, i), MissingValue) * 0.001;
        s.Ampere = ini.ReadInteger(CurveSection, CurveKey(AmpeKey, i), MissingValue) * 0.001;
        // A duration of 0 counts, and only the missing value -1 or less does not: with steps 1 to
        // 5 present and step 10 at duration 0, rows is 10 even though steps 6 to 9 are missing.
        if (s.Duration > MissingValue)
            rows = i;
    }
    return rows;
}

QString WithTimeExtension(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    // Only the text from the last dot on is compared: "run.TIME" stays as it is, and "run.txt"
    // becomes "run.txt.time".
    if (dot >= 0 && path.mid(dot).toUpper() == QStringLiteral(".TIME"))
        return path;
    return path + ".time";
}
