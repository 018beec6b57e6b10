#pragma once
#include <QColor>
#include <cstdint>

// Colours are kept as 0xBBGGRR values (red in the low byte).
inline QColor BgrColor(std::uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}
