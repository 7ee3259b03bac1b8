// The GIF reader against giflib's first frame (the Go source tree's GIFs,
// ImageMagick-made and giflib-made files), and on hand-packed LZW codes for
// the limits: a full table, the minimum code sizes, the canvas checks.

#include "tests/player/loading/images/ImageTestSupport.h"
#include "tests/player/loading/images/gif/GifOracle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

ImagePlayers g_players;

class GifReaderTest : public ::testing::Test {
protected:
    static void TearDownTestSuite() { g_players.reset(); }
    CorePlayer& player(int version = kCurrentContent) { return g_players.player(version); }
};

void expectSameCanvas(const GifCanvas& got, const GifCanvas& want, const std::string& what)
{
    ASSERT_TRUE(got.ok && want.ok) << what;
    EXPECT_EQ(got.width, want.width) << what;
    EXPECT_EQ(got.height, want.height) << what;
    EXPECT_EQ(got.transparent, want.transparent) << what;
    EXPECT_EQ(got.palette, want.palette) << what;
    ASSERT_EQ(got.indices.size(), want.indices.size()) << what;
    for (size_t i = 0; i < got.indices.size(); ++i)
        ASSERT_EQ(got.indices[i], want.indices[i]) << what << " at " << i % got.width << "," << i / got.width;
}

TEST_F(GifReaderTest, FilesAreIndexExactAgainstGiflibsFirstFrame)
{
    std::vector<std::string> files;
    for (const char* name : { "video-001.gif", "video-001.interlaced.gif", "video-001.5bpp.gif",
                              "video-005.gray.gif", "triangle-001.gif" })
        files.push_back(goImageTestdata() + "/testdata/" + name);
    for (const char* name : { "transparent.gif", "interlaced.gif", "plain.gif", "animated.gif",
                              "animated-optimised.gif" })
        files.push_back(std::string(QX_GIF_FIXTURES) + "/" + name);
    for (const std::string& path : files) {
        Bytes file = readTestImage(path);
        DecodedGif d = decodeGif(file, player());
        ASSERT_TRUE(d.header) << path;
        EXPECT_TRUE(d.decoded) << path;
        GifCanvas oracle = giflibFirstFrame(file);
        expectSameCanvas(d.canvas, oracle, path);
        EXPECT_EQ(d.hasAlpha, oracle.transparent >= 0) << path;
    }
}

TEST_F(GifReaderTest, InterlacedFilesEqualTheirTwins)
{
    struct Pair {
        std::string plain, interlaced;
    };
    const Pair pairs[] = {
        { goImageTestdata() + "/testdata/video-001.gif", goImageTestdata() + "/testdata/video-001.interlaced.gif" },
        { std::string(QX_GIF_FIXTURES) + "/plain.gif", std::string(QX_GIF_FIXTURES) + "/interlaced.gif" },
    };
    for (const Pair& p : pairs) {
        DecodedGif a = decodeGif(readTestImage(p.plain), player());
        DecodedGif b = decodeGif(readTestImage(p.interlaced), player());
        ASSERT_TRUE(a.decoded && b.decoded) << p.interlaced;
        EXPECT_EQ(a.canvas.indices, b.canvas.indices) << p.interlaced;
    }
    // Interlaced frames of every height up to two full passes, giflib-made.
    for (int height = 1; height <= 17; ++height) {
        GifPicture picture { 3, height, 0, 4, 0, 0, 3, height, true, -1, {} };
        for (int i = 0; i < 3 * height; ++i)
            picture.indices.push_back(uint8_t(i * 7 % 4));
        DecodedGif d = decodeGif(encodeWithGiflib(picture), player());
        ASSERT_TRUE(d.decoded) << height;
        EXPECT_EQ(d.canvas.indices, picture.indices) << height;
    }
}

