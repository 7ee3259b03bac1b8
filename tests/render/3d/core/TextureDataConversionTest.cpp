// The conversion of texture upload data: 'bgra' rows to every other
// uncompressed base format (truncated halves, single-precision floats,
// packed words), to S3TC blocks only for the matching compressed kind, and
// the row copy with its blue-red swap and zero padding.

#include "render/3d/core/TextureDataConversion.h"

#include "render/3d/core/TextureBlockEncoder.h"
#include "tests/render/3d/support/KeptResources3D.h"
#include "tests/render/3d/support/RecordingContext3D.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace render {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes each value low byte first, the order in which the converter stores its packed words and
// halves.
Bytes le16(std::initializer_list<uint16_t> values)
{
    Bytes out;
    for (uint16_t v : values)
        out.insert(out.end(), { uint8_t(v), uint8_t(v >> 8) });
    return out;
}

// Copies the floats' own bytes, so comparisons are bit for bit and a last-digit difference fails.
Bytes floats(std::initializer_list<float> values)
{
    Bytes out(values.size() * 4);
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}

// The order of the members matters. The texture's initialiser uses the two above it, and
// destruction runs backwards, so the kept resources go before the context that created them.
struct Converter {
    test::RecordingContext3D context { 4 };
    test::KeptResources3D kept;
    Texture2DCore3D* texture = kept.keep(context.createTexture(64, 64, 1, false, 0));

    // The converted texels of one row of 'bgra' texels, or none.
    bool convert(const Bytes& bgra, int32_t target, Bytes& out, int32_t& stride)
    {
        // A texel takes four bytes, so the row's width follows from the byte count.
        const int32_t width = int32_t(bgra.size() / 4);
        std::unique_ptr<uint8_t[]> data
            = context.uploadTextureData(*texture, bgra.data(), 1, width * 4, width, 1, target, stride);
        if (!data)
            return false;
        // Only one row is converted, so the returned stride is also the size of the whole result.
        out.assign(data.get(), data.get() + stride);
        return true;
    }
};

