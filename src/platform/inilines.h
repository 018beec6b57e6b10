#pragma once
// The lines of an INI text as they stand, each with its own line end, told apart as TIniFile
// reads them: section headers, entries ("Key=Value") and the rest (comments, blank lines, lines
// that are no entry). An entry knows where its value stands, so that a write replaces just that.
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

    QByteArray text;         // without its line end
    QByteArrayView end;      // IniLF, IniCRLF, IniCR, or none after the text's last line
    Kind kind = Kind::Other;
    QString section;         // folded name of a header's section, or of the one an entry is in
    QString key;             // an entry's folded key
    qsizetype valueFrom = 0; // an entry's value in text, without the blanks around it
    qsizetype valueTo = 0;
    bool stale = false; // an entry of an erased section, not written since

    QString value() const;
    void setValue(const QByteArray &v);
};
using TIniLines = std::list<TIniLine>;

// A name or a value: UTF-8, or Latin-1 when the bytes are not valid UTF-8 (a file from an editor
// that writes Latin-1), so that every byte reads as the character it stands for there.
QString DecodeIniText(QByteArrayView bytes);

// Lines end in LF, CR LF or a lone CR. The lines share text's bytes until one is changed, so
// text must outlive them. The kinds are not yet told (see ClassifyIniLine).
TIniLines SplitIniLines(const QByteArray &text);

// Tells a header or an entry from the rest; section is the one the line stands in, and a header
// changes it. A "[" without "]", and a line without "=" or without a key before it, is no entry.
void ClassifyIniLine(TIniLine &l, QString &section);
