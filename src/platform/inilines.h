#pragma once
// The lines of an INI text as they stand, each with its own line end, told apart as SimpleIni
// reads them: section headers, entries ("Key=Value") and the rest (comments, blank lines, lines
// that are no entry). TIniFile keeps a file as these lines to change a value in its own line and
// to place a new key; what a value reads as, SimpleIni says.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <list>
#include <utility>

inline constexpr QByteArrayView IniLF("\n");
inline constexpr QByteArrayView IniCRLF("\r\n");
inline constexpr QByteArrayView IniCR("\r");

struct TIniLine {
    enum class Kind { Other, Header, Entry };
    TIniLine(QByteArray t, QByteArrayView e) : text(std::move(t)), end(e) {}

    QByteArray text;    // without its line end
    QByteArrayView end; // IniLF, IniCRLF, IniCR, or none after the text's last line
    Kind kind = Kind::Other;
    QByteArray section;      // folded name of a header's section, or of the one an entry is in
    QByteArray key;          // an entry's folded key
    qsizetype valueFrom = 0; // an entry's value in text, without the blanks around it
    qsizetype valueTo = 0;
    bool stale = false; // an entry of an erased section, not written since

    QString value() const;
    void setValue(const QByteArray &v);
};
using TIniLines = std::list<TIniLine>;

// A name as the lines and SimpleIni compare it: its UTF-8 bytes, with the letters A-Z as a-z.
QByteArray FoldIniName(QByteArrayView name);

// A value: UTF-8, or Latin-1 when the bytes are not valid UTF-8 (a file from an editor that
// writes Latin-1), so that every byte reads as the character it stands for there.
QString DecodeIniText(QByteArrayView bytes);

// Lines end in LF, CR LF or a lone CR. The lines share text's bytes until one is changed, so
// text must outlive them. The kinds are not yet told (see TIniScan).
TIniLines SplitIniLines(const QByteArray &text);

// Tells headers and entries from the rest, line after line from the top, by SimpleIni's rules:
// a header's name runs from "[" to "]" on its line, and a "[" with nothing after it takes the
// next line that is not blank for the rest (both lines are then the header). An entry needs a
// key before its "=". After a "[" without "]" SimpleIni files the keys under a name of the broken
// line and what follows it, which no read asks for: up to the next header they are no entries.
class TIniScan
{
public:
    void Next(TIniLine &l);
    // A "[" still waiting for the rest of its header.
    const TIniLine *Open() const { return open; }

private:
    void header(TIniLine &l, qsizetype at);

    QByteArray section;       // the one the lines stand in
    bool broken = false;      // after a "[" without "]"
    TIniLine *open = nullptr; // a "[" waiting for the rest of its header
};
