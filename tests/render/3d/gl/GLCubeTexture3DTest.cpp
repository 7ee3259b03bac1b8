// The GL back end's cube textures on Mesa's software rasteriser, read back
// through a cube sampler: each face holds its own image, a device whose
// cube limit is below the edge holds a reduced cube (uncompressed levels
// box-filtered per channel in their own layout, compressed levels moved up
// with the dropped ones sending nothing), the tail levels of a reduced
// cube count as present, and every face upload clamps the wraps.

#include "render/3d/gl/GLCubeTexture3D.h"

#include "render/3d/gl/GLRenderContext3D.h"
#include "render/3d/gl/GlInfo.h"
#include "tests/render/3d/gl/CubeTexels.h"
#include "tests/render/3d/gl/LiveGlTest.h"
#include "tests/render/3d/gl/TestStage3DHost.h"
#include "tests/render/3d/support/KeptResources3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace render {
namespace {

using Bytes = std::vector<uint8_t>;

class GLCubeTexture3DTest : public test::LiveGlTest {
protected:
    void SetUp() override
    {
        LiveGlTest::SetUp();
        if (HasFatalFailure())
            return;
        context = std::make_unique<GLRenderContext3D>(host, -1);
        ASSERT_TRUE(context->initialize());
        texels = std::make_unique<test::CubeTexels>();
    }
    void TearDown() override
    {
        texels.reset();
        kept.reset();
        context.reset();
    }
    // The live device described again with a cube limit of 'limit'.
    void limitCubesTo(int32_t limit)
    {
        GlInfo info = readCurrentGlInfo(host.glMajorVersion());
        info.maxCubeMapTextureSize = limit;
        ASSERT_TRUE(context->initializeFrom(info));
        ASSERT_EQ(context->capabilities().maxCubeTextureSize, limit);
    }
    GLCubeTexture3D* cube(int32_t edge, int32_t format, int32_t streamingLevels = 0)
    {
        return kept->keep(
            static_cast<GLCubeTexture3D*>(context->createCubeTexture(edge, format, false, streamingLevels)));
    }
    static bool upload(GLCubeTexture3D& t, int32_t face, int32_t level, const Bytes& pixels, int32_t format,
                       int32_t edge, int32_t texelBytes)
    {
        t.setFaceBeingUploaded(face);
        t.setLevelBeingUploaded(level);
        return t.uploadLevel(pixels.data(), edge * texelBytes, format, edge, edge, false);
    }

