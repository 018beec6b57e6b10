/*
 * Builds the program's version block once from build settings and copies blocks into a reader.
 * ProgramVersionBlock returns the address of a function-local static filled on its first call, so
 * every call yields the same pointer; Read copies from it.
 */
#include "platform/versionres.h"

#include "versionblock.h"

const TVersionBlock *ProgramVersionBlock()
{
    static const TVersionBlock block = [] {
        TVersionBlock b;
        b.fixed.productVersion = {JUX_VERSION_MAJOR, JUX_VERSION_MINOR, JUX_VERSION_PATCH,
                                  JUX_VERSION_TWEAK};
        TVersionStringTable t;
        t.language = QStringLiteral("040904E4");
        t.entries = {
            {"CompanyName", QStringLiteral(JUX_COMPANY_NAME)},
            {"FileDescription", QStringLiteral(JUX_FILE_DESCRIPTION)},
            {"FileVersion", QStringLiteral(JUX_VERSION_TEXT)},
            {"InternalName", QStringLiteral("dralto")},
            {"LegalCopyright", QStringLiteral(JUX_LEGAL_COPYRIGHT)},
            {"LegalTrademarks", QStringLiteral(JUX_LEGAL_TRADEMARKS)},
            {"OriginalFilename", QStringLiteral("dralto")},
            {"ProductName", QStringLiteral(JUX_PRODUCT_NAME)},
            {"ProductVersion", QStringLiteral(JUX_VERSION_TEXT)},
        };
        b.tables.push_back(std::move(t));
        return b;
    }();
    return &block;
}

bool TVersionResource::Read(const TVersionBlock *raw)
{
    if (!raw) {
        m_block = TVersionBlock();
        return false;
    }
    m_block = *raw;
    return true;
}

QString ProductHomePage()
{
    return QStringLiteral(JUX_HOME_PAGE);
}
