/*
 * Filters keys typed into number fields, writes small numbers as three-digit decimal texts and
 * drops control characters. KeepNumericChars runs each character through NumericKeyFilter, so a
 * pasted text and typed keys follow one rule for what a number field accepts.
 */
#include "app/TextToolsB.h"

#include <algorithm>

namespace {

constexpr QChar Backspace = QChar(8);
constexpr QChar NoKey = QChar(0);

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

QChar NumericKeyFilter(QChar c)
{
    // E and e pass so that an exponent such as "1e3" can be typed.
    if (c == Backspace || c == u'-' || IsAsciiDigit(c) || c == u'E' || c == u'e')
        return c;
    if (c == u',' || c == u'.')
        return DecimalChar;
    return NoKey;
}

QChar IntegerKeyFilter(QChar c)
{
    if (c == Backspace || c == u'-' || IsAsciiDigit(c))
        return c;
    return NoKey;
}

QString KeepNumericChars(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text) {
        if (NumericKeyFilter(c) != NoKey)
            kept += c;
    }
    return kept;
}

QString ByteToDec3(std::uint8_t b)
{
    // Padded to three digits: 7 gives "007", 255 stays "255".
    return QString::asprintf("%03u", static_cast<unsigned>(b));
}

QString WordToDec3(std::uint16_t w)
{
    return QString::asprintf("%03u", static_cast<unsigned>(std::min<std::uint16_t>(w, 999)));
}

QString StripControlChars(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() > 30)
            out += c;
    }
    return out;
}
