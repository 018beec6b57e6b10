#pragma once
// The version and build texts of the About box: the program's own version block (read once, on
// the first request) and the constants fixed when the program was built. A getter never fails:
// without a version block the texts read "N/A" and "Not available". Main thread.
#include "platform/versionres.h"

#include <QMap>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

class TVersionInfo
{
public:
    TVersionInfo();
    ~TVersionInfo();
    // Reads the block of a program (nullptr: a program without one).
    void Load(const TVersionBlock *module);
    const TVersionFixedInfo &GetFixedInfo() const;
    const std::vector<TVersionStringTable> &GetStringFileInfo() const;

    bool Loaded = false;

private:
    std::unique_ptr<TVersionResource> FVersResource;
};

// The program's own version information, created and loaded on the first call.
TVersionInfo &CreateVersionInfo();

// key=value of every string table, in order; a key's last non-blank value counts. Returns
// whether the block was loaded.
bool GetResourceStrings(QMap<QString, QString> &list,
                        const TVersionInfo &info = CreateVersionInfo());
// One key's value; "" when no table has it, "N/A" without a version block.
QString GetVersionString(const QString &key, const TVersionInfo &info = CreateVersionInfo());
QString ProductVersionToString(const std::array<std::uint16_t, 4> &v);

QString GetFileDescription(const TVersionInfo &info = CreateVersionInfo());
QString GetCompanyName(const TVersionInfo &info = CreateVersionInfo());
QString GetLegalCopyright(const TVersionInfo &info = CreateVersionInfo());
QString GetLegalTrademarks(const TVersionInfo &info = CreateVersionInfo());
QString GetProductVersion(const TVersionInfo &info = CreateVersionInfo());

// Build constants.
QString GetCompiledDate(); // "yyyy-mm-dd at hh:nn:ss"
QString GetCompilerInfo(); // e.g. "GCC 12.2.0"
QString GetLCLVersion();   // the toolkit: "Qt 6.4.2"
QString GetTargetInfo();   // "x86_64 - Linux"
QString GetWidgetSet();    // the platform plugin in use: "xcb", "wayland", "offscreen"
QString GetCPUInfo();      // " 64b x86_64 AMD64 x86-64 SSE64" for the 64-bit x86 build

// The compiler's date ("Feb  5 2026") as the build tool writes it ("2026/02/05"); the input as
// it stands when it is not in that form.
QString SlashedBuildDate(const QString &compilerDate);
// "2026/02/05", "15:00:40" -> "2026-02-05 at 15:00:40".
QString CompiledDateText(const QString &slashedDate, const QString &time);
