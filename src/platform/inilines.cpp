/*
 * Splits an INI text into its lines, each keeping its own line end, and then sorts the lines into
 * headers, entries and the rest with a TIniScan. The scanner carries state from one line to the
 * next: the current section, a "[" still waiting for its name, and a header left without "]". Next
 * must therefore see every line once, in order from the top. An entry keeps its folded key and the
 * bounds of its value, so setValue can swap only the value's bytes in place.
 */
#include "platform/inilines.h"

#include <QStringDecoder>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

qsizetype skipBlanks(const QByteArray &t, qsizetype i)
{
    while (i < t.size() && isBlank(t[i]))
        ++i;
    return i;
}

qsizetype trimmedEnd(const QByteArray &t, qsizetype from, qsizetype to)
{
    while (to > from && isBlank(t[to - 1]))
        --to;
    return to;
}

QByteArray foldedName(const QByteArray &t, qsizetype from, qsizetype to)
{
    // The caller has already skipped the leading blanks; this drops the trailing ones before
    // folding.
    return FoldIniName(QByteArrayView(t).sliced(from, trimmedEnd(t, from, to) - from));
}

} // namespace

QString TIniLine::value() const
{
    return DecodeIniText(QByteArrayView(text).sliced(valueFrom, valueTo - valueFrom));
}

void TIniLine::setValue(const QByteArray &v)
{
    text.replace(valueFrom, valueTo - valueFrom, v);
    // Only valueTo moves, so a second setValue or value() sees the new bytes.
    valueTo = valueFrom + v.size();
}

QByteArray FoldIniName(QByteArrayView name)
{
    return name.toByteArray().toLower();
}

QString DecodeIniText(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless
                                                    | QStringConverter::Flag::ConvertInitialBom);
    const QString text = utf8(bytes);
    // One invalid sequence sends the whole value to Latin-1, e.g. the bytes "caf" 0xE9 read as
    // "café".
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

TIniLines SplitIniLines(const QByteArray &text)
{
    TIniLines lines;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype stop = at;
        while (stop < text.size() && text[stop] != '\n' && text[stop] != '\r')
            ++stop;
        QByteArrayView end;
        // "a\r\nb" gives "a" with CRLF, then "b" with no end; a closing "\n" leaves no empty last
        // line.
        if (stop < text.size() && text[stop] == '\n')
            end = IniLF;
        else if (stop < text.size())
            end = stop + 1 < text.size() && text[stop + 1] == '\n' ? IniCRLF : IniCR;
        lines.emplace_back(QByteArray::fromRawData(text.constData() + at, stop - at), end);
        at = stop + end.size();
    }
    return lines;
}

void TIniScan::Next(TIniLine &l)
{
    const QByteArray &t = l.text;
    const qsizetype start = skipBlanks(t, 0);
    // A blank line stays Other and does not finish a waiting "[": the next non-blank line does.
    if (start == t.size())
        return;
    // While a "[" waits, the next non-blank line finishes the header even if it starts with ";" or
    // holds "=".
    if (open) {
        header(l, start);
        return;
    }
    if (t[start] == ';' || t[start] == '#')
        return;
    if (t[start] == '[') {
        const qsizetype name = skipBlanks(t, start + 1);
        if (name == t.size())
            open = &l;
        else
            header(l, name);
        return;
    }
    const qsizetype eq = t.indexOf('=', start);
    // Skips a line with no "=" at all and one starting with "=", which has no key.
    if (eq <= start || broken)
        return;
    l.kind = TIniLine::Kind::Entry;
    l.section = section;
    l.key = foldedName(t, start, eq);
    l.valueFrom = skipBlanks(t, eq + 1);
    l.valueTo = trimmedEnd(t, l.valueFrom, t.size());
}

void TIniScan::header(TIniLine &l, qsizetype at)
{
    // open is cleared first, so a line that finishes a waiting "[" marks both lines as the header.
    TIniLine *const opening = std::exchange(open, nullptr);
    const qsizetype close = l.text.indexOf(']', at);
    // broken stays set until a header that closes, so every entry before it is skipped.
    broken = close < 0;
    if (broken)
        return;
    // "[ Main ]x" names section "main"; text after "]" is ignored.
    section = foldedName(l.text, at, close);
    for (TIniLine *h : {opening, &l}) {
        if (h) {
            h->kind = TIniLine::Kind::Header;
            h->section = section;
        }
    }
}
