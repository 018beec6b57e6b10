// The hand-off of each reading from the link thread to the recording.
#include "link/readingsink.h"

#include <atomic>

namespace {

// Null until the recording sets it, so readings are dropped until then; atomic because the link
// thread reads it.
std::atomic<TReadingSink> Sink{nullptr};

// The UTF-8 bytes of one code point; a lone surrogate stands for U+FFFD, as in QString::toUtf8.
int EncodeUtf8(char32_t c, char *out)
{
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = char(0xE0 | (c >> 12));
        out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (c >> 18));
    out[1] = char(0x80 | ((c >> 12) & 0x3F));
    out[2] = char(0x80 | ((c >> 6) & 0x3F));
    out[3] = char(0x80 | (c & 0x3F));
    return 4;
}

} // namespace

void SetReadingSink(TReadingSink sink)
{
    // Release pairs with the acquire in HandOverReading: what the recording prepared before
    // setting the sink is visible when the link thread calls it.
    Sink.store(sink, std::memory_order_release);
}

void HandOverReading(const TLinkReading &r)
{
    if (const TReadingSink sink = Sink.load(std::memory_order_acquire))
        sink(r);
}

void Utf8PrefixInto(QStringView text, char *out, int maxBytes)
{
    int used = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // A high surrogate followed by a low one becomes one code point, and both units are
        // consumed.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(c)) {
            c = 0xFFFD;
        }
        char bytes[4];
        const int n = EncodeUtf8(c, bytes);
        // Stops at the first character that does not fit: with maxBytes 4, "AB€" needs 1 + 1 + 3
        // bytes, so out gets "AB".
        if (used + n > maxBytes)
            break;
        for (int k = 0; k < n; ++k)
            out[used++] = bytes[k];
    }
    // An empty text gives just the NUL.
    out[used] = '\0';
}
