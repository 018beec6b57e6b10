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

QString foldedName(const QByteArray &t, qsizetype from, qsizetype to)
{
    return DecodeIniText(QByteArrayView(t).sliced(from, trimmedEnd(t, from, to) - from))
        .toCaseFolded();
}

} // namespace

QString TIniLine::value() const
{
    return DecodeIniText(QByteArrayView(text).sliced(valueFrom, valueTo - valueFrom));
}

void TIniLine::setValue(const QByteArray &v)
{
    text.replace(valueFrom, valueTo - valueFrom, v);
    valueTo = valueFrom + v.size();
}

QString DecodeIniText(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                    QStringConverter::Flag::ConvertInitialBom);
    const QString text = utf8(bytes);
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
        if (stop < text.size() && text[stop] == '\n')
            end = IniLF;
        else if (stop < text.size())
            end = stop + 1 < text.size() && text[stop + 1] == '\n' ? IniCRLF : IniCR;
        lines.emplace_back(QByteArray::fromRawData(text.constData() + at, stop - at), end);
        at = stop + end.size();
    }
    return lines;
}

void ClassifyIniLine(TIniLine &l, QString &section)
{
    const QByteArray &t = l.text;
    const qsizetype start = skipBlanks(t, 0);
    if (start == t.size() || t[start] == ';' || t[start] == '#')
        return;
    if (t[start] == '[') {
        const qsizetype close = t.indexOf(']', start + 1);
        if (close < 0)
            return;
        section = foldedName(t, skipBlanks(t, start + 1), close);
        l.kind = TIniLine::Kind::Header;
        l.section = section;
        return;
    }
    const qsizetype eq = t.indexOf('=', start);
    if (eq <= start)
        return;
    l.kind = TIniLine::Kind::Entry;
    l.section = section;
    l.key = foldedName(t, start, eq);
    l.valueFrom = skipBlanks(t, eq + 1);
    l.valueTo = trimmedEnd(t, l.valueFrom, t.size());
}
