// The macroblock JPEG XR decoder: JxrEncApp's files inside bitmap tags
// against JxrDecApp's pixels, its header pass, damaged planes, and the
// sample conversions.
#include "player/loading/bitmaps/BitmapBuilder.h"
#include "player/loading/images/jxr/JpegXrImageDecoder.h"
#include "player/loading/images/jxr/JxrSamples.h"
#include "render/bitmaps/codecs/JxrCodec.h"
#include "render/bitmaps/codecs/JxrContainer.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "tests/player/loading/images/ImageTestSupport.h"
#include "tests/player/loading/images/jxr/JxrTestImages.h"
#include "tests/render/bitmaps/codecs/QtfFixtures.h"
#include "tests/render/bitmaps/core/BitmapPixels.h"
#include "tools/qvx/QvxWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace coreplayer::test {

using render::JxrContainer;
using render::JxrImage;
using render::decodeJxrImage;

namespace {

using namespace imagetest;

// JxrDecApp's pixels as 0xAARRGGBB, premultiplied (c * a / 255, truncated).
std::vector<uint32_t> jxrDecApp(const Bytes& file, uint32_t w, uint32_t h)
{
    std::string in = imagetest::tempPath("xr-dec.jxr"), out = imagetest::tempPath("xr-dec.bmp");
    imagetest::writeFile(in, file);
    imagetest::ToolResult r = imagetest::runTool("JxrDecApp -i '" + in + "' -o '" + out + "' >/dev/null 2>&1");
    EXPECT_TRUE(r.ran);
    Bytes d = imagetest::readFile(out);
    std::remove(in.c_str());
    std::remove(out.c_str());
    std::vector<uint32_t> pixels;
    if (d.size() < 54)
        return pixels;
    uint32_t offset = d[10] | d[11] << 8 | d[12] << 16 | uint32_t(d[13]) << 24;
    int bits = d[28];
    uint32_t rowBytes = (w * uint32_t(bits) / 8 + 3) & ~3u;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* p = &d[offset + (h - 1 - y) * rowBytes + x * uint32_t(bits) / 8];
            if (bits == 8) {   // grey, through a grey palette
                pixels.push_back(0xff000000u | p[0] * 0x010101u);
                continue;
            }
            uint32_t a = bits == 32 ? p[3] : 255;
            auto pm = [&](uint32_t c) { return c * a / 255; };
            pixels.push_back(a << 24 | pm(p[2]) << 16 | pm(p[1]) << 8 | pm(p[0]));
        }
    return pixels;
}

// A DefineBitsJPEG2 tag of an image file and its bitmap, built by the
// bitmap builder (the bitmap reads the tag's bytes).
struct TagBitmap {
    TagBitmap(const Bytes& file, CorePlayer& player)
    {
        qvx::TagList tags;
        tags.defineBitsJpeg2(1, file);
        tag = tags.bytes();
        bitmap = std::make_unique<render::SBitmapCore>(nullptr, nullptr, tag.data(), int32_t(tag.size()));
        buildBits(*bitmap, player, nullptr, false);
    }
    Bytes tag;
    std::unique_ptr<render::SBitmapCore> bitmap;
};

class JpegXrImageDecoderTest : public ::testing::Test {
protected:
    CorePlayer& player() { return m_players.player(kCurrentContent); }
    ImagePlayers m_players;
};

