/*
 * Reads typed durations into seconds, writes seconds and milliseconds back as panel texts, and
 * expands the backslash escapes of a command text. ParseDuration first maps the text so that each
 * unit letter becomes a "!X*" marker after its number, takes a bare digit run as seconds, and
 * otherwise hands the marked text to SumDurationGroups. The seconds writers all split their value
 * through SplitSeconds and answer "0s" for zero or a negative value.
 */
#include "app/TextToolsA.h"

#include <QStringView>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace {

// Returned for any text that cannot be read: empty text, a unit letter with no number before it,
// or a total past the 32-bit range.
constexpr int DurationInvalid = -3;
constexpr std::int64_t Int32Max = std::numeric_limits<std::int32_t>::max();

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Only ASCII letters are units; QChar::toUpper would also turn e.g. U+017F into "S".
QChar AsciiUpper(QChar c)
{
    if (c >= u'a' && c <= u'z')
        return QChar(c.unicode() - u'a' + u'A');
    return c;
}

// Digits stay, unit letters become "!X*", everything else (blanks, signs, points, colons)
// is dropped, so "1.5h" reads as 15 hours and "1:30" as 130 seconds.
QString MapDurationChars(const QString &text)
{
    QString mapped;
    mapped.reserve(text.size() * 3);
    for (QChar ch : text) {
        const QChar c = AsciiUpper(ch);
        if (IsAsciiDigit(c)) {
            mapped += c;
        } else if (c == u'W' || c == u'D' || c == u'H' || c == u'M' || c == u'S') {
            mapped += u'!';
            mapped += c;
            mapped += u'*';
        }
    }
    return mapped;
}

// A non-empty run of digits that fits a signed 32-bit integer.
std::optional<std::int64_t> DigitsValue(QStringView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    std::int64_t value = 0;
    for (QChar c : digits) {
        if (!IsAsciiDigit(c))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        // Checked after every digit, so the 64-bit value stays below ten times the 32-bit maximum
        // and cannot overflow.
        if (value > Int32Max)
            return std::nullopt;
    }
    return value;
}

std::int64_t UnitSeconds(QChar unit)
{
    switch (unit.unicode()) {
    case u'W': return 604800;
    case u'D': return 86400;
    case u'H': return 3600;
    case u'M': return 60;
    default: return 1;
    }
}

// Sums "<digits>!X*" groups; a trailing number of at most two digits counts as seconds.
// The sum is kept in 64 bits so that a total beyond the 32-bit range reads as invalid
// instead of wrapping round to some unrelated duration.
int SumDurationGroups(QStringView rest)
{
    std::int64_t total = 0;
    do {
        const qsizetype star = rest.indexOf(u'*');
        // A group needs at least one digit before its "!X" marker: "h" alone maps to "!H*", whose
        // star is at 2, and is invalid.
        if (star < 3)
            return DurationInvalid;
        // For "1!H*30!M*" the first star is at 3: digits "1", unit H, 3600; the rest "30!M*" adds
        // 1800, giving 5400.
        const auto count = DigitsValue(rest.left(star - 2));
        if (!count)
            return DurationInvalid;
        total += *count * UnitSeconds(rest[star - 1]);
        if (total > Int32Max)
            return DurationInvalid;
        rest = rest.mid(star + 1);
    } while (rest.size() >= 3);
    // A leftover of one or two characters can only be digits, so "1h30" leaves "30" and gives
    // 3630; three or more trailing digits go round the loop again and fail for want of a star.
    if (const auto tail = DigitsValue(rest))
        total += *tail;
    return total > Int32Max ? DurationInvalid : static_cast<int>(total);
}

struct DurationParts {
    int w, d, h, m, r;
};

DurationParts SplitSeconds(int s)
{
    // For 90061 seconds: 0 weeks, 1 day, 1 hour, 1 minute and 1 second.
    return {s / 604800, (s % 604800) / 86400, (s % 86400) / 3600, (s % 3600) / 60, s % 60};
}

} // namespace

