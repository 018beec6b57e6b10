#pragma once
// Every reading the link takes goes to whoever records the readings, whatever the display skips:
// the display may show only the newest reading, the measurement file may not. The recording sets
// the sink (the link may not include it); without one, readings are not handed on.
//
// The hand-off runs on the link thread once per reading, inside the poll's time: the sink may
// neither allocate, block, make a system call nor wake another thread.
#include <QStringView>

#include <cstdint>

struct TLinkReading {
    std::uint64_t number = 0; // the link's number of the reading (PsuReadingNo)
    std::int64_t tick = 0;    // GetTickMs when it was taken
    double volt = 0;
    double curr = 0; // as the display shows it: the filtered current when UseFiltCurr is set
    double dmm = 0;  // the published multimeter value (not the filtered one)
    std::uint32_t status = 0; // PsuStatusWord
    char unit[5] = {0};       // the multimeter unit: at most 4 bytes of UTF-8, NUL-terminated
};

using TReadingSink = void (*)(const TLinkReading &);
void SetReadingSink(TReadingSink sink);
// Link thread: hands one reading to the sink, if one is set.
void HandOverReading(const TLinkReading &r);

// Writes the longest prefix of text that fits in maxBytes bytes of UTF-8 (no character cut) to
// out, NUL-terminated (out holds maxBytes + 1 bytes). Allocates nothing.
void Utf8PrefixInto(QStringView text, char *out, int maxBytes);
