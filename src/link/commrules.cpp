/*
 * Turns the communication window's field texts into values and back, decides how many old lines
 * the traffic log sheds for each entry, and folds an entry's line breaks; none of these functions
 * keeps state between calls.
 */
#include "link/commrules.h"

#include "app/TextToolsA.h"
#include "app/TextToolsB.h"
#include "app/commonvars.h"
#include "link/linkvars.h"
#include "platform/plainnumber.h"

#include <algorithm>

QString SetpointLine(double volt, double curr, bool outputOn)
{
    // asprintf always formats in the C locale.
    return QString::asprintf("volt %.3f;curr %.3f;output %d", volt, curr, outputOn ? 1 : 0);
}

int BaudFromText(const QString &text)
{
    bool ok = false;
    const int baud = text.toInt(&ok, 10);
    return ok ? baud : DefaultPortSpeed;
}

int LogLinesToDrop(int lineCount, int entryLines)
{
    if (lineCount <= MaxLogLines)
        return 0;
    // An entry of n lines keeps MaxLogLines + 1 - n old lines, with n at least 1: with 705 lines
    // and a three-line entry, 698 stay and 7 go, leaving 701 once the entry is in.
    const int keep = std::max(0, MaxLogLines + 1 - std::max(entryLines, 1));
    return std::max(1, lineCount - keep);
}

QString LogEntryText(const QString &stamp, const QString &line)
{
    QString text = line;
    // The two-character pairs must go first: replacing lone CRs first would turn "a\r\nb" into two
    // breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return stamp + text;
}

int SaveIntervalFromText(const QString &text, int shown)
{
    if (text == SaveIntervalText(shown))
        return shown;
    if (text.contains(QLatin1Char('-')))
        return -1;
    return ParseDuration(text);
}

QString SaveIntervalText(int seconds)
{
    return seconds < 0 ? QStringLiteral("Disabled") : SecondsToExactText(seconds);
}

int GraphIntervalFromText(const QString &text)
{
    QString filtered;
    for (QChar c : text) {
        const QChar k = IntegerKeyFilter(c);
        if (k.isNull())
            break;
        filtered += k;
    }
    bool ok = false;
    int ms = filtered.toInt(&ok, 10);
    if (!ok)
        ms = 8;
    // Both a too-small entry and the fallback 8 end up at MinGraphAddMs: "10" gives 25.
    return ms < MinGraphAddMs ? MinGraphAddMs : ms;
}

QString GraphIntervalText(int ms)
{
    return QString::number(ms) + QStringLiteral(" ms");
}

double DmmNumberFromText(const QString &text, double neutral)
{
    // "1,000" is no number here: a comma typed into these fields becomes the decimal point.
    double v = neutral;
    ParsePlainNumber(text, v);
    return v;
}

bool DmmValueIsNeutral(double value, double neutral)
{
    // 1.0000000001 rounds to 1.0f, so as a multiplier it counts as neutral.
    return static_cast<float>(value) == static_cast<float>(neutral);
}

bool DmmMathActive(double mul, double add)
{
    return !DmmValueIsNeutral(mul, 1.0) || !DmmValueIsNeutral(add, 0.0);
}
