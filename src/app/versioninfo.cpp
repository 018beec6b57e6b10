/*
 * Answers the About box's version texts from one lazily loaded TVersionInfo, and its build texts
 * from compiler and Qt macros. CreateVersionInfo makes and loads the object on first use;
 * GetResourceStrings flattens its string tables into a map, which GetVersionString and the named
 * getters query by key. Texts from the block, the build date and the compiler pass through cut,
 * which keeps at most 255 characters.
 */
#include "app/versioninfo.h"

#include <QGuiApplication>
#include <QStringList>
#include <QtGlobal>

namespace {

constexpr int MaxTextLength = 255;

// Created by the first CreateVersionInfo and kept for the rest of the run; later calls return this
// same object.
std::unique_ptr<TVersionInfo> VersionInfo;

QString cut(const QString &text)
{
    return text.left(MaxTextLength);
}

// True for empty text and for text of spaces and control characters only (every code unit at or
// below U+0020), so such values never enter the list.
bool blank(const QString &value)
{
    for (QChar c : value)
        if (c.unicode() > ' ')
            return false;
    return true;
}

} // namespace

TVersionInfo::TVersionInfo() : FVersResource(std::make_unique<TVersionResource>()) {}

TVersionInfo::~TVersionInfo() = default;

void TVersionInfo::Load(const TVersionBlock *module)
{
    // Cleared first, so a failed read leaves Loaded false even after an earlier success.
    Loaded = false;
    if (!FVersResource->Read(module))
        return;
    Loaded = true;
}

const TVersionFixedInfo &TVersionInfo::GetFixedInfo() const
{
    return FVersResource->FixedInfo();
}

const std::vector<TVersionStringTable> &TVersionInfo::GetStringFileInfo() const
{
    return FVersResource->StringFileInfo();
}

TVersionInfo &CreateVersionInfo()
{
    // Loads once: a block that failed to read stays unloaded, and no later call retries it.
    if (!VersionInfo) {
        VersionInfo = std::make_unique<TVersionInfo>();
        VersionInfo->Load(ProgramVersionBlock());
    }
    return *VersionInfo;
}

bool GetResourceStrings(QMap<QString, QString> &list, const TVersionInfo &info)
{
    list.clear();
    if (!info.Loaded)
        return false;
    // Tables are read in order and a later one overwrites a key, so the last non-blank value wins;
    // blank values are skipped and never erase an earlier one.
    for (const TVersionStringTable &table : info.GetStringFileInfo())
        for (const auto &[key, value] : table.entries)
            if (!blank(value))
                list[key] = value;
    return true;
}

QString GetVersionString(const QString &key, const TVersionInfo &info)
{
    QMap<QString, QString> list;
    // "N/A" only when nothing was loaded; a loaded block without the key gives an empty text, the
    // default of QMap::value.
    if (!GetResourceStrings(list, info))
        return QStringLiteral("N/A");
    return cut(list.value(key));
}

QString ProductVersionToString(const std::array<std::uint16_t, 4> &v)
{
    return QString::asprintf("%d.%d.%d.%d", v[0], v[1], v[2], v[3]);
}

QString GetFileDescription(const TVersionInfo &info)
{
    return GetVersionString("FileDescription", info);
}

QString GetCompanyName(const TVersionInfo &info)
{
    return GetVersionString("CompanyName", info);
}

QString GetLegalCopyright(const TVersionInfo &info)
{
    return GetVersionString("LegalCopyright", info);
}

QString GetLegalTrademarks(const TVersionInfo &info)
{
    return GetVersionString("LegalTrademarks", info);
}

QString GetProductVersion(const TVersionInfo &info)
{
    if (!info.Loaded)
        return QStringLiteral("Not available");
    return ProductVersionToString(info.GetFixedInfo().productVersion);
}

QString SlashedBuildDate(const QString &compilerDate)
{
    static const QStringList months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QStringList parts = compilerDate.simplified().split(' ');
    // simplified() collapses the two blanks before a one-digit day, so the compiler's form splits
    // into three words. Month 0 marks anything else or an unknown month name; then day and year
    // are not parsed, their ok flags stay false and the input comes back unchanged.
    const int month = parts.size() == 3 ? int(months.indexOf(parts[0])) + 1 : 0;
    bool dayOk = false, yearOk = false;
    const int day = month ? parts[1].toInt(&dayOk) : 0;
    const int year = month ? parts[2].toInt(&yearOk) : 0;
    // A known month with a non-numeric day or year also returns the input; the day's range is not
    // checked.
    if (!dayOk || !yearOk)
        return compilerDate;
    return QString::asprintf("%04d/%02d/%02d", year, month, day);
}

QString CompiledDateText(const QString &slashedDate, const QString &time)
{
    return cut(QString(slashedDate).replace('/', '-') + " at " + time);
}

QString GetCompiledDate()
{
    // This file is rebuilt whenever any part of the program is, so these are the build's own.
    return CompiledDateText(SlashedBuildDate(QStringLiteral(__DATE__)), QStringLiteral(__TIME__));
}

QString GetCompilerInfo()
{
#if defined(__clang__)
    return cut(QStringLiteral("Clang ") + QStringLiteral(__clang_version__).trimmed());
#elif defined(__GNUC__)
    return cut(QStringLiteral("GCC ") + QStringLiteral(__VERSION__));
#else
    return QStringLiteral("unknown compiler");
#endif
}

QString GetLCLVersion()
{
    return QStringLiteral("Qt " QT_VERSION_STR);
}

QString GetTargetInfo()
{
#if defined(__x86_64__)
    const QString cpu = QStringLiteral("x86_64");
#elif defined(__aarch64__)
    const QString cpu = QStringLiteral("aarch64");
#elif defined(__i386__)
    const QString cpu = QStringLiteral("i386");
#elif defined(__arm__)
    const QString cpu = QStringLiteral("arm");
#else
    const QString cpu = QStringLiteral("unknown");
#endif
#if defined(__linux__)
    return cpu + " - Linux";
#else
    return cpu + " - unknown";
#endif
}

QString GetWidgetSet()
{
    // Empty while no QGuiApplication exists, since qGuiApp is null then.
    return qGuiApp ? cut(QGuiApplication::platformName()) : QString();
}

QString GetCPUInfo()
{
    // Follows this build's pointer size, not the processor's: a 32-bit build on 64-bit hardware
    // reads " 32b".
    QString s = sizeof(void *) == 8 ? QStringLiteral(" 64b") : QStringLiteral(" 32b");
#if defined(__x86_64__)
    s += QStringLiteral(" x86_64 AMD64 x86-64 SSE64");
#elif defined(__aarch64__)
    s += QStringLiteral(" aarch64 NEON");
#elif defined(__i386__)
    s += QStringLiteral(" i386");
#endif
    return s;
}
