/*
 * Scans a byte buffer for the first place where strict UTF-8 breaks. It skips ASCII in eight-byte
 * blocks, then checks each multi-byte sequence's lead byte, its continuation bytes and the value
 * they decode to.
 */
#include "utf8text.h"

#include <cstdint>
#include <cstring>

namespace trellim {

qsizetype FirstInvalidUtf8(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        // Documents are mostly ASCII: skip it eight bytes at a time.
        if (i + 8 <= size) {
            // Copying into a local word avoids an unaligned or type-punned read of the buffer.
            std::uint64_t word;
            std::memcpy(&word, data + i, sizeof word);
            // No byte of the eight has its top bit set, so all eight are ASCII.
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = data[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        std::uint32_t value = 0;
        std::uint32_t minimum = 0;
        // The lead byte fixes the length and the smallest value allowed; for example C0 80 decodes
        // to 0, which is below 0x80, so it is an overlong form and is rejected at its lead byte.
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            value = c & 0x1F;
            minimum = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            value = c & 0x0F;
            minimum = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            value = c & 0x07;
            minimum = 0x10000;
        } else {
            // A continuation byte (10xxxxxx) or a lead of F8 or above cannot start a sequence.
            return i;
        }
        // A sequence cut off by the end of the buffer is reported at its lead byte.
        if (i + length > size)
            return i;
        for (int k = 1; k < length; ++k) {
            const unsigned char next = data[i + k];
            if ((next & 0xC0) != 0x80)
                return i;
            value = (value << 6) | (next & 0x3F);
        }
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return i;
        i += length;
    }
    return -1;
}

} // namespace trellim
