#include "platform/inifile.h"

#include "platform/plainnumber.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// SimpleIni, header only: plain char (the texts are UTF-8), no wide-character conversion.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <SimpleIni.h>
#pragma GCC diagnostic pop

namespace {

const QByteArray Utf8Signature("\xEF\xBB\xBF");

bool isCommentOrBlank(const QByteArray &line)
{
    const QByteArray t = line.trimmed();
    return t.isEmpty() || t.startsWith(';') || t.startsWith('#');
}

// The comment lines after the file's last entry. SimpleIni keeps a comment with the entry that
// follows it, so these would be lost on writing; they are written back at the end.
QByteArray trailingComments(const QByteArray &text)
{
    const QList<QByteArray> lines = text.split('\n');
    qsizetype first = lines.size();
    while (first > 0 && isCommentOrBlank(lines[first - 1]))
        --first;
    QByteArray tail;
    for (qsizetype i = first; i < lines.size(); ++i) {
        const QByteArray t = lines[i].trimmed();
        if (!t.isEmpty())
            tail += t + '\n';
    }
    return tail;
}

std::string utf8(const QString &s)
{
    return s.toUtf8().toStdString();
}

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
    QString fileName;
    QString loadError;
    QString writeError;
    // UTF-8 texts; a key written twice is kept (the first one counts); no multi-line values.
    CSimpleIniA ini{true, true, false};
    bool fileExists = false;
    bool crlf = false;      // written back with the line ends it came with
    bool signature = false; // and with its UTF-8 signature
    QByteArray head;        // the whole text of a file that holds no section or key
    QByteArray tail;

    void load();
    void parse(QByteArray text);
    const char *value(const QString &section, const QString &key) const
    {
        return ini.GetValue(utf8(section).c_str(), utf8(key).c_str(), nullptr);
    }
    // The key as the file spells it, when it is there (a rewritten key keeps its spelling).
    std::string storedKey(const std::string &section, const std::string &key) const
    {
        const CSimpleIniA::TKeyVal *keys = ini.GetSection(section.c_str());
        if (!keys)
            return key;
        const auto it = keys->find(CSimpleIniA::Entry(key.c_str()));
        return it == keys->end() ? key : std::string(it->first.pItem);
    }
    QByteArray text() const;
};

void TIniFile::Data::load()
{
    ini.SetSpaces(false);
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
        loadError = f.error() != QFileDevice::NoError ? f.errorString()
                                                       : QStringLiteral("it is too large");
        return;
    }
    parse(text);
}

void TIniFile::Data::parse(QByteArray text)
{
    // The parser ends a text at its first NUL byte: all after it would be unseen, and lost on
    // writing. Such a file is no INI text (binary, or UTF-16): it is not read at all.
    if (text.contains('\0')) {
        loadError = QStringLiteral("it holds NUL bytes, so it is no text file");
        return;
    }
    signature = text.startsWith(Utf8Signature);
    if (signature)
        text.remove(0, Utf8Signature.size());
    crlf = text.contains("\r\n");
    text.replace("\r\n", "\n");
    if (ini.LoadData(text.constData(), size_t(text.size())) < 0) {
        ini.Reset();
        loadError = QStringLiteral("it could not be read as an INI file");
        return;
    }
    CSimpleIniA::TNamesDepend sections;
    ini.GetAllSections(sections);
    if (sections.empty()) {
        ini.Reset();
        head = text;
        if (!head.isEmpty() && !head.endsWith('\n'))
            head += '\n';
        return;
    }
    tail = trailingComments(text);
}

QByteArray TIniFile::Data::text() const
{
    std::string body;
    ini.Save(body, signature && head.isEmpty());
    QByteArray out = head;
    if (signature && !head.isEmpty())
        out.prepend(Utf8Signature);
    if (!out.isEmpty() && !body.empty())
        out += '\n';
    out += QByteArray::fromStdString(body);
    out += tail;
    if (crlf)
        out.replace("\n", "\r\n");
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
    return d->ini.GetSection(utf8(section).c_str()) != nullptr;
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    return d->value(section, key) != nullptr;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const char *v = d->value(section, key);
    return v ? QString::fromUtf8(v) : def;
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
    const std::string sec = utf8(section);
    const std::string name = d->storedKey(sec, utf8(key));
    d->ini.SetValue(sec.c_str(), name.c_str(), utf8(v).c_str(), nullptr, true);
}

void TMemIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TMemIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TMemIniFile::WriteFloat(const QString &section, const QString &key, double value)
{
    WriteString(section, key, QString::number(value, 'g', 15));
}

void TMemIniFile::EraseSection(const QString &section)
{
    d->ini.Delete(utf8(section).c_str(), nullptr, true);
}

bool TMemIniFile::UpdateFile()
{
    d->writeError.clear();
    if (d->fileExists && !d->loadError.isEmpty()) {
        d->writeError = "the existing file could not be read (" + d->loadError +
                        "), so it is left as it is";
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
