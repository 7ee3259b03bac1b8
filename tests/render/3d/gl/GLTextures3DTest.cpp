// The GL back end's 2D and rectangle textures on Mesa's software
// rasteriser, read back through the sampler: levels cropped and padded
// from their source, 'bgra' reaching GL in RGBA order, the packed formats
// with their rotation and unpack alignment, S3TC blocks encoded from
// 'bgra' and sampled as the landed decoder reads them, the truncated
// chains of a streaming texture, refused formats and release.

#include "render/3d/gl/GLTextures3D.h"

#include "render/3d/gl/GLRenderContext3D.h"
#include "render/3d/gl/GlInfo.h"
#include "render/bitmaps/codecs/TextureBlocks.h"
#include "tests/render/3d/gl/LiveContext3DTest.h"
#include "tests/render/3d/gl/TestStage3DHost.h"
#include "tests/render/3d/gl/TextureTexels.h"
#include "tests/render/3d/support/KeptResources3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace render {
namespace {

using Bytes = std::vector<uint8_t>;

// 'bgra' texels whose bytes name their place: blue x, green y, red 7, alpha 200.
Bytes placedBgra(int32_t width, int32_t height)
{
    Bytes pixels;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels.insert(pixels.end(), { uint8_t(x), uint8_t(y), 7, 200 });
    return pixels;
}

// What GL should sample from placedBgra, cropped or padded to a level.
Bytes placedRgba(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height)
{
    Bytes rgba;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            if (x < sourceWidth && y < sourceHeight)
                rgba.insert(rgba.end(), { 7, uint8_t(y), uint8_t(x), 200 });
            else
                rgba.insert(rgba.end(), { 0, 0, 0, 0 });
        }
    return rgba;
}

class GLTextures3D : public test::LiveContext3DTest {
protected:
    void SetUp() override
    {
        LiveContext3DTest::SetUp();
        if (HasFatalFailure())
            return;
        texels = std::make_unique<test::TextureTexels>();
    }
    void TearDown() override
    {
        texels.reset();
        kept.reset();
        LiveContext3DTest::TearDown();
    }

    GLTexture3D* texture(int32_t width, int32_t height, int32_t format, int32_t streamingLevels = 0)
    {
        return kept->keep(static_cast<GLTexture3D*>(context->createTexture(width, height, format, false, streamingLevels)));
    }
    GLRectangleTexture3D* rectangle(int32_t width, int32_t height, int32_t format)
    {
        return kept->keep(static_cast<GLRectangleTexture3D*>(context->createRectangleTexture(width, height, format, false)));
    }
    bool uploadBgra(TextureCore3D& t, int32_t level, const Bytes& pixels, int32_t width, int32_t height,
                    bool inverted = false)
    {
        t.setLevelBeingUploaded(level);
        return t.uploadLevel(pixels.data(), width * 4, 1, width, height, inverted);
    }

    std::optional<test::KeptResources3D> kept { std::in_place };
    std::unique_ptr<test::TextureTexels> texels;
};

TEST_F(GLTextures3D, LevelsAreCroppedOrPaddedFromTheirSource)
{
    struct Case {
        const char* name;
        int32_t sourceWidth, sourceHeight;
        bool inverted;
    };
    // Level 3 of 256 x 256 is 32 x 32.
    const Case cases[] = {
        { "64 x 64 gives its top-left 32 x 32", 64, 64, false },
        { "16 x 16 is padded with zero texels", 16, 16, false },
        { "40 x 8, wider and shorter", 40, 8, false },
        { "32 x 32 exactly", 32, 32, false },
        { "32 x 32 given bottom-up", 32, 32, true },
    };
    for (const Case& c : cases) {
        GLTexture3D* t = texture(256, 256, 1);
        Bytes source = placedBgra(c.sourceWidth, c.sourceHeight);
        if (c.inverted) {
            // Rows stored bottom-up: the upload turns them back.
            Bytes flipped(source.size());
            const size_t row = size_t(c.sourceWidth) * 4;
            for (int32_t y = 0; y < c.sourceHeight; ++y)
                std::copy_n(&source[size_t(y) * row], row, &flipped[size_t(c.sourceHeight - 1 - y) * row]);
            source = flipped;
        }
        ASSERT_TRUE(uploadBgra(*t, 3, source, c.sourceWidth, c.sourceHeight, c.inverted)) << c.name;
        EXPECT_EQ(texels->read(t->gl().current, 3, 32, 32), placedRgba(c.sourceWidth, c.sourceHeight, 32, 32)) << c.name;
    }
}

