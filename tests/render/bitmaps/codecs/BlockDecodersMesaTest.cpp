// The software block decoders against Mesa's: random blocks (fixed seeds)
// uploaded as compressed textures on the software rasteriser, drawn one
// texel a pixel and read back. ETC1, ETC2 and EAC agree exactly; S3TC
// within 1 per channel (interpolated colours and DXT5 alpha round their
// own way), but for one DXT5 alpha mode (below).

#include "platform/eagl/GlFunctions.h"
#include "render/bitmaps/codecs/TextureBlocks.h"
#include "tests/render/gpu/support/SurfacelessGl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace render {
namespace {

using eagl::gl;

constexpr int32_t kSide = 128;
constexpr int32_t kBlocks = (kSide / 4) * (kSide / 4);

std::vector<uint8_t> randomBytes(size_t count, uint32_t seed)
{
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    return bytes;
}

// What Mesa decodes from 'blocks' of 'internalFormat', as blue, green, red,
// alpha bytes (our pixel order); empty when the upload fails.
std::vector<uint8_t> mesaDecode(GLenum internalFormat, const std::vector<uint8_t>& blocks)
{
    while (gl().glGetError() != GL_NO_ERROR) {
    }
    GLuint texture = 0;
    gl().glGenTextures(1, &texture);
    gl().glBindTexture(GL_TEXTURE_2D, texture);
    gl().glCompressedTexImage2D(GL_TEXTURE_2D, 0, internalFormat, kSide, kSide, 0, GLsizei(blocks.size()), blocks.data());
    std::vector<uint8_t> rgba;
    if (gl().glGetError() == GL_NO_ERROR)
        rgba = testing::sampleTexture(texture, kSide, kSide, false);
    gl().glDeleteTextures(1, &texture);
    for (size_t i = 0; i < rgba.size(); i += 4)
        std::swap(rgba[i], rgba[i + 2]);
    return rgba;
}

// The largest channel difference, and where it is.
struct Difference {
    int largest = 0;
    size_t at = 0;
};

Difference compare(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& mesa)
{
    Difference d;
    for (size_t i = 0; i < ours.size() && i < mesa.size(); ++i) {
        int delta = std::abs(int(ours[i]) - int(mesa[i]));
        if (delta > d.largest) {
            d.largest = delta;
            d.at = i;
        }
    }
    return d;
}

bool hasExtension(const char* name)
{
    const char* list = reinterpret_cast<const char*>(gl().glGetString(GL_EXTENSIONS));
    return list && std::strstr(list, name);
}

class BlockDecodersOnMesa : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(stage.platformContext, nullptr);
        ASSERT_TRUE(stage.context->initialize());
        static bool logged = false;
        if (!logged)
            std::cout << testing::glDriverLine() << "\n";
        logged = true;
    }

    testing::GlStage stage { 16, 16 };
};

// An ETC2 colour block's mode: 0 individual, 1 differential, 2 T, 3 H, 4 planar.
int etc2Mode(const uint8_t* b)
{
    if (!(b[3] & 2))
        return 0;
    auto sum = [](uint8_t byte) {
        int d = byte & 7;
        return (byte >> 3) + (d >= 4 ? d - 8 : d);
    };
    auto outside = [](int v) { return v < 0 || v > 31; };
    if (outside(sum(b[0])))
        return 2;
    if (outside(sum(b[1])))
        return 3;
    if (outside(sum(b[2])))
        return 4;
    return 1;
}

TEST_F(BlockDecodersOnMesa, EtcAndEacAgreeExactly)
{
    struct Case {
        const char* name;
        GLenum format;
        int32_t blockBytes;
        bool etc1Only;
        bool alpha;
    };
    const Case cases[] = {
        { "ETC1", GL_COMPRESSED_RGB8_ETC2, 8, true, false },
        { "ETC2 RGB", GL_COMPRESSED_RGB8_ETC2, 8, false, false },
        { "ETC2 RGBA with EAC alpha", GL_COMPRESSED_RGBA8_ETC2_EAC, 16, false, true },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> blocks = randomBytes(size_t(kBlocks) * size_t(c.blockBytes), 0x2545f491u + uint32_t(c.blockBytes));
        int modes[5] = {};
        for (int32_t i = 0; i < kBlocks; ++i) {
            uint8_t* colour = &blocks[size_t(i) * size_t(c.blockBytes) + size_t(c.blockBytes) - 8];
            // ETC1 data never overflows a differential base colour; ETC2
            // reads ETC1 blocks the same way.
            if (c.etc1Only && etc2Mode(colour) >= 2)
                colour[3] &= uint8_t(~2u);
            ++modes[etc2Mode(colour)];
        }
        for (int mode = 0; mode < 5 && !c.etc1Only; ++mode)
            EXPECT_GT(modes[mode], 8) << c.name << ": too few blocks of mode " << mode;
        std::vector<uint8_t> mesa = mesaDecode(c.format, blocks);
        ASSERT_EQ(mesa.size(), size_t(kSide) * kSide * 4) << c.name;
        std::vector<uint8_t> ours(mesa.size(), 0);
        if (c.etc1Only)
            decodeEtc1Image(blocks.data(), ours.data(), kSide, kSide, false);
        else
            decodeEtc2Image(blocks.data(), ours.data(), kSide, kSide, c.alpha);
        Difference d = compare(ours, mesa);
        EXPECT_EQ(d.largest, 0) << c.name << " at pixel " << d.at / 4 << " channel " << d.at % 4;
        // The alpha channel carried real content.
        if (c.alpha) {
            int distinct[256] = {};
            for (size_t i = 3; i < ours.size(); i += 4)
                distinct[ours[i]] = 1;
            int count = 0;
            for (int v : distinct)
                count += v;
            EXPECT_GT(count, 100) << c.name;
        }
    }
}

