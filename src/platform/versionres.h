#pragma once
// The version block that the program carries, fixed when it is built from the project's data,
// and the reader that hands out its fixed part and its string tables.
#include <QString>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

struct TVersionFixedInfo {
    // major, minor, release, build
    std::array<std::uint16_t, 4> productVersion{};
};

struct TVersionStringTable {
    QString language;                                 // e.g. "040904E4"
    std::vector<std::pair<QString, QString>> entries; // key, value, in stored order
};

struct TVersionBlock {
    TVersionFixedInfo fixed;
    std::vector<TVersionStringTable> tables;
};

// The program's own version block.
const TVersionBlock *ProgramVersionBlock();

// Reader over one stored block.
class TVersionResource
{
public:
    // Takes the block's data; false when there is none (a program built without a block).
    bool Read(const TVersionBlock *raw);
    const TVersionFixedInfo &FixedInfo() const { return m_block.fixed; }
    const std::vector<TVersionStringTable> &StringFileInfo() const { return m_block.tables; }

private:
    TVersionBlock m_block;
};

// The product's home page, a setting of the build (JUX_HOME_PAGE).
QString ProductHomePage();