    test::TestStage3DHost host;
    std::unique_ptr<GLRenderContext3D> context;
    std::optional<test::KeptResources3D> kept { std::in_place };
    std::unique_ptr<test::CubeTexels> texels;
};

// One texel as channel values r, g, b, a with the channels' largest value.
struct Channels {
    int32_t v[4];
};

// The layouts under test: how a texel of the texture's own format reads as
// channels, and how many bytes it has.
struct Layout {
    const char* name;
    int32_t format;
    int32_t texelBytes;
    int32_t max[4];       // per channel r, g, b, a; 0 when GL reads it as 1
    int32_t tolerance;    // in 8-bit steps
};

Channels channelsOf(const Layout& layout, const uint8_t* texel)
{
    uint16_t w = 0;
    std::memcpy(&w, texel, 2);
    switch (layout.format) {
    case 1: return { { texel[2], texel[1], texel[0], texel[3] } };
    case 9: return { { w >> 11, (w >> 5) & 63, w & 31, 0 } };
    case 10: return { { (w >> 8) & 15, (w >> 4) & 15, w & 15, w >> 12 } };
    default: break;
    }
    // Half floats in [0, 1], read as 8-bit steps (0 ... 255).
    Channels c {};
    for (int32_t i = 0; i < 4; ++i) {
        uint16_t h = 0;
        std::memcpy(&h, texel + 2 * i, 2);
        const int32_t exponent = (h >> 10) & 31;
        const float value = exponent == 0 ? std::ldexp(float(h & 0x3FF), -24)
                                          : std::ldexp(float((h & 0x3FF) | 0x400), exponent - 25);
        c.v[i] = int32_t(std::lround(value * 255.0f));
    }
    return c;
}

// A face image of pseudo-random texels in the layout's own format.
Bytes randomImage(const Layout& layout, int32_t edge, uint32_t seed)
{
    Bytes image(size_t(edge) * size_t(edge) * size_t(layout.texelBytes));
    uint32_t state = seed;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    if (layout.format == 2) {
        // Halves of k / 255: exact enough to compare in 8-bit steps.
        for (size_t i = 0; i < image.size(); i += 2) {
            const float value = float(next() % 256) / 255.0f;
            int exponent = 0;
            const float m = std::frexp(value, &exponent);
            const uint16_t h = value == 0 ? 0 : uint16_t(((exponent + 14) << 10) | (uint32_t(m * 2048.0f) & 0x3FF));
            std::memcpy(&image[i], &h, 2);
        }
        return image;
    }
    for (uint8_t& b : image)
        b = uint8_t(next());
    return image;
}

// The test's own 2 x 2 box filter: per channel, truncated.
std::vector<Channels> boxFiltered(const Layout& layout, const Bytes& image, int32_t edge)
{
    std::vector<Channels> out;
    const int32_t half = edge / 2;
    auto at = [&](int32_t x, int32_t y) {
        return channelsOf(layout, &image[(size_t(y) * size_t(edge) + size_t(x)) * size_t(layout.texelBytes)]);
    };
    for (int32_t y = 0; y < half; ++y)
        for (int32_t x = 0; x < half; ++x) {
            const Channels p[4] = { at(2 * x, 2 * y), at(2 * x + 1, 2 * y), at(2 * x, 2 * y + 1),
                                    at(2 * x + 1, 2 * y + 1) };
            Channels c {};
            for (int32_t i = 0; i < 4; ++i)
                c.v[i] = (p[0].v[i] + p[1].v[i] + p[2].v[i] + p[3].v[i]) / 4;
            out.push_back(c);
        }
    return out;
}

// The largest difference between what GL sampled (RGBA bytes) and the
// expected channels, each sampled byte taken back to its channel's precision.
int32_t worstDifference(const Layout& layout, const Bytes& sampled, const std::vector<Channels>& expected)
{
    int32_t worst = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        for (int32_t c = 0; c < 4; ++c) {
            if (layout.max[c] == 0)
                continue;
            const int32_t read = int32_t(std::lround(sampled[i * 4 + size_t(c)] * layout.max[c] / 255.0));
            worst = std::max(worst, std::abs(read - expected[i].v[c]));
        }
    return worst;
}

GLint boundCubeParameter(uint32_t name, GLenum parameter)
{
    const eagl::GlFunctions& gl = eagl::gl();
    GLint value = 0;
    gl.glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    gl.glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, parameter, &value);
    gl.glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return value;
}

TEST_F(GLCubeTexture3DTest, EveryFaceHoldsItsOwnImage)
{
    GLCubeTexture3D* t = cube(8, 1);
    for (int32_t face = 0; face < 6; ++face) {
        const Bytes bgra = [&] {
            Bytes b;
            for (int32_t i = 0; i < 64; ++i)
                b.insert(b.end(), { uint8_t(40 * face), uint8_t(i), uint8_t(255 - 30 * face), 255 });
            return b;
        }();
        ASSERT_TRUE(upload(*t, face, 0, bgra, 1, 8, 4)) << face;
    }
    EXPECT_EQ(t->heldEdge(), 8);
    EXPECT_EQ(t->droppedLevels(), 0);
    for (int32_t face = 0; face < 6; ++face) {
        const Bytes sampled = texels->read(t->gl().current, face, 0, 8);
        for (int32_t i = 0; i < 64; ++i)
            ASSERT_EQ(Bytes(sampled.begin() + 4 * i, sampled.begin() + 4 * i + 4),
                      (Bytes { uint8_t(255 - 30 * face), uint8_t(i), uint8_t(40 * face), 255 }))
                << "face " << face << " texel " << i;
    }
}