TEST_F(JpegXrImageDecoderTest, JxrEncAppFilesInTag21EqualJxrDecApp)
{
    const uint32_t w = 37, h = 21;
    struct Case {
        const char* name;
        Bytes file;
        bool alpha;
        bool provisional;
    } cases[] = {
        { "opaque", jxrEncApp(pnm(w, h, false, colourful), "ppm", "-c 9"), false, false },
        { "interleaved alpha", jxrEncApp(bmp(w, h, 32, translucent), "bmp", "-c 22 -a 3"), true, false },
        { "separate alpha", jxrEncApp(bmp(w, h, 32, translucent), "bmp", "-c 22 -a 2"), true, true },
        { "grey", jxrEncApp(pnm(w, h, true, greyish), "pgm", "-c 2"), false, false },
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.file.empty());
        EXPECT_EQ(sniffImageKind(c.file.data(), int32_t(c.file.size())), ImageKind::JpegXr);
        JpegXrImageDecoder header(c.file.data(), uint32_t(c.file.size()), nullptr, &player());
        bool provisional = false;
        ASSERT_EQ(header.readHeader(&provisional), 1);
        EXPECT_EQ(provisional, c.provisional);
        EXPECT_EQ(header.width(), int32_t(w));

        qvx::TagList tags;
        tags.defineBitsJpeg2(1, c.file);
        Bytes tag = tags.bytes();
        render::SBitmapCore bitmap(nullptr, nullptr, tag.data(), int32_t(tag.size()));
        buildBits(bitmap, player(), nullptr, false);
        ASSERT_TRUE(bitmap.hasBits());
        EXPECT_EQ(bitmap.width(), int32_t(w));
        EXPECT_EQ(bitmap.height(), int32_t(h));
        EXPECT_EQ(bitmap.rowBytes(), 48 * 4);   // padded to whole macroblocks
        EXPECT_EQ(bitmap.hasAlpha(), c.alpha);
        EXPECT_LE(maxChannelDifference(pixelsOf(bitmap), jxrDecApp(c.file, w, h)), 1);
    }
}

// The 16-bit formats: JxrEncApp keeps the top 5 (6) bits of each channel of
// its 8-bit input; the decoder widens them back by repeating their top bits.
TEST_F(JpegXrImageDecoderTest, Packed555And565Files)
{
    const uint32_t w = 37, h = 21;
    for (int greenBits : { 5, 6 }) {
        SCOPED_TRACE(greenBits);
        Bytes file = jxrEncApp(pnm(w, h, false, colourful), "ppm", greenBits == 6 ? "-c 30" : "-c 29");
        ASSERT_FALSE(file.empty());
        TagBitmap built(file, player());
        render::SBitmapCore& bitmap = *built.bitmap;
        ASSERT_TRUE(bitmap.hasBits());
        EXPECT_FALSE(bitmap.hasAlpha());
        auto widened = [](uint32_t v, int bits) {
            uint32_t top = v >> (8 - bits);
            return (top << (8 - bits) | top >> (2 * bits - 8)) & 255;
        };
        std::vector<uint32_t> expected;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                uint32_t p = colourful(x, y);
                expected.push_back(0xff000000u | widened(p >> 16 & 255, 5) << 16 | widened(p >> 8 & 255, greenBits) << 8
                                   | widened(p & 255, 5));
            }
        EXPECT_EQ(pixelsOf(bitmap), expected);
    }
}

// A QTF texture of JPEG XR images (format 0, RGB) in a bitmap tag: the
// bitmap builder's atlas holds its two levels, level 1 below level 0.
TEST_F(JpegXrImageDecoderTest, QtfTextureOfJpegXrImagesInATag)
{
    QtfWriter qtf(0, 5, 4, 2, 2);
    qtf.subBlock(jxrEncApp(bmp(32, 16, 24, colourful), "bmp", "-c 0"));
    qtf.subBlock(jxrEncApp(bmp(16, 8, 24, greyish), "bmp", "-c 0"));
    Bytes file = qtf.finish();
    EXPECT_EQ(sniffImageKind(file.data(), int32_t(file.size())), ImageKind::Qtf);
    TagBitmap built(file, player());
    render::SBitmapCore& bitmap = *built.bitmap;
    ASSERT_TRUE(bitmap.hasBits());
    ASSERT_EQ(bitmap.width(), 32);
    ASSERT_EQ(bitmap.height(), 24);
    std::vector<uint32_t> pixels = pixelsOf(bitmap);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            ASSERT_EQ(pixels[y * 32 + x], colourful(x, y)) << x << " " << y;
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            ASSERT_EQ(pixels[(16 + y) * 32 + x], greyish(x, y)) << x << " " << y;
    EXPECT_EQ(pixels[20 * 32 + 20], 0xffffffffu);   // beside level 1: opaque white
}

