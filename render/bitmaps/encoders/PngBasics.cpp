/*
 * Computes the CRC of each single byte value by eight shift-and-xor steps and gives every caller a
 * pointer to the same static table.
 */
#include "render/bitmaps/encoders/PngBasics.h"

#include <array>

namespace render {

const uint32_t* pngCrcTable()
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t {};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table.data();
}

} // namespace render