TEST_F(GLCubeTexture3DTest, ReducedUncompressedCubesAreBoxFilteredPerChannel)
{
    limitCubesTo(512);
    const Layout layouts[] = {
        { "bgra", 1, 4, { 255, 255, 255, 255 }, 0 },
        { "bgrPacked565", 9, 2, { 31, 63, 31, 0 }, 0 },
        { "bgraPacked4444", 10, 2, { 15, 15, 15, 15 }, 0 },
        { "rgbaHalfFloat", 2, 8, { 255, 255, 255, 255 }, 1 },
    };
    for (const Layout& layout : layouts) {
        GLCubeTexture3D* t = cube(1024, layout.format);
        // Levels 0 (1024) and 1 (512) reach GL levels 0 and 1 at 512 and 256.
        for (int32_t level = 0; level < 2; ++level) {
            const int32_t edge = 1024 >> level;
            const Bytes image = randomImage(layout, edge, uint32_t(7 + level));
            ASSERT_TRUE(upload(*t, 3, level, image, layout.format, edge, layout.texelBytes)) << layout.name;
            const Bytes sampled = texels->read(t->gl().current, 3, level, edge / 2);
            EXPECT_LE(worstDifference(layout, sampled, boxFiltered(layout, image, edge)), layout.tolerance)
                << layout.name << " level " << level;
        }
        EXPECT_EQ(t->heldEdge(), 512) << layout.name;
        EXPECT_EQ(t->droppedLevels(), 1) << layout.name;
        EXPECT_EQ(t->requestedEdge(), 1024) << layout.name;
    }
}

TEST_F(GLCubeTexture3DTest, ReducedCubeLevelsHaveTheHeldSizes)
{
    limitCubesTo(512);
    GLCubeTexture3D* t = cube(1024, 1);
    const Layout bgra { "bgra", 1, 4, { 255, 255, 255, 255 }, 0 };
    ASSERT_TRUE(upload(*t, 0, 0, randomImage(bgra, 1024, 3), 1, 1024, 4));
    ASSERT_TRUE(upload(*t, 0, 1, randomImage(bgra, 512, 4), 1, 512, 4));
    // A face level attached to a framebuffer is read one texel wider than
    // its held size: the extra texel lies outside and stays as it was.
    const eagl::GlFunctions& gl = eagl::gl();
    for (const auto& [level, held] : { std::pair { 0, 512 }, std::pair { 1, 256 } }) {
        GLuint framebuffer = 0;
        gl.glGenFramebuffers(1, &framebuffer);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X, t->gl().main,
                                  level);
        ASSERT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE)) << level;
        Bytes row(size_t(held + 1) * 4, 0xA5);
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.glReadPixels(0, 0, held + 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
        EXPECT_EQ(Bytes(row.end() - 4, row.end()), (Bytes { 0xA5, 0xA5, 0xA5, 0xA5 })) << "level " << level;
        EXPECT_NE(Bytes(row.end() - 8, row.end() - 4), (Bytes { 0xA5, 0xA5, 0xA5, 0xA5 })) << "level " << level;
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.glDeleteFramebuffers(1, &framebuffer);
    }
}

// DXT1 blocks of one colour (565 'colour', both end points, every index 0).
Bytes solidDxt1(int32_t edge, uint16_t colour)
{
    Bytes blocks;
    for (int32_t i = 0; i < std::max(edge / 4, 1) * std::max(edge / 4, 1); ++i)
        blocks.insert(blocks.end(), { uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour), uint8_t(colour >> 8),
                                      0, 0, 0, 0 });
    return blocks;
}