TEST_F(JpegXrImageDecoderTest, DamagedPlanesAndRangesOutsideTheData)
{
    const uint32_t w = 40, h = 40;
    Bytes planar = jxrEncApp(bmp(w, h, 32, translucent), "bmp", "-c 22 -a 2");
    JxrContainer container;
    ASSERT_EQ(container.open(planar.data(), planar.size()), 0);
    uint32_t alphaOffset = container.alphaOffset(0);
    ASSERT_GT(alphaOffset, 0u);
    auto decode = [&](Bytes file, int& result) {
        render::SBitmapCore bitmap;
        JpegXrImageDecoder decoder(file.data(), uint32_t(file.size()), &bitmap, &player());
        EXPECT_EQ(decoder.readHeader(nullptr), 1);
        result = decoder.decode();
        EXPECT_EQ(bitmap.lockCount(), 0);   // the decoder's lock is ended on every way out
        return bitmap.hasBits();
    };
    int result = -1;
    // The colour plane cut in its middle, the alpha plane left out: the
    // ranges no longer fit the data.
    Bytes cut(planar.begin(), planar.begin() + long(alphaOffset + 20));
    decode(cut, result);
    EXPECT_EQ(result, 0);
    // A damaged alpha plane: zeros in place of its codestream.
    Bytes badAlpha = planar;
    for (size_t i = alphaOffset + 4; i < badAlpha.size(); ++i)
        badAlpha[i] = uint8_t(i * 13);
    decode(badAlpha, result);
    EXPECT_EQ(result, 0);
    // A damaged colour plane still counts as decoded.
    Bytes opaque = jxrEncApp(pnm(w, h, false, colourful), "ppm", "-c 9");
    JxrContainer plain;
    ASSERT_EQ(plain.open(opaque.data(), opaque.size()), 0);
    Bytes badColour = opaque;
    for (size_t i = plain.imageOffset(0) + plain.imageByteCount(0) / 2; i < badColour.size(); ++i)
        badColour[i] = uint8_t(i * 7);
    decode(badColour, result);
    EXPECT_EQ(result, 1);
    // A container wider than its codestream: the codec would write the
    // codestream's columns, so nothing is decoded.
    Bytes wider = opaque;
    const uint8_t widthEntry[8] = { 0x80, 0xbc, 4, 0, 1, 0, 0, 0 };
    auto at = std::search(wider.begin(), wider.end(), widthEntry, widthEntry + 8);
    ASSERT_NE(at, wider.end());
    at[8] = uint8_t(w + 24);
    EXPECT_FALSE(decode(wider, result));
    EXPECT_EQ(result, 0);
    // Without a header pass, decode answers 0.
    render::SBitmapCore bitmap;
    JpegXrImageDecoder unread(opaque.data(), uint32_t(opaque.size()), &bitmap, &player());
    EXPECT_EQ(unread.decode(), 0);
}

// Files the fuzzers found: runs of highpass coefficients past a block's
// last position and a signature searched for as if terminated (libjxr read
// out of bounds on both), and a codestream larger than its container (the
// codec glue let libjxr allocate for the codestream's size); and two
// interleaved alpha planes, one whose header names colour format 7 (made by
// hand: libjxr read on past the refused header) and one whose arithmetic
// mode differs from the colour plane's, on which libjxr's assertions
// aborted.
// Each now fails in the codec with an error. The image decoder refuses the last two and,
// as for any damaged image plane, keeps what was written before the damage
// of the first.
TEST_F(JpegXrImageDecoderTest, FilesThatCrashedTheCodecFailWithAnError)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(QX_JXR_DAMAGED_DIR))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 20u);
    for (const std::string& name : names) {
        Bytes file = imagetest::readFile(std::string(QX_JXR_DAMAGED_DIR) + "/" + name);
        bool refused = !name.starts_with("highpass-run");
        JxrImage image;
        EXPECT_LT(decodeJxrImage(file.data(), file.size(), image), 0) << name;   // a container or codec error
        render::SBitmapCore bitmap;
        JpegXrImageDecoder decoder(file.data(), uint32_t(file.size()), &bitmap, &player());
        ASSERT_EQ(decoder.readHeader(nullptr), 1) << name;
        EXPECT_EQ(decoder.decode(), refused ? 0 : 1) << name;
        EXPECT_EQ(bitmap.lockCount(), 0) << name;
    }
}

