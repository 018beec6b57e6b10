#include "platform/inifile.h"

#include "platform/inilines.h"
#include "platform/plainnumber.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

// SimpleIni, header only, on bytes: no conversion, and names compared as bytes with the letters
// A-Z as a-z.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <SimpleIni.h>
#pragma GCC diagnostic pop

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

const QByteArray Utf8Signature("\xEF\xBB\xBF");

bool parseInteger(const QString &text, int &out)
{
    const QString t = text.trimmed();
    qsizetype i = (t.startsWith(u'-') || t.startsWith(u'+')) ? 1 : 0;
    if (i == t.size())
        return false;
    for (qsizetype k = i; k < t.size(); ++k)
        if (t[k] < u'0' || t[k] > u'9')
            return false;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    out = int(v);
    return true;
}

QByteArray folded(const QString &name)
{
    return FoldIniName(name.toUtf8());
}

// Why an opened file is not read; empty when it is a regular file of a size that is read.
QString refusal(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return qt_error_string(errno);
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("it is a folder");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("it is not a regular file");
    if (st.st_size > TIniFile::MaxFileBytes)
        return QStringLiteral("it is larger than %1 bytes").arg(TIniFile::MaxFileBytes);
    return {};
}

// Writes until everything is written or the system refuses; a short write is followed by another
// one, which then either goes on or fails with the system's reason.
bool writeAll(QSaveFile &f, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = f.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

struct TIniFile::Data {
    struct Section {
        TIniLines::iterator first; // its first header (its first key, before any header)
        TIniLines::iterator last;  // a new key goes after this line
        bool erased = false;       // erased and not written since: its headers are left out
    };
    QString fileName;
    QString loadError;
    QString writeError;
    bool fileExists = false;
    bool signature = false; // written back with its UTF-8 signature
    QByteArrayView lineEnd = IniLF;
    QByteArray source; // the file as read, which the lines share
    TIniLines lines;
    // New sections go before this line: the end, or a "[" at the end, which would take a new
    // header for the rest of its own.
    TIniLines::iterator newSections = lines.end();
    QHash<QByteArray, Section> sections; // by folded name
    // The first entry of each key, by folded section and key names: the one SimpleIni reads.
    QHash<std::pair<QByteArray, QByteArray>, TIniLines::iterator> entries;
    // What every read answers: SimpleIni's reading of the text as it stands, read again after a
    // change. Bytes as they are, a key given twice kept (the first counts), no multi-line values.
    CSimpleIniA doc{false, true, false};
    bool docOld = true; // the lines changed since doc read them

    void load();
    void parse(QByteArray text);
    void index(TIniLines::iterator l);
    const TIniLines::iterator *find(const QString &section, const QString &key) const
    {
        const auto it = entries.constFind({folded(section), folded(key)});
        return it == entries.cend() ? nullptr : &it.value();
    }
    const CSimpleIniA &current();
    const char *value(const QString &section, const QString &key)
    {
        return current().GetValue(section.toUtf8().constData(), key.toUtf8().constData());
    }
    // Writes text unless the value there already reads as the same (same() tells).
    template <typename Same>
    void write(const QString &section, const QString &key, const QString &text, Same same);
    TIniLines::iterator newSection(const QString &name);
    QByteArray text() const;
};

void TIniFile::Data::load()
{
    fileExists = QFileInfo::exists(fileName);
    if (!fileExists)
        return;
    // Opened without waiting, as a named pipe or a device would wait for a writer for good; what
    // was opened is checked and read, so nothing can be put in its place in between.
    const int fd =
        ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        loadError = qt_error_string(errno);
        return;
    }
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        loadError = f.errorString();
        return;
    }
    loadError = refusal(fd);
    if (!loadError.isEmpty())
        return;
    const QByteArray text = f.read(MaxFileBytes + 1);
    if (f.error() != QFileDevice::NoError || text.size() > MaxFileBytes) {
        loadError =
            f.error() != QFileDevice::NoError ? f.errorString() : QStringLiteral("it is too large");
        return;
    }
    parse(text);
}

void TIniFile::Data::parse(QByteArray text)
{
    // A NUL byte shows that the file is no INI text (binary, or UTF-16): it is not read at all,
    // and so never written over.
    if (text.contains('\0')) {
        loadError = QStringLiteral("it holds NUL bytes, so it is no text file");
        return;
    }
    signature = text.startsWith(Utf8Signature);
    if (signature)
        text.remove(0, Utf8Signature.size());
    // New lines take the file's line end: CR LF where any line has it, a lone CR in a file of
    // nothing else (an old Mac editor's), LF otherwise.
    if (text.contains(IniCRLF))
        lineEnd = IniCRLF;
    else if (text.contains('\r') && !text.contains('\n'))
        lineEnd = IniCR;
    source = std::move(text);
    lines = SplitIniLines(source);
    TIniScan scan;
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        scan.Next(*it);
        if (it->kind != TIniLine::Kind::Other)
            index(it);
        if (scan.Open() == &*it)
            newSections = it;
    }
    if (!scan.Open())
        newSections = lines.end();
}

const CSimpleIniA &TIniFile::Data::current()
{
    if (docOld) {
        // The bytes UpdateFile() would write, the signature with them: SimpleIni drops it as the
        // lines do. Reading fails only when memory runs out, and the lines stay as they are.
        const QByteArray bytes = text();
        doc.Reset();
        doc.LoadData(bytes.constData(), size_t(bytes.size()));
        docOld = false;
    }
    return doc;
}