TEST_F(GifReaderTest, TransparentIndexGetsPaletteEntryZeroAndTheAlphaFlag)
{
    GifPicture picture { 4, 2, 1, 4, 0, 0, 4, 2, false, 2, { 0, 1, 2, 3, 3, 2, 1, 0 } };
    Bytes file = encodeWithGiflib(picture);
    DecodedGif d = decodeGif(file, player());
    ASSERT_TRUE(d.decoded);
    EXPECT_TRUE(d.hasAlpha);
    ASSERT_EQ(d.canvas.palette.size(), 4u);
    EXPECT_EQ(d.canvas.palette[2], 0u);
    EXPECT_EQ(d.canvas.palette[1] >> 24, 0xFFu);
    EXPECT_EQ(d.canvas.indices, picture.indices);

    picture.transparent = -1;
    DecodedGif opaque = decodeGif(encodeWithGiflib(picture), player());
    ASSERT_TRUE(opaque.decoded);
    EXPECT_FALSE(opaque.hasAlpha);
    EXPECT_NE(opaque.canvas.palette[2], 0u);
}

TEST_F(GifReaderTest, FramePartlyOutsideTheScreenKeepsItsVisiblePart)
{
    // A 3 x 3 frame at (2, 1) on a 4 x 3 screen whose background is index 1.
    GifPicture picture { 4, 3, 1, 4, 0, 0, 3, 3, false, -1, { 2, 3, 0, 3, 0, 2, 0, 2, 3 } };
    Bytes file = encodeWithGiflib(picture);
    // Move the frame: giflib writes the descriptor at a fixed offset here.
    size_t descriptor = 13 + 3 * 4;
    ASSERT_EQ(file[descriptor], 0x2C);
    file[descriptor + 1] = 2;
    file[descriptor + 3] = 1;
    DecodedGif d = decodeGif(file, player());
    ASSERT_TRUE(d.decoded);
    EXPECT_EQ(d.canvas.indices, (std::vector<uint8_t> { 1, 1, 1, 1, 1, 1, 2, 3, 1, 1, 3, 0 }));
    expectSameCanvas(d.canvas, giflibFirstFrame(file), "moved frame");
}

TEST_F(GifReaderTest, FullLzwTableFails)
{
    // Literal codes after a clear each add one entry: 3839 of them fill the
    // table to 4096 entries; one more literal needs a 4097th.
    struct Case {
        int literals;
        bool decoded;
    };
    for (Case c : { Case { 3839, true }, Case { 3840, false } }) {
        std::vector<uint32_t> codes { 256 };
        for (int i = 0; i < c.literals; ++i)
            codes.push_back(uint32_t(i % 200));
        codes.push_back(257);
        Bytes file = gifWithCodes(4096, 1, 8, codes);
        DecodedGif d = decodeGif(file, player());
        ASSERT_TRUE(d.header);
        EXPECT_EQ(d.decoded, c.decoded) << c.literals;
        // Pixels written before the failure stay.
        EXPECT_EQ(d.canvas.indices[1], 1) << c.literals;
        EXPECT_EQ(d.canvas.indices[3838], 3838 % 200) << c.literals;
    }
}

TEST_F(GifReaderTest, ADamagedStreamDecodesTheSameAfterOtherFiles)
{
    // Literals 5 and 3, then 259 (the code being defined) and a literal 7. One
    // flipped bit turns the 3 into 259, ahead of the next code: the second 259
    // then expands an entry the stream never defined, which reads as zero.
    Bytes file = gifWithCodes(8, 1, 8, { 256, 5, 3, 259, 7, 257 });
    const size_t data = 13 + 768 + 10 + 2;   // after the minimum size and the sub-block length
    file[data + 26 / 8] ^= uint8_t(1u << 26 % 8);   // bit 8 of the third 9-bit code
    const std::vector<uint8_t> want { 5, 5, 5, 0, 0, 5, 7, 0 };

    DecodedGif alone = decodeGif(file, player());
    ASSERT_TRUE(alone.decoded);
    EXPECT_EQ(alone.canvas.indices, want);
    for (const char* name : { "plain.gif", "interlaced.gif", "animated.gif" })
        ASSERT_TRUE(decodeGif(readTestImage(std::string(QX_GIF_FIXTURES) + "/" + name), player()).decoded) << name;
    DecodedGif after = decodeGif(file, player());
    ASSERT_TRUE(after.decoded);
    EXPECT_EQ(after.canvas.indices, want);
}

