// Lossless bitmap tags (20 and 36): the header, the colour table of formats
// 0-3, then the rows, inflated one at a time straight into the bits.

#include "player/loading/bitmaps/BitmapBuilder.h"
#include "player/loading/bitmaps/LosslessRows.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <cstring>

namespace coreplayer {

bool inflateColorTable(RowInflater& inflater, int32_t count, bool withAlpha, LosslessColorTable& table)
{
    int32_t entryBytes = withAlpha ? 4 : 3;
    uint8_t bytes[256 * 4] = {};
    // A full table takes 256 x 4 = 1024 bytes, the size of the buffer, so 'count' must not exceed
    // 256. A stream that ends early is accepted: the missing entries are zero bytes, opaque black
    // without alpha and fully transparent with it.
    if (inflater.next(bytes, size_t(count) * size_t(entryBytes)) == RowInflater::Result::Failed)
        return false;
    table[0] = uint32_t(count);
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* e = bytes + i * entryBytes;
        uint32_t alpha = withAlpha ? e[3] : 255;
        // The bytes 10 20 30 (hex) without alpha give 0xFF102030, stored one place up because slot
        // 0 holds the count.
        table[1 + i] = alpha << 24 | uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | e[2];
    }
    return true;
}

void losslessRowToNative(uint8_t* row, int32_t bytes, int32_t format)
{
    if (format == render::kBitmap16) {
        // Pairs are swapped in place, 12 34 becoming 34 12; an odd last byte is left alone.
        for (int32_t i = 0; i + 1 < bytes; i += 2)
            std::swap(row[i], row[i + 1]);
    } else if (format == render::kBitmap32) {
        for (int32_t i = 0; i + 3 < bytes; i += 4) {
            std::swap(row[i], row[i + 3]);
            std::swap(row[i + 1], row[i + 2]);
        }
    }
}

void BitmapBuilder::decodeLossless()
{
    // The header; formats above 6 are invalid.
    int32_t format = parser.getByte();
    int32_t width = parser.getWord();
    int32_t height = parser.getWord();
    truncated = truncated || parser.underrun();
    if (format > 6) {
        failed = true;
        return;
    }
    bool withAlpha = tagCode == 36;
    // A header-only read describes the bitmap and stops.
    if (headerOnly) {
        bitmap->describe(format, width, height);
        bitmap->setHasAlpha(withAlpha);
        return;
    }
    // The colour table of the palette formats.
    LosslessColorTable table = {};
    int32_t tableCount = 0;
    if (format <= render::kBitmap8) {
        // The byte holds the count less one: 0 means 1 entry and 255 means 256, which leaves a
        // tableCount of zero free to mean no table.
        tableCount = parser.getByte() + 1;
        truncated = truncated || parser.underrun();
    }
    int32_t position = parser.position();
    int32_t available = parser.end() - position;
    // Table and rows are one zlib stream, so the same inflater must read the table first and then
    // go on with the rows.
    RowInflater inflater(parser.data() + position, size_t(available > 0 ? available : 0));
    if (tableCount && !inflateColorTable(inflater, tableCount, withAlpha, table)) {
        failed = true;
        return;
    }
    bitmap->setup(format, width, height, tableCount ? table : nullptr, false, false);
    bitmap->setHasAlpha(withAlpha);
    // The rows, inflated straight into the locked bits.
    if (!bitmap->hasBits())
        return;
    bitmap->lockBits(true);
    uint8_t* bits = bitmap->getBits();
    int32_t stride = bitmap->rowBytes();
    for (int32_t y = 0; bits && y < height; ++y) {
        uint8_t* row = bits + int64_t(y) * stride;
        // A stream that ends early gives zero rows without a failure. An error keeps the rows
        // already done, and the break still reaches unlockBits.
        if (inflater.next(row, size_t(stride)) == RowInflater::Result::Failed) {
            failed = true;
            break;
        }
        losslessRowToNative(row, stride, format);
    }
    bitmap->unlockBits();
}

} // namespace coreplayer