TEST_F(GLCubeTexture3DTest, ReducedCompressedCubesDropTheirFirstLevels)
{
    limitCubesTo(512);
    ASSERT_TRUE(context->compressedFormatMask() & 0x01) << "llvmpipe has S3TC";
    GLCubeTexture3D* t = cube(1024, 6);
    auto send = [&](int32_t level, uint16_t colour) {
        const int32_t edge = 1024 >> level;
        const Bytes blocks = solidDxt1(edge, colour);
        t->setFaceBeingUploaded(4);
        t->setLevelBeingUploaded(level);
        return t->uploadLevel(blocks.data(), std::max(edge / 4, 1) * 8, 6, edge, edge, false);
    };
    // Level 0 (blue) has no place and sends nothing; level 1 (red) becomes
    // GL level 0, level 2 (green) GL level 1.
    ASSERT_TRUE(send(1, 0xF800));
    ASSERT_TRUE(send(0, 0x001F));
    ASSERT_TRUE(send(2, 0x07E0));
    EXPECT_EQ(t->compressedKind(), 0x01);
    EXPECT_EQ(t->droppedLevels(), 1);
    EXPECT_EQ(t->missingLevels(4) & 7u, 0u) << "the dropped level counts as uploaded";
    const Bytes level0 = texels->read(t->gl().current, 4, 0, 16);
    const Bytes level1 = texels->read(t->gl().current, 4, 1, 16);
    for (size_t i = 0; i < level0.size(); i += 4) {
        ASSERT_EQ(Bytes(level0.begin() + long(i), level0.begin() + long(i) + 4), (Bytes { 255, 0, 0, 255 })) << i;
        ASSERT_EQ(Bytes(level1.begin() + long(i), level1.begin() + long(i) + 4), (Bytes { 0, 255, 0, 255 })) << i;
    }
}

TEST_F(GLCubeTexture3DTest, EveryFaceUploadClampsTheWraps)
{
    GLCubeTexture3D* t = cube(4, 1);
    ASSERT_TRUE(t->allocate());
    EXPECT_EQ(boundCubeParameter(t->gl().main, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(boundCubeParameter(t->gl().main, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    const eagl::GlFunctions& gl = eagl::gl();
    gl.glBindTexture(GL_TEXTURE_CUBE_MAP, t->gl().main);
    gl.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
    gl.glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    ASSERT_TRUE(upload(*t, 5, 1, Bytes(16, 9), 1, 2, 4));
    EXPECT_EQ(boundCubeParameter(t->gl().main, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(boundCubeParameter(t->gl().main, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
}

TEST_F(GLCubeTexture3DTest, TailLevelsOfAReducedCubeCountAsPresent)
{
    // A 4 cube held at 2: requested level 2 (1 x 1) has no place of its own.
    limitCubesTo(2);
    GLCubeTexture3D* t = cube(4, 1);
    for (int32_t face = 0; face < 6; ++face)
        for (int32_t level = 0; level < 3; ++level) {
            const int32_t edge = 4 >> level;
            ASSERT_TRUE(upload(*t, face, level, Bytes(size_t(edge * edge * 4), uint8_t(10 * level)), 1, edge, 4));
        }
    EXPECT_EQ(t->droppedLevels(), 1);
    EXPECT_EQ(t->missingUnion(), 0u);
    EXPECT_TRUE(t->isComplete(false));
    // GL's 1 x 1 level holds level 1 halved, not the tail level's pixels.
    const Bytes last = texels->read(t->gl().current, 2, 1, 1);
    EXPECT_EQ(last, (Bytes { 10, 10, 10, 10 }));
}

TEST_F(GLCubeTexture3DTest, ReleaseDeletesTheNames)
{
    GLCubeTexture3D* t = cube(16, 1);
    ASSERT_TRUE(t->allocate());
    ASSERT_NE(t->gl().main, 0u);
    t->release();
    EXPECT_FALSE(t->isValid());
    EXPECT_EQ(t->gl().main, 0u);
    EXPECT_EQ(t->heldEdge(), 0);
    EXPECT_FALSE(t->uploadLevel(Bytes(16 * 16 * 4).data(), 64, 1, 16, 16, false)) << "a released cube has no format";
}

} // namespace
} // namespace render