TEST_F(GLTextures3D, PackedFormatsKeepTheirChannels)
{
    // 'bgra' texels converted to 565 and 4444 (odd widths: rows of 6
    // bytes need the unpack alignment of 2).
    const Bytes source { 0xFF, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x80, 0x00, 0x00, 0xFF, 0x00 };
    struct Case {
        const char* name;
        int32_t format;
        Bytes expected;   // RGBA as sampled, per texel of row 0 (3 texels)
    };
    const Case cases[] = {
        { "565", 9, { 0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255 } },
        { "4444", 10, { 0, 0, 255, 255, 0, 255, 0, 0x88, 255, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        GLTexture3D* t = texture(4, 4, c.format);
        Bytes rows;
        for (int32_t y = 0; y < 3; ++y)
            rows.insert(rows.end(), source.begin(), source.end());
        t->setLevelBeingUploaded(0);
        ASSERT_TRUE(t->uploadLevel(rows.data(), 12, 1, 3, 3, false)) << c.name;
        const Bytes read = texels->read(t->gl().current, 0, 4, 4);
        EXPECT_EQ(Bytes(read.begin(), read.begin() + 12), c.expected) << c.name;
        EXPECT_EQ(Bytes(read.begin() + 32, read.begin() + 44), c.expected) << c.name << " row 2";
        EXPECT_EQ(Bytes(read.begin() + 12, read.begin() + 16), (Bytes { 0, 0, 0, c.format == 9 ? uint8_t(255) : uint8_t(0) }))
            << c.name << " padding";
    }

    // 4444 texels given in the texture's own layout are rotated too:
    // 0xARGB reaches GL as 0xRGBA.
    GLTexture3D* t = texture(2, 1, 10);
    const uint16_t words[2] = { 0xF00F, 0x80F0 };
    t->setLevelBeingUploaded(0);
    ASSERT_TRUE(t->uploadLevel(reinterpret_cast<const uint8_t*>(words), 4, 10, 2, 1, false));
    EXPECT_EQ(texels->read(t->gl().current, 0, 2, 1), (Bytes { 0, 0, 255, 255, 0, 255, 0, 0x88 }));
}

TEST_F(GLTextures3D, CompressedTexturesSampleTheEncodedBlocks)
{
    ASSERT_TRUE(context->compressedFormatMask() & 0x11) << "llvmpipe has S3TC";
    Bytes image(64 * 64 * 4);
    uint32_t state = 99;
    for (size_t i = 0; i < image.size(); ++i) {
        state = state * 1103515245u + 12345u;
        image[i] = uint8_t((i / 4 % 64) * 4 + ((state >> 16) & 15) + (i % 4 == 3 ? 0 : (i / 256) % 64));
    }
    for (const int32_t format : { 6, 8 }) {
        GLTexture3D* t = texture(64, 64, format);
        ASSERT_TRUE(uploadBgra(*t, 0, image, 64, 64)) << format;
        EXPECT_EQ(t->compressedKind(), format == 6 ? 0x01 : 0x10);
        int32_t stride = 0;
        const std::unique_ptr<uint8_t[]> blocks = context->uploadTextureData(*t, image.data(), 1, 256, 64, 64, format, stride);
        ASSERT_TRUE(blocks);
        Bytes decoded(image.size());
        if (format == 6)
            decodeDxt1Image(blocks.get(), decoded.data(), 64, 64);
        else
            decodeDxt5Image(blocks.get(), decoded.data(), 64, 64);
        const Bytes sampled = texels->read(t->gl().current, 0, 64, 64);
        // The sampler gives RGBA; the landed decoder BGRA. The driver's
        // interpolation may round differently: within 1.
        int32_t worst = 0;
        for (size_t i = 0; i < sampled.size(); i += 4)
            for (int32_t c = 0; c < 4; ++c) {
                const int32_t ours = decoded[i + size_t(c == 3 ? 3 : 2 - c)];
                worst = std::max(worst, std::abs(int32_t(sampled[i + size_t(c)]) - ours));
            }
        EXPECT_LE(worst, 1) << format;
    }
}

TEST_F(GLTextures3D, BgraReachesGlAsRgba)
{
    for (const int32_t format : { 1, 11 }) {
        GLTexture3D* t = texture(1, 1, format);
        ASSERT_TRUE(uploadBgra(*t, 0, { 1, 2, 3, 4 }, 1, 1)) << format;
        EXPECT_EQ(texels->read(t->gl().current, 0, 1, 1), (Bytes { 3, 2, 1, 4 })) << format;
    }
}

TEST_F(GLTextures3D, StreamingTexturesSampleTheirTruncatedChains)
{
    // 256 x 256 has 9 levels; with 2 streaming levels chains 1 and 2 exist.
    GLTexture3D* t = texture(256, 256, 1, 2);
    ASSERT_TRUE(t->allocate());
    const uint32_t chain1 = t->gl().chains[1], chain2 = t->gl().chains[2];
    ASSERT_NE(chain1, 0u);
    ASSERT_NE(chain2, 0u);
    EXPECT_EQ(t->gl().current, t->gl().main);
    for (int32_t level = 8; level >= 2; --level) {
        const int32_t side = 256 >> level;
        ASSERT_TRUE(uploadBgra(*t, level, placedBgra(side, side), side, side)) << level;
        if (level > 2) {
            EXPECT_EQ(t->gl().current, t->gl().main) << "level " << level << " leaves a level missing";
        }
    }
    EXPECT_EQ(t->usableBaseLevel(), 2);
    EXPECT_EQ(t->gl().current, chain2);
    // Chain 2's level 0 is the texture's level 2, its level 6 the 1 x 1.
    EXPECT_EQ(texels->read(chain2, 0, 64, 64), placedRgba(64, 64, 64, 64));
    EXPECT_EQ(texels->read(chain2, 6, 1, 1), placedRgba(1, 1, 1, 1));

    // A unit that held chain 2 is forgotten when chain 1 takes over.
    context->stateCache().setTextureUnit(3, chain2);
    ASSERT_TRUE(uploadBgra(*t, 1, placedBgra(128, 128), 128, 128));
    EXPECT_EQ(t->gl().current, chain1);
    EXPECT_EQ(context->stateCache().textureUnit(3), 0u);
    EXPECT_EQ(texels->read(chain1, 1, 64, 64), placedRgba(64, 64, 64, 64));

    context->stateCache().setTextureUnit(5, chain1);
    ASSERT_TRUE(uploadBgra(*t, 0, placedBgra(256, 256), 256, 256));
    EXPECT_EQ(t->gl().current, t->gl().main);
    EXPECT_EQ(t->gl().chains[1], 0u);
    EXPECT_EQ(t->gl().chains[2], 0u);
    EXPECT_EQ(context->stateCache().textureUnit(5), 0u);
    EXPECT_EQ(texels->read(t->gl().main, 2, 64, 64), placedRgba(64, 64, 64, 64));
}

TEST_F(GLTextures3D, RefusedAllocations)
{
    // rgbaFloat has no GL row.
    EXPECT_FALSE(texture(8, 8, 4)->allocate());
    // An encoding this driver refuses (PVRTC alpha): the names made before
    // the error go, so that a second allocation does not pass for one.
    GLTexture3D* alpha = texture(8, 8, 8);
    alpha->setCompressedKind(0x40);
    EXPECT_FALSE(alpha->allocate());
    EXPECT_FALSE(alpha->isValid());
    EXPECT_FALSE(alpha->allocate());

    // On a GPU with only PVRTC a "compressed" texture gets no encoding at
    // allocation (the upload of a container must choose it), so it fails.
    GlInfo info = readCurrentGlInfo(3);
    info.extensions = "GL_IMG_texture_compression_pvrtc";
    GLRenderContext3D pvrtcOnly(host, -1);
    ASSERT_TRUE(pvrtcOnly.initializeFrom(info));
    ASSERT_EQ(pvrtcOnly.compressedFormatMask() & 0x11u, 0u);
    test::KeptResources3D keptHere;
    auto* compressed = keptHere.keep(static_cast<GLTexture3D*>(pvrtcOnly.createTexture(8, 8, 6, false, 0)));
    EXPECT_FALSE(compressed->allocate());
    EXPECT_EQ(compressed->compressedKind(), 0);
    // Given DXT1 by hand, the same format resolves on the llvmpipe context.
    GLTexture3D* dxt = texture(8, 8, 6);
    EXPECT_TRUE(dxt->allocate());
    EXPECT_EQ(dxt->compressedKind(), 0x01);
}

TEST_F(GLTextures3D, ReleaseDeletesEveryName)
{
    GLTexture3D* t = texture(64, 64, 1, 3);
    ASSERT_TRUE(t->allocate());
    ASSERT_TRUE(t->isValid());
    t->release();
    EXPECT_FALSE(t->isValid());
    EXPECT_EQ(t->gl().main, 0u);
    EXPECT_EQ(t->gl().chains[3], 0u);
    EXPECT_EQ(t->width(), 0);
    EXPECT_EQ(t->format(), 0);
}

TEST_F(GLTextures3D, RectangleUploadsTakeTheTextureSize)
{
    struct Case {
        const char* name;
        int32_t sourceWidth, sourceHeight;
    };
    const Case cases[] = { { "smaller source is padded", 60, 20 }, { "larger source is cropped", 130, 70 },
                           { "same size", 100, 50 } };
    for (const Case& c : cases) {
        GLRectangleTexture3D* r = rectangle(100, 50, 1);
        EXPECT_TRUE(r->missing());
        ASSERT_TRUE(uploadBgra(*r, 0, placedBgra(c.sourceWidth, c.sourceHeight), c.sourceWidth, c.sourceHeight))
            << c.name;
        EXPECT_FALSE(r->missing());
        EXPECT_EQ(texels->read(r->gl().current, 0, 100, 50), placedRgba(c.sourceWidth, c.sourceHeight, 100, 50)) << c.name;
    }
    // A compressed source and an empty one are refused.
    GLRectangleTexture3D* r = rectangle(8, 8, 1);
    const Bytes blocks(64);
    EXPECT_FALSE(r->uploadLevel(blocks.data(), 16, 6, 8, 8, false));
    EXPECT_FALSE(r->uploadLevel(blocks.data(), 0, 1, 0, 8, false));
    EXPECT_FALSE(rectangle(8, 8, 4)->allocate()) << "rgbaFloat";
}

} // namespace
} // namespace render