TEST_F(BlockDecodersOnMesa, DxtAgreesWithinRounding)
{
    if (!hasExtension("GL_EXT_texture_compression_s3tc"))
        GTEST_SKIP() << "the driver offers no S3TC textures";
    // Three-colour DXT1 blocks (colour 0 <= colour 1) decode opaque black at
    // index 3 on our side; the RGB DXT1 format reads them the same way.
    std::vector<uint8_t> dxt1 = randomBytes(size_t(kBlocks) * 8, 0x9e3779b9u);
    std::vector<uint8_t> mesa = mesaDecode(GL_COMPRESSED_RGB_S3TC_DXT1_EXT, dxt1);
    ASSERT_EQ(mesa.size(), size_t(kSide) * kSide * 4);
    std::vector<uint8_t> ours(mesa.size(), 0);
    decodeDxt1Image(dxt1.data(), ours.data(), kSide, kSide);
    Difference d = compare(ours, mesa);
    EXPECT_LE(d.largest, 1) << "DXT1 at pixel " << d.at / 4 << " channel " << d.at % 4;

    // Our DXT5 colour blocks keep the three-colour mode of DXT1 when colour
    // 0 <= colour 1, where S3TC's DXT5 always interpolates four colours: the
    // random blocks are made four-colour blocks (colour 0 > colour 1).
    std::vector<uint8_t> dxt5 = randomBytes(size_t(kBlocks) * 16, 0x85ebca6bu);
    for (size_t i = 0; i < dxt5.size(); i += 16) {
        uint8_t* colour = &dxt5[i + 8];
        uint16_t c0 = uint16_t(colour[0] | colour[1] << 8), c1 = uint16_t(colour[2] | colour[3] << 8);
        if (c0 < c1)
            std::swap(c0, c1);
        if (c0 == c1 && c0 == 0)
            c0 = 1;
        else if (c0 == c1)
            --c1;
        colour[0] = uint8_t(c0);
        colour[1] = uint8_t(c0 >> 8);
        colour[2] = uint8_t(c1);
        colour[3] = uint8_t(c1 >> 8);
    }
    mesa = mesaDecode(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, dxt5);
    ASSERT_EQ(mesa.size(), size_t(kSide) * kSide * 4);
    decodeDxt5Image(dxt5.data(), ours.data(), kSide, kSide);
    // Colours within 1; alpha within 1 where a0 > a1 (six interpolated
    // values), within 2 where a0 <= a1: the rasteriser weighs the four
    // interpolated values of that mode in 8-bit fixed point (26 and 233 at
    // weight 4/5 give 190 there, 191.6 exactly).
    int largest[3] = {};   // colour, alpha of the eight-value mode, alpha of the six-value mode
    for (size_t i = 0; i < ours.size(); ++i) {
        size_t pixel = i / 4, x = pixel % kSide, y = pixel / kSide;
        const uint8_t* block = &dxt5[((y / 4) * (kSide / 4) + x / 4) * 16];
        int kind = i % 4 != 3 ? 0 : block[0] > block[1] ? 1 : 2;
        largest[kind] = std::max(largest[kind], std::abs(int(ours[i]) - int(mesa[i])));
    }
    EXPECT_LE(largest[0], 1) << "DXT5 colours";
    EXPECT_LE(largest[1], 1) << "DXT5 alpha, eight values";
    EXPECT_LE(largest[2], 2) << "DXT5 alpha, six values";
}

} // namespace
} // namespace render