TEST(JxrSamples, ConversionsByBitDepthAndForm)
{
    struct Case {
        const char* name;
        uint8_t format;
        int32_t bitDepth;
        std::vector<uint32_t> in;
        int32_t channels, alpha;
        std::vector<uint32_t> out;
    };
    auto half = [](float f) {
        // 1.0 and 0.5 as half floats.
        return f == 1.0f ? 0x3c00u : 0x3800u;
    };
    const Case cases[] = {
        { "1 bit, 0 is white", 0x05, kJxrBits1WhiteZero, { 0, 1 }, 1, 0, { 255, 0 } },
        { "1 bit, 1 is white", 0x05, kJxrBits1WhiteOne, { 0, 1 }, 1, 0, { 0, 255 } },
        { "16 bits", 0x15, kJxrBits16, { 0xffff, 0x1234, 0x00ff }, 3, 0, { 255, 0x12, 0 } },
        { "half floats through sRGB", 0x3b, kJxrBits16Half, { half(1.0f), half(0.5f), 0 }, 3, 0, { 255, 187, 0 } },
        { "half floats, linear format", 0x1a, kJxrBits16Half, { half(1.0f), half(0.5f), 0, half(0.5f) }, 3, 1,
          { 255, 127, 0, 127 } },
        // A damaged or hostile code stream's NaN and infinities (half 0x7e00,
        // 0x7c00, 0xfc00): NaN is 0, the infinities end at the curve's ends.
        { "half floats: NaN and infinities through sRGB", 0x3b, kJxrBits16Half, { 0x7e00, 0x7c00, 0xfc00 }, 3, 0,
          { 0, 255, 0 } },
        { "half floats: NaN and infinities, linear format", 0x1a, kJxrBits16Half, { 0x7c00, 0xfc00, 0x7e00, 0x7e00 }, 3,
          1, { 255, 0, 0, 0 } },
        { "10 bits, red and blue exchanged", 0x14, kJxrBits10, { 1023, 512, 4 }, 3, 0, { 1, 128, 255 } },
        { "5-6-5", 0x0a, kJxrBits565, { 31, 63, 1 }, 3, 0, { 8, 255, 255 } },
        { "CMYK", 0x1c, kJxrBits8, { 10, 20, 300, 40 }, 4, 0, { 205, 195, 0, 40 } },
    };
    for (const Case& c : cases) {
        uint32_t samples[1280] = {};
        std::copy(c.in.begin(), c.in.end(), samples);
        convertJxrSamples(c.format, c.bitDepth, samples, int32_t(c.in.size()), c.channels, c.alpha, false);
        EXPECT_EQ(std::vector<uint32_t>(samples, samples + c.out.size()), c.out) << c.name;
    }
    // YCC 4:4:4 integers: Y 100, U = V = 128 is grey 100.
    uint32_t ycc[1280] = {};
    for (int p = 0; p < 256; ++p) {
        ycc[p] = 100;
        ycc[256 + p] = 128;
        ycc[512 + p] = 128;
    }
    JxrSampleLayout layout = convertJxrSamples(0x48, kJxrBits8, ycc, 768, 3, 0, false);
    EXPECT_EQ(layout.channels, 3);
    EXPECT_EQ(std::vector<uint32_t>(ycc, ycc + 3), (std::vector<uint32_t> { 100, 100, 100 }));
    EXPECT_EQ(srgbEncode8(0), 0);
    EXPECT_EQ(srgbEncode8(255), 255);
    EXPECT_EQ(srgbEncode8(128), 188);
}

} // namespace
} // namespace coreplayer::test
