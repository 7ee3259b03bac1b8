// JPEG XR files of JxrEncApp decoded here, and files written here decoded
// by JxrDecApp (libjxr-tools).

#include "render/bitmaps/codecs/JxrCodec.h"
#include "render/bitmaps/codecs/JxrContainer.h"
#include "tests/player/loading/images/jxr/JxrTestImages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

using namespace render;
using namespace imagetest;

namespace {

// Adding 127 before the division rounds to nearest: at alpha 128 a channel of 200 gives (25600 +
// 127) / 255 = 100. Alpha 255 leaves a channel unchanged and alpha 0 clears it, so opaque patterns
// pass through as they are.
uint32_t premultiplied(uint32_t p)
{
    uint32_t a = p >> 24;
    auto m = [&](int shift) { return ((p >> shift & 0xFF) * a + 127) / 255; };
    return a << 24 | m(16) << 16 | m(8) << 8 | m(0);
}

} // namespace

// JxrEncApp's files of each pixel format this decoder reads: the container
// opens and the pixels come back exactly (the encoder is lossless by default).
TEST(JxrCodec, DecodesJxrEncAppFiles)
{
    // Neither side is a multiple of JPEG XR's 16-pixel macroblock (37 = 2 * 16 + 5, 21 = 16 + 5),
    // so the partly filled blocks at the right and bottom edges are tested too.
    const uint32_t w = 37, h = 21;
    struct Case {
        const char* name;
        Bytes input;
        const char* extension;
        int sourceFormat; // JxrEncApp's -c
        int pixelFormat;  // the container's index
        bool alpha;
        PixelOf pixel;
    } cases[] = {
        { "24bppRGB from PPM", pnm(w, h, false, colourful), "ppm", 9, 0, false, colourful },
        { "24bppBGR from BMP", bmp(w, h, 24, colourful), "bmp", 0, 1, false, colourful },
        { "8bppGray from PGM", pnm(w, h, true, greyish), "pgm", 2, 48, false, greyish },
        { "32bppBGRA, planar alpha", bmp(w, h, 32, translucent), "bmp", 22, 11, true, translucent },
    };
    for (const Case& c : cases) {
        Bytes file = jxrEncApp(c.input, c.extension, "-c " + std::to_string(c.sourceFormat));
        ASSERT_FALSE(file.empty()) << c.name;

        JxrContainer container;
        ASSERT_EQ(container.open(file.data(), file.size()), 0) << c.name;
        EXPECT_EQ(container.ifdCount(), 1);
        EXPECT_EQ(container.pixelFormat(0), c.pixelFormat) << c.name;
        EXPECT_EQ(container.imageWidth(0), w);
        EXPECT_EQ(container.imageHeight(0), h);
        // Adding in 64 bits keeps a huge offset plus count from wrapping round to a small sum that
        // would pass.
        EXPECT_LE(uint64_t(container.imageOffset(0)) + container.imageByteCount(0), file.size());
        // A missing alpha entry answers 0 without setting an error, so the offset doubles as the
        // test for planar alpha.
        EXPECT_EQ(container.alphaOffset(0) != 0, c.alpha) << c.name;
        EXPECT_EQ(container.error(), 0);

        JxrImage image;
        ASSERT_EQ(decodeJxrImage(file.data(), file.size(), image), 0) << c.name;
        ASSERT_EQ(image.width, w);
        ASSERT_EQ(image.height, h);
        EXPECT_EQ(image.hasAlpha, c.alpha);
        // Mismatches are counted and reported once per file, not once for each of the 777 pixels.
        int wrong = 0;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                wrong += image.argb[y * w + x] != premultiplied(c.pixel(x, y));
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

// The writer's files decode with JxrDecApp to the pixels written; with
// alpha, colour and alpha both come back.
TEST(JxrCodec, WrittenFilesDecodeWithJxrDecApp)
{
    const uint32_t w = 45, h = 35;
    for (bool alpha : { false, true }) {
        std::vector<uint32_t> pixels(w * h);
        // The alpha file holds premultiplied pixels, so the input is premultiplied first and both
        // decoders can be compared with it directly.
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                pixels[y * w + x] = premultiplied(alpha ? translucent(x, y) : colourful(x, y));
        Bytes file;
        ASSERT_EQ(encodeJxrImage(pixels.data(), w, h, alpha, file), 0);
        JxrContainer container;
        ASSERT_EQ(container.open(file.data(), file.size()), 0);
        // 8 header bytes, 2 for the entry count, 5 entries of 12, 4 for the next offset and the
        // 16-byte identifier make 90. Alpha's offset and count add two entries: 90 + 24 = 114.
        EXPECT_EQ(container.imageOffset(0), alpha ? 114u : 90u);
        EXPECT_EQ(container.pixelFormat(0), alpha ? 17 : 1);

        std::string in = tempPath("written.jxr");
        writeFile(in, file);
        // The file's own format (24bppBGR or 32bppPBGRA) to a BMP.
        std::string out = tempPath("decoded.bmp");
        ToolResult r = runTool("JxrDecApp -i '" + in + "' -o '" + out + "' >/dev/null 2>&1");
        ASSERT_TRUE(r.ran) << alpha;
        Bytes decoded = readFile(out);
        // Both files are removed before the checks on the bitmap, so a failing ASSERT there leaves
        // neither behind.
        std::remove(in.c_str());
        std::remove(out.c_str());
        // A BMP's two headers take 14 + 40 bytes; the fixed positions read next lie inside them.
        ASSERT_GT(decoded.size(), 54u);
        uint32_t offset = decoded[10] | decoded[11] << 8 | decoded[12] << 16 | uint32_t(decoded[13]) << 24;
        int bits = decoded[28];
        ASSERT_EQ(bits, alpha ? 32 : 24);
        // BMP rows are padded to four bytes: 45 pixels take 135 bytes at 24 bits, stored as 136,
        // while 180 at 32 bits need no padding.
        uint32_t rowBytes = (w * uint32_t(bits) / 8 + 3) & ~3u;
        ASSERT_GE(decoded.size(), offset + rowBytes * h);
        int wrong = 0;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                // The rows are stored bottom-up, so image row 0 is the last one, at row index 34.
                const uint8_t* p = &decoded[offset + (h - 1 - y) * rowBytes + x * uint32_t(bits) / 8];
                uint32_t got = uint32_t(bits == 32 ? p[3] : 0xFF) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
                wrong += got != pixels[y * w + x];
            }
        EXPECT_EQ(wrong, 0) << alpha;

        // Our own decoder comes second: a round trip through it alone would also pass if writer
        // and reader shared a mistake.
        JxrImage back;
        ASSERT_EQ(decodeJxrImage(file.data(), file.size(), back), 0);
        EXPECT_EQ(back.argb, pixels);
    }
}

TEST(JxrCodec, RefusesWhatItCannotRead)
{
    // The magic is right but the first IFD offset, 9, is odd; the container's error comes back
    // through the decoder.
    Bytes odd { 'I', 'I', 0xBC, 0x01, 9, 0, 0, 0, 0, 0 };
    JxrImage image;
    EXPECT_EQ(decodeJxrImage(odd.data(), odd.size(), image), JxrContainer::kFormatError);
    // A good container whose image data is not a codestream.
    std::vector<uint32_t> pixels(16 * 16, 0xFF336699u);
    Bytes file;
    ASSERT_EQ(encodeJxrImage(pixels.data(), 16, 16, false, file), 0);
    // Overwriting starts at 90, where the image data of a file without alpha begins, so the
    // container still opens and the codec has to fail. Byte 90 becomes 630 & 255 = 118, not the
    // 'W' that starts a codestream.
    for (size_t i = 90; i < file.size(); ++i)
        file[i] = uint8_t(i * 7);
    EXPECT_EQ(decodeJxrImage(file.data(), file.size(), image), kJxrCodecFailed);
    // With width 0 there is no pixel to read and data() may be null, so the refusal must come
    // before any access.
    std::vector<uint32_t> none;
    EXPECT_EQ(encodeJxrImage(none.data(), 0, 5, false, file), kJxrCodecFailed);
}