TEST(TextureDataConversionTest, UncompressedTargets)
{
    // 0x55 is 85, a third of 255. The product is formed in single precision from the rounded
    // factor because a plain 1/3 could differ in the last bit.
    const float third = 0x55 * 0.003921568859368563f;
    struct Case {
        const char* name;
        Bytes bgra;
        int32_t target;
        Bytes expected;
    };
    // Packed words keep the top bits of each channel. For 4444, the bytes 12 34 56 78 leave the
    // nibbles 1, 3, 5 and 7, placed with alpha highest as 0x7531. For 565, the fields are 17, 3
    // and 3, giving 0x8863.
    const Case cases[] = {
        { "white rgbaHalfFloat", { 0xFF, 0xFF, 0xFF, 0xFF }, 2, le16({ 0x3C00, 0x3C00, 0x3C00, 0x3C00 }) },
        { "white rgbaFloat", { 0xFF, 0xFF, 0xFF, 0xFF }, 4, floats({ 1.0f, 1.0f, 1.0f, 1.0f }) },
        { "white 565", { 0xFF, 0xFF, 0xFF, 0xFF }, 9, le16({ 0xFFFF }) },
        { "white 4444", { 0xFF, 0xFF, 0xFF, 0xFF }, 10, le16({ 0xFFFF }) },
        // Red 0 gives half 0 and float 0; the channels come out red first.
        { "red 0 rgbaHalfFloat", { 0xFF, 0x55, 0x00, 0xFF }, 2, le16({ 0x0000, 0x3555, 0x3C00, 0x3C00 }) },
        { "red 0 rgFloat", { 0xFF, 0x55, 0x00, 0xFF }, 3, floats({ 0.0f, third }) },
        { "rFloat", { 0x00, 0x00, 0x55, 0x00 }, 5, floats({ third }) },
        // 0x7F / 255 = 0.49803925: 1015.97 / 1024 of the mantissa, truncated
        // to 0x3F7 (rounding would give 0x3F8).
        { "rgHalfFloat truncates", { 0, 0x7F, 0x7F, 0 }, 7, le16({ 0x37F7, 0x37F7 }) },
        { "565 fields", { 0x18, 0x0C, 0x88, 0x00 }, 9, le16({ (0x88 >> 3) << 11 | (0x0C >> 2) << 5 | 0x18 >> 3 }) },
        { "4444 fields", { 0x12, 0x34, 0x56, 0x78 }, 10, le16({ 0x7531 }) },
        { "two texels", { 1, 2, 3, 4, 0xF0, 0xE0, 0xD0, 0xC0 }, 10, le16({ 0x0000, 0xCDEF }) },
    };
    // One texture of format 1 serves all the cases, since the target argument and not the
    // texture's own format selects the conversion.
    Converter converter;
    for (const Case& c : cases) {
        Bytes out;
        int32_t stride = 0;
        ASSERT_TRUE(converter.convert(c.bgra, c.target, out, stride)) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(TextureDataConversionTest, RowsAdvanceByTheirStridesAndMayRunUpwards)
{
    Converter converter;
    // Two rows of 2 texels, 12 bytes apart, given bottom-up.
    const Bytes rows { 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 9, 9, 9, 9, 0, 0, 0xFF, 0, 0, 0, 0, 0xF0, 7, 7, 7, 7 };
    int32_t stride = 0;
    // The pointer starts at the second row and the stride of -12 steps back to the first. The
    // output thus begins with pure red, 0xF800, then black, and the white row follows. The filler
    // bytes 9 and 7 must not show up.
    auto data = converter.context.uploadTextureData(*converter.texture, rows.data() + 12, 1, -12, 2, 2, 9, stride);
    ASSERT_TRUE(data);
    // The output is packed tightly: two texels of two bytes, whatever the source stride was.
    EXPECT_EQ(stride, 4);
    EXPECT_EQ(Bytes(data.get(), data.get() + 8), le16({ 0xF800, 0x0000, 0xFFFF, 0x0000 }));
}

TEST(TextureDataConversionTest, BlockTargetsNeedTheirCompressedKind)
{
    test::RecordingContext3D context { 4 };
    test::KeptResources3D kept;
    const Bytes image(5 * 3 * 4, 0x40);
    struct Case {
        const char* name;
        int32_t format, kind, target;
        int32_t stride;   // 0: refused
    };
    // 5 x 3 pixels round up to two blocks in one block row. At 8 bytes a block that is a stride of
    // 16, and at 16 bytes a block it is 32. A refused row has stride 0 in this table.
    const Case cases[] = {
        { "5x3 to DXT1", 6, 0x01, 6, 16 },
        { "sRGB to DXT1", 12, 0x01, 12, 16 },
        { "5x3 to DXT5", 8, 0x10, 8, 32 },
        { "compressed with kind 0", 6, 0, 6, 0 },
        { "compressed with the ETC1 kind", 6, 0x02, 6, 0 },
        { "compressed with the DXT5 kind", 6, 0x10, 6, 0 },
        { "compressedAlpha with the DXT1 kind", 8, 0x01, 8, 0 },
    };
    for (const Case& c : cases) {
        Texture2DCore3D* texture = kept.keep(context.createTexture(8, 4, c.format, false, 0));
        // Kind 0 is not set explicitly, because doing so would switch the texture to its
        // uncompressed fallback. This case needs the compressed format kept with no kind chosen.
        if (c.kind)
            texture->setCompressedKind(c.kind);
        // The -1 shows whether the call wrote to it: a refusal must leave the caller's stride
        // alone.
        int32_t stride = -1;
        auto data = context.uploadTextureData(*texture, image.data(), 1, 20, 5, 3, c.target, stride);
        if (!c.stride) {
            EXPECT_FALSE(data) << c.name;
            EXPECT_EQ(stride, -1) << c.name;
            continue;
        }
        ASSERT_TRUE(data) << c.name;
        EXPECT_EQ(stride, c.stride) << c.name;
        // The encoder's blocks of the same pixels.
        std::unique_ptr<uint8_t[]> blocks;
        uint32_t length = 0;
        // The encoder has its own format numbers: 5 for target 8, and 1 for both 6 and 12. The
        // strides match the 20-byte rows passed to the upload.
        ASSERT_EQ(TextureBlockEncoder::encode(image.data(), 5, 3, 20, c.target == 8 ? 5 : 1, blocks, length, nullptr), 1);
        EXPECT_EQ(Bytes(data.get(), data.get() + length), Bytes(blocks.get(), blocks.get() + length)) << c.name;
    }
}

TEST(TextureDataConversionTest, UnsupportedPairsGiveNothing)
{
    Converter converter;
    const Bytes texel { 1, 2, 3, 4 };
    // Target 1 is the source format itself and is refused like the rest, so a caller needing no
    // conversion cannot use this path as a plain copy.
    for (const int32_t target : { 0, 1, 11, 14, 15, 16, -1 }) {
        Bytes out;
        int32_t stride = 0;
        EXPECT_FALSE(converter.convert(texel, target, out, stride)) << "target " << target;
    }
    int32_t stride = 0;
    // Target 10 works from source 1, so the refusal here comes from the source format 9 alone.
    EXPECT_FALSE(converter.context.uploadTextureData(*converter.texture, texel.data(), 9, 4, 1, 1, 10, stride))
        << "source 565";
}

TEST(TextureDataConversionTest, RowCopySwapsAndPads)
{
    struct Case {
        const char* name;
        int32_t bytesPerTexel, width, height, extraTexels, extraRows;
        bool swap;
        Bytes source;
        int32_t sourceStride, destinationStride;
        Bytes expected;
    };
    // Extra texels and rows enlarge the destination only: three texels plus one extra at 4 bytes
    // make the first stride 16. The swap exchanges bytes 0 and 2 of a texel and leaves 1 and 3.
    // The last source ends right after its second row, with no gap behind it, so reading a full
    // stride there would overrun.
    const Case cases[] = {
        { "swap with one extra texel", 4, 3, 1, 1, 0, true,
          { 0x11, 0x22, 0x33, 0x44, 1, 2, 3, 4, 5, 6, 7, 8 }, 12, 16,
          { 0x33, 0x22, 0x11, 0x44, 3, 2, 1, 4, 7, 6, 5, 8, 0, 0, 0, 0 } },
        { "no swap keeps bytes, extra row is zero", 2, 2, 1, 0, 1, false, { 1, 2, 3, 4 }, 4, 4,
          { 1, 2, 3, 4, 0, 0, 0, 0 } },
        { "source stride skips a gap", 2, 1, 2, 1, 0, false, { 9, 8, 0xEE, 0xEE, 7, 6 }, 4, 4,
          { 9, 8, 0, 0, 7, 6, 0, 0 } },
    };
    for (const Case& c : cases) {
        // Filling with 0xAA first proves that the padding zeros are really written and not just
        // left over from a cleared buffer.
        Bytes out(c.expected.size(), 0xAA);
        convertTextureRows(c.source.data(), c.bytesPerTexel, c.sourceStride, c.destinationStride, c.width, c.height,
                           c.extraTexels, c.extraRows, out.data(), c.swap);
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

} // namespace
} // namespace render