QString EscapeToControlChars(const QString &text)
{
    QString out = text;
    // The replacements run in this order with \z last, so a backslash followed by \z and n is
    // never seen as \n and ends as a literal backslash and n.
    out.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
    out.replace(QStringLiteral("\\t"), QStringLiteral("\t"));
    out.replace(QStringLiteral("\\s"), QStringLiteral(" "));
    out.replace(QStringLiteral("\\e"), QString(QChar(27)));
    out.replace(QStringLiteral("\\z"), QString());
    return out;
}

int ParseDuration(const QString &text)
{
    const QString mapped = MapDurationChars(text);
    // A bare digit run, such as "90" or the "130" that "1:30" maps to, is read as seconds.
    if (const auto plain = DigitsValue(mapped))
        return static_cast<int>(*plain);
    return SumDurationGroups(mapped);
}

QString MsToClockText(int ms)
{
    if (ms <= 0)
        return QStringLiteral("0");
    // Hours are taken modulo a day, so 90000000 ms (25 hours) shows as " 1:00:00".
    const int h = (ms % 86400000) / 3600000;
    const int m = (ms % 3600000) / 60000;
    const int s = (ms % 60000) / 1000;
    const int f = ms % 1000;
    if (h > 0)
        return QString::asprintf("%2d:%2.2d:%2.2d", h, m, s);
    if (m > 0)
        return QString::asprintf("%2d:%2.2d.%2.2d", m, s, f / 10);
    return QString::asprintf("%2.2d.%3.3d", s, f);
}

QString SecondsToWdhmsText(int seconds)
{
    if (seconds <= 0)
        return QStringLiteral("0s");
    const DurationParts p = SplitSeconds(seconds);
    return QString::asprintf("%2dw%2dd%2dh%2dm%2ds", p.w, p.d, p.h, p.m, p.r);
}

QString SecondsToShortText(int seconds)
{
    if (seconds <= 0)
        return QStringLiteral("0s");
    const DurationParts p = SplitSeconds(seconds);
    // Weeks show three units, the others two; lower units are dropped, not rounded: 3725 s gives
    // "1h 2m".
    if (p.w > 0)
        return QStringLiteral("%1w %2d %3h").arg(p.w).arg(p.d).arg(p.h);
    if (p.d > 0)
        return QStringLiteral("%1d %2h").arg(p.d).arg(p.h);
    if (p.h > 0)
        return QStringLiteral("%1h %2m").arg(p.h).arg(p.m);
    return QStringLiteral("%1m %2s").arg(p.m).arg(p.r);
}

QString SecondsToLongText(int seconds)
{
    if (seconds <= 0)
        return QStringLiteral("0s");
    const DurationParts p = SplitSeconds(seconds);
    QString text;
    if (p.w > 0)
        text += QStringLiteral("%1w ").arg(p.w);
    // Once a higher unit has been written, each lower one follows even when zero: 86405 s gives
    // "1d 0h 0m 5s".
    if (p.w > 0 || p.d > 0)
        text += QStringLiteral("%1d ").arg(p.d);
    if (p.w > 0 || p.d > 0 || p.h > 0)
        text += QStringLiteral("%1h ").arg(p.h);
    return text + QStringLiteral("%1m %2s").arg(p.m).arg(p.r);
}

QString SecondsToExactText(int seconds)
{
    if (seconds <= 0)
        return QStringLiteral("0s");
    const DurationParts p = SplitSeconds(seconds);
    const std::pair<int, char> units[] = {
        {p.w, 'w'}, {p.d, 'd'}, {p.h, 'h'}, {p.m, 'm'}, {p.r, 's'}};
    QString text;
    for (const auto &[count, unit] : units) {
        // Zero units are skipped, and a separating blank goes in only before the second and later
        // units.
        if (count == 0)
            continue;
        if (!text.isEmpty())
            text += u' ';
        text += QString::number(count) + QLatin1Char(unit);
    }
    return text;
}

QString IntToText(int value)
{
    return QString::number(value);
}