void TIniFile::Data::index(TIniLines::iterator l)
{
    const auto sec = sections.find(l->section);
    if (sec == sections.end())
        sections.insert(l->section, Section{l, l});
    else if (l->kind == TIniLine::Kind::Entry)
        sec->last = l;
    const std::pair<QByteArray, QByteArray> key{l->section, l->key};
    if (l->kind == TIniLine::Kind::Entry && !entries.contains(key))
        entries.insert(key, l);
}

template <typename Same>
void TIniFile::Data::write(const QString &section, const QString &key, const QString &text,
                           Same same)
{
    docOld = true;
    const QByteArray name = folded(section);
    if (const TIniLines::iterator *found = find(section, key)) {
        const TIniLines::iterator l = *found;
        Section &sec = sections[name];
        if (l->stale) {
            l->stale = false;
            sec.last = l;
        }
        sec.erased = false;
        if (!same(l->value()))
            l->setValue(text.toUtf8());
        return;
    }
    auto sec = sections.find(name);
    if (sec == sections.end()) {
        const TIniLines::iterator header = newSection(section);
        sec = sections.insert(name, Section{header, header});
    }
    sec->erased = false;
    TIniLine l(key.toUtf8() + '=', lineEnd);
    l.valueFrom = l.text.size();
    l.text += text.toUtf8();
    l.valueTo = l.text.size();
    l.kind = TIniLine::Kind::Entry;
    l.section = name;
    l.key = folded(key);
    index(lines.insert(std::next(sec->last), std::move(l)));
}

// A new section goes to the end of the file, two blank lines after what stands there.
TIniLines::iterator TIniFile::Data::newSection(const QString &name)
{
    if (newSections != lines.begin())
        lines.insert(newSections, 2, TIniLine({}, lineEnd));
    TIniLine header('[' + name.toUtf8() + ']', lineEnd);
    header.kind = TIniLine::Kind::Header;
    header.section = folded(name);
    return lines.insert(newSections, std::move(header));
}

QByteArray TIniFile::Data::text() const
{
    QByteArray out = signature ? Utf8Signature : QByteArray();
    bool open = false; // the last line written had no line end
    for (const TIniLine &l : lines) {
        if (l.stale || (l.kind == TIniLine::Kind::Header && sections.value(l.section).erased))
            continue;
        if (open)
            out += lineEnd;
        out += l.text;
        out += l.end;
        open = l.end.isEmpty();
    }
    return out;
}

TIniFile::TIniFile(const QString &fileName) : d(std::make_unique<Data>())
{
    d->fileName = fileName;
    d->load();
}

TIniFile::~TIniFile() = default;

QString TIniFile::FileName() const
{
    return d->fileName;
}

QString TIniFile::LoadError() const
{
    return d->loadError;
}

bool TIniFile::SectionExists(const QString &section) const
{
    return d->current().GetSection(section.toUtf8().constData()) != nullptr;
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    return d->value(section, key) != nullptr;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const char *v = d->value(section, key);
    return v ? DecodeIniText(v) : def;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    int v = 0;
    return parseInteger(ReadString(section, key, QString()), v) ? v : def;
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    const QString v = ReadString(section, key, QString());
    return v.isEmpty() ? def : v.at(0) == u'1';
}

double TIniFile::ReadFloat(const QString &section, const QString &key, double def) const
{
    double v = def;
    ParsePlainNumber(ReadString(section, key, QString()), v);
    return v;
}

TMemIniFile::TMemIniFile(const QString &fileName) : TIniFile(fileName) {}

void TMemIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    QString v = value;
    v.replace(u'\r', u' ').replace(u'\n', u' ');
    d->write(section, key, v, [&v](const QString &old) { return old == v; });
}

void TMemIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    d->write(section, key, QString::number(value), [value](const QString &old) {
        int v = 0;
        return parseInteger(old, v) && v == value;
    });
}

void TMemIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    d->write(
        section, key, value ? QStringLiteral("1") : QStringLiteral("0"),
        [value](const QString &old) { return !old.isEmpty() && (old.at(0) == u'1') == value; });
}

void TMemIniFile::WriteFloat(const QString &section, const QString &key, double value)
{
    d->write(section, key, QString::number(value, 'g', 15), [value](const QString &old) {
        double v = 0;
        return ParsePlainNumber(old, v) && v == value;
    });
}

void TMemIniFile::EraseSection(const QString &section)
{
    const QByteArray name = folded(section);
    const auto sec = d->sections.find(name);
    if (sec == d->sections.end())
        return;
    d->docOld = true;
    for (TIniLine &l : d->lines)
        if (l.kind == TIniLine::Kind::Entry && l.section == name)
            l.stale = true;
    sec->erased = true;
    sec->last = sec->first;
}

bool TMemIniFile::UpdateFile()
{
    d->writeError.clear();
    if (d->fileExists && !d->loadError.isEmpty()) {
        d->writeError =
            "the existing file could not be read (" + d->loadError + "), so it is left as it is";
        return false;
    }
    const QByteArray bytes = d->text();
    // Unbuffered, so that a write the system cuts short (a full disk, a size limit) is seen here:
    // through Qt's buffer a short write can pass as a whole one, and the cut file would replace
    // the old one.
    QSaveFile f(d->fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        d->writeError = f.errorString();
        return false;
    }
    if (!writeAll(f, bytes)) {
        d->writeError = f.errorString();
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        d->writeError = f.errorString();
        return false;
    }
    d->fileExists = true;
    return true;
}

QString TMemIniFile::ErrorText() const
{
    return d->writeError;
}