TEST_F(GifReaderTest, MinimumCodeSizesAboveElevenAreRefused)
{
    struct Case {
        int minimumSize;
        bool decoded;
    };
    for (Case c : { Case { 2, true }, Case { 8, true }, Case { 11, true }, Case { 12, false }, Case { 13, false },
                    Case { 32, false }, Case { 255, false } }) {
        uint32_t clear = c.minimumSize < 32 ? 1u << c.minimumSize : 0;
        // Literals 3 and 1 (taken modulo the clear code), then the end code;
        // at size 11 the literal 300 is masked by the table to 44.
        std::vector<uint32_t> codes { clear, 3 % (clear ? clear : 1), 1, clear + 1 };
        if (c.minimumSize == 11)
            codes = { clear, 300, 1, clear + 1 };
        Bytes file = c.minimumSize <= 11 ? gifWithCodes(2, 1, c.minimumSize, codes) : gifWithCodes(2, 1, 8, { 256, 3, 1, 257 });
        if (c.minimumSize > 11)
            file[13 + 768 + 10] = uint8_t(c.minimumSize);
        DecodedGif d = decodeGif(file, player());
        ASSERT_TRUE(d.header) << c.minimumSize;
        EXPECT_EQ(d.decoded, c.decoded) << c.minimumSize;
        if (c.decoded) {
            EXPECT_EQ(d.canvas.indices, (std::vector<uint8_t> { uint8_t(c.minimumSize == 11 ? 44 : 3), 1 }))
                << c.minimumSize;
        }
    }
}

TEST_F(GifReaderTest, CanvasPassesTheSizeCheckAndTheStoreMustBeMade)
{
    struct Case {
        int width, height, version;
        bool header;
    };
    const Case cases[] = {
        { 65535, 65535, kCurrentContent, false },   // 4 GiB of canvas
        { 32768, 16384, kCurrentContent, false },   // 2^29 pixels
        { 2880, 2880, kOldestSizeRules, true },
        { 2881, 10, kOldestSizeRules, false },
        { 8191, 2048, kOldContent, true },
        { 8192, 1, kOldContent, false },
    };
    for (const Case& c : cases) {
        Bytes file = gifWithCodes(c.width, c.height, 2, { 4, 1, 5 });
        GifReader reader(file.data(), uint32_t(file.size()), nullptr, player(c.version));
        EXPECT_EQ(reader.readHeader(), c.header) << c.width << "x" << c.height;
    }
    // An empty screen passes the check but no store can be made for it.
    Bytes empty = gifWithCodes(0, 0, 2, { 4, 1, 5 });
    DecodedGif d = decodeGif(empty, player());
    EXPECT_TRUE(d.header);
    EXPECT_FALSE(d.decoded);
}

TEST_F(GifReaderTest, ShortOrUnexpectedDataFails)
{
    GifPicture picture { 4, 2, 0, 4, 0, 0, 4, 2, false, 1, { 0, 1, 2, 3, 3, 2, 1, 0 } };
    Bytes good = encodeWithGiflib(picture);
    ASSERT_TRUE(decodeGif(good, player()).decoded);
    struct Case {
        const char* what;
        Bytes file;
        bool header;
    };
    Bytes badSignature = good;
    badSignature[4] = '8';
    Bytes shortTable(good.begin(), good.begin() + 13 + 5);
    Bytes badControl = good;
    badControl[13 + 12 + 2] = 5;   // the graphic control sub-block's length
    Bytes trailerFirst(good.begin(), good.begin() + 13 + 12);
    trailerFirst.push_back(0x3B);
    Bytes cutInData(good.begin(), good.end() - 4);
    const Case cases[] = {
        { "bad signature", badSignature, false },
        { "header of 12 bytes", Bytes(good.begin(), good.begin() + 12), false },
        { "colour table cut short", shortTable, false },
        { "graphic control of 5 bytes", badControl, true },
        { "trailer before any image", trailerFirst, true },
        { "image data cut", cutInData, true },
        { "descriptor cut", Bytes(good.begin(), good.begin() + 13 + 12 + 8 + 5), true },
    };
    for (const Case& c : cases) {
        DecodedGif d = decodeGif(c.file, player());
        EXPECT_EQ(d.header, c.header) << c.what;
        EXPECT_FALSE(d.decoded) << c.what;
    }
}

} // namespace
} // namespace coreplayer::test
