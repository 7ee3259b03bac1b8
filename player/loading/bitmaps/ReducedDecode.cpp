// A mip level decoded straight from its bitmap's character tag at 1/F scale
// (F = 2, 4 or 8), so that the full-size bits are never needed.

#include "player/loading/bitmaps/BitmapBuilder.h"
#include "player/loading/bitmaps/CharacterBits.h"
#include "player/loading/bitmaps/LosslessRows.h"
#include "player/loading/images/jpeg/JpegDecoder.h"
#include "render/bitmaps/core/MipLevels.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <algorithm>
#include <vector>

namespace coreplayer {

namespace {

// Reads 'factor' source rows at a time into a band and halves the band one, two or three times
// until one row of the level is left, so memory use depends on the width and not on the height.
bool reducedLossless(StreamParser& parser, int32_t tagCode, render::SBitmapCore& level, int32_t factor)
{
    int32_t format = parser.getByte();
    int32_t width = parser.getWord();
    int32_t height = parser.getWord();
    if (format < render::kBitmap8 || format > render::kBitmap32)
        return false;
    bool withAlpha = tagCode == 36;
    LosslessColorTable table = {};
    int32_t tableCount = format == render::kBitmap8 ? parser.getByte() + 1 : 0;
    int32_t available = std::max(0, parser.end() - parser.position());
    RowInflater inflater(parser.data() + parser.position(), size_t(available));
    if (tableCount && !inflateColorTable(inflater, tableCount, withAlpha, table))
        return false;
    // The level has 32 bits whatever the source format. Sizes round down: 101 x 51 at factor 4
    // gives 25 x 12, and the odd last column and the last three rows are left out.
    level.setup(render::kBitmap32, width / factor, height / factor, nullptr, false, false);
    level.setHasAlpha(withAlpha);
    if (!level.hasBits())
        return true;
    int32_t sourceStride = render::rowBytesOfFormat(format, width);
    std::vector<uint8_t> band(size_t(sourceStride) * size_t(factor));
    // The first halving needs (levelWidth * factor / 2) * 4 bytes for each of factor / 2 rows, at
    // most factor * width in all. Width 100 at factor 8: 48 * 4 * 4 = 768 of 800 bytes. Factor 2
    // writes straight to the level and needs no scratch.
    std::vector<uint8_t> scratch(factor > 2 ? size_t(factor) * size_t(width) : 0);
    level.lockBits(true);
    uint8_t* bits = level.getBits();
    int32_t levelWidth = level.width();
    for (int32_t y = 0; bits && y < level.height(); ++y) {
        for (int32_t r = 0; r < factor; ++r) {
            uint8_t* row = band.data() + size_t(r) * size_t(sourceStride);
            // Data that ends early gives zero rows and the level still counts as built; an
            // inflater error refuses it, after the unlock that balances lockBits.
            if (inflater.next(row, size_t(sourceStride)) == RowInflater::Result::Failed) {
                level.unlockBits();
                return false;
            }
            losslessRowToNative(row, sourceStride, format);
        }
        uint8_t* out = bits + int64_t(y) * level.rowBytes();
        if (factor == 2) {
            render::downsample2x2(band.data(), sourceStride, format, out, level.rowBytes(), { 0, levelWidth, 0, 1 },
                          tableCount ? table : nullptr);
            continue;
        }
        // Halvings through the scratch band; the last writes the level's row.
        int32_t rows = factor / 2;
        // The sizes are those of the halving's result. For a level 12 pixels wide at factor 8 they
        // go 48 x 4, 24 x 2, then 12 x 1. The colour table is needed in the first step alone,
        // since its result is already 32-bit.
        int32_t columns = levelWidth * rows;
        int32_t scratchStride = columns * 4;
        render::downsample2x2(band.data(), sourceStride, format, scratch.data(), scratchStride, { 0, columns, 0, rows },
                      tableCount ? table : nullptr);
        for (rows /= 2; rows >= 1; rows /= 2) {
            columns /= 2;
            // At factor 8 the middle halving reads and writes the same scratch band. Result row r
            // comes from rows 2r and 2r + 1, so this relies on downsample2x2 working from the top
            // left onwards.
            uint8_t* target = rows == 1 ? out : scratch.data();
            render::downsample2x2(scratch.data(), scratchStride, render::kBitmap32, target, rows == 1 ? level.rowBytes() : scratchStride,
                          { 0, columns, 0, rows }, nullptr);
        }
    }
    level.unlockBits();
    return true;
}

bool reducedJpeg(StreamParser& parser, int32_t tagCode, render::SBitmapCore& level, int32_t factor)
{
    int32_t tagEnd = parser.end();
    if (tagCode == 35 || tagCode == 90) {
        uint32_t offset = parser.getDWord();
        // An offset with the top bit set would turn negative as int32_t, and one past the tag
        // would put the image's end outside the data. The comparison is made in 64 bits so that it
        // cannot overflow.
        if ((offset & 0x80000000u) || int64_t(offset) > int64_t(tagEnd) - parser.position())
            return false;
        parser.setEnd(parser.position() + int32_t(offset));
    }
    uint16_t deblocking = tagCode == 90 ? parser.getWord() : 0;
    int32_t imageLength = std::max(0, parser.end() - parser.position());
    const uint8_t* image = parser.data() + parser.position();
    ImageKind kind = sniffImageKind(image, imageLength);
    // PNG and GIF files have no scaled decode here and are refused before the level is touched.
    if (kind == ImageKind::Png || kind == ImageKind::Gif)
        return false;
    JpegDecoder decoder;
    JpegReader reader = jpegReaderOf(image, size_t(imageLength));
    decoder.setSource(reader);
    bool incomplete = false;
    if (!decoder.decode(level, incomplete, deblocking, factor))
        return false;
    // The reader's position tells how much the image took up. The end goes back to the tag's own,
    // because the alpha data lies behind the image; tag 35 is taken to have it, tag 90 only when
    // bytes remain.
    parser.setPosition(parser.position() + int32_t(reader.position));
    parser.setEnd(tagEnd);
    if (!(tagCode == 35 || (tagCode == 90 && parser.position() < tagEnd)))
        return true;
    // Each pixel's alpha is the truncated average of its F x F block.
    level.setHasAlpha(true);
    int32_t width = level.width();
    int32_t rowLength = width * factor;
    RowInflater inflater(parser.data() + parser.position(), size_t(std::max(0, tagEnd - parser.position())));
    std::vector<uint8_t> rows(size_t(rowLength) * size_t(factor));
    level.lockBits(true);
    uint8_t* bits = level.getBits();
    bool ok = bits != nullptr;
    for (int32_t y = 0; ok && y < level.height(); ++y) {
        // An error here fails the whole level, whereas applyAlphaChannel keeps the rows done so
        // far. Clearing 'ok' ends the loops without skipping unlockBits.
        for (int32_t r = 0; ok && r < factor; ++r)
            ok = inflater.next(rows.data() + size_t(r) * size_t(rowLength), size_t(rowLength))
                != RowInflater::Result::Failed;
        uint8_t* out = bits + int64_t(y) * level.rowBytes();
        for (int32_t x = 0; ok && x < width; ++x) {
            uint32_t sum = 0;
            for (int32_t r = 0; r < factor; ++r)
                for (int32_t c = 0; c < factor; ++c)
                    sum += rows[size_t(r) * size_t(rowLength) + size_t(x * factor + c)];
            // Alphas 255, 255, 255 and 0 at factor 2 sum to 765 and give 191. A colour of 200 is
            // then lowered to 191, as premultiplied colours may not exceed alpha.
            uint8_t a = uint8_t(sum / uint32_t(factor * factor));
            uint8_t* p = out + int64_t(x) * 4;
            p[0] = std::min(p[0], a);
            p[1] = std::min(p[1], a);
            p[2] = std::min(p[2], a);
            p[3] = a;
        }
    }
    level.unlockBits();
    return ok;
}

} // namespace

void CharacterBits::buildBits(render::SBitmapCore& bitmap)
{
    ensureBits(bitmap, m_player, nullptr, false);
}

bool CharacterBits::decodeReduced(render::SBitmapCore& level, render::SBitmapCore& top, int32_t factor)
{
    // Both roads depend on these factors: repeated halving needs a power of two, and the JPEG
    // decode scales by the same steps.
    if (factor != 2 && factor != 4 && factor != 8)
        return false;
    // The tag, bounded by the character's bytes, past the character id.
    StreamParser parser;
    parser.attach(top.characterData(), 0, top.characterLength());
    int32_t tagCode = parser.getTag(BitmapBuilder::kTagLimit);
    if (tagCode < 0)
        return false;
    // The length in the tag header may run past the bytes the character holds, so the smaller end
    // counts.
    parser.setEnd(std::min(parser.end(), top.characterLength()));
    parser.getWord();
    switch (tagCode) {
    case 20:
    case 36: return reducedLossless(parser, tagCode, level, factor);
    case 21:
    case 35:
    case 90: return reducedJpeg(parser, tagCode, level, factor);
    // Tag 6 ends up here too, as its shared tables are not at hand.
    default: return false;
    }
}

} // namespace coreplayer
