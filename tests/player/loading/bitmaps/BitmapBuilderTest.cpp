// The bits builder over bitmap tags written by the movie writer, against
// the stand-alone decoders and their oracles (djpeg, libpng).
#include "player/loading/bitmaps/SharedJpegTables.h"
#include "player/loading/images/gif/GifReader.h"
#include "render/bitmaps/core/BitmapCache.h"
#include "render/bitmaps/core/BitmapCacheItem.h"
#include "tests/player/loading/bitmaps/BitmapFixtures.h"
#include "tests/player/loading/images/png/LibpngOracle.h"

#include <gtest/gtest.h>

#include <cstring>

namespace coreplayer::test {
namespace {

class BitmapBuilderTest : public ::testing::Test {
protected:
    // A new player (they live as long as the test), so that each build
    // starts with the content not aborted.
    CorePlayer& player()
    {
        CorePlayer* p = m_fixture.makePlayer();
        p->rootMovie().version = kCurrentContent;
        return *p;
    }

    // Builds the bits as the first lock does; answers whether the content
    // was marked aborted.
    bool build(Character& c, SharedJpegTables* movie = nullptr, bool headerOnly = false)
    {
        // One player serves both the build and the question after it. Calling player() a second
        // time would ask a new player that had built nothing.
        CorePlayer& p = player();
        buildBits(*c.bitmap, p, movie, headerOnly);
        return p.contentAborted();
    }

    PlayerFixture m_fixture;
};

// The pixels of a lossless bitmap as the rows store them.
uint32_t storedPixel(const qvx::LosslessBitmap& b, bool withAlpha, int32_t x, int32_t y)
{
    // Rows of formats 3 and 4 are padded to a multiple of four bytes; format 5 needs no padding.
    // At width 13 the strides are 16, 28 and 52.
    int32_t stride = b.format == 3 ? (b.width + 3) & ~3 : b.format == 4 ? (2 * b.width + 3) & ~3 : 4 * b.width;
    const uint8_t* p = b.rows.data() + size_t(y) * size_t(stride);
    switch (b.format) {
    case 3: {
        uint8_t i = p[x];
        // An index past the colour table reads as 0, fully transparent, even in a tag without
        // alpha.
        if (i >= b.colours.size())
            return 0;
        const qvx::Rgba& c = b.colours[i];
        // Without alpha the table's own alpha is ignored and the pixel is opaque. With it the
        // entry is taken as it stands, with no premultiplication.
        return uint32_t(withAlpha ? c.a : 255) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
    }
    case 4: {
        // The pixel is a big-endian word with five bits each for red, green and blue. Its top bit
        // is ignored and the result is opaque in either tag.
        uint32_t v = uint32_t(p[2 * x]) << 8 | p[2 * x + 1];
        return 0xff000000u | uint32_t(render::expand5To8(v >> 10 & 31)) << 16 | uint32_t(render::expand5To8(v >> 5 & 31)) << 8
            | render::expand5To8(v & 31);
    }
    default:
        // Format 5 stores alpha, red, green and blue in that order. The alpha byte is returned as
        // stored, whatever withAlpha says.
        return uint32_t(p[4 * x]) << 24 | uint32_t(p[4 * x + 1]) << 16 | uint32_t(p[4 * x + 2]) << 8 | p[4 * x + 3];
    }
}

qvx::LosslessBitmap losslessImage(uint8_t format, uint16_t w, uint16_t h)
{
    qvx::LosslessBitmap b;
    b.format = format;
    b.width = w;
    b.height = h;
    int32_t stride = format == 3 ? (w + 3) & ~3 : format == 4 ? (2 * w + 3) & ~3 : 4 * w;
    b.rows.resize(size_t(stride) * h);
    // A fixed pattern makes the failures repeatable. The i / 7 term keeps the bytes from simply
    // repeating every 256.
    for (size_t i = 0; i < b.rows.size(); ++i)
        b.rows[i] = uint8_t(i * 37 + i / 7);
    // For example, the second pixel starts as 148, 185, 222, 4 and becomes 148, 148, 148, 4.
    if (format == 5)   // premultiplied: no channel above alpha
        for (size_t i = 0; i < b.rows.size(); i += 4)
            for (int c = 1; c < 4; ++c)
                b.rows[i + size_t(c)] = std::min(b.rows[i + size_t(c)], b.rows[i]);
    if (format == 3) {
        // The alphas differ, so a build that mixed up the tags with and without alpha would show.
        // The third entry has colour under an alpha of 0, and its colour is expected back
        // unchanged.
        b.colours = { { 255, 0, 0, 255 }, { 0, 128, 0, 128 }, { 1, 2, 3, 0 }, { 40, 50, 60, 200 } };
        for (uint8_t& i : b.rows)
            i %= 5;   // index 4 has no entry
    }
    return b;
}

TEST_F(BitmapBuilderTest, LosslessTagsEqualTheirRows)
{
    for (bool withAlpha : { false, true })
        for (uint8_t format : { 3, 4, 5 }) {
            SCOPED_TRACE(::testing::Message() << "tag " << (withAlpha ? 36 : 20) << " format " << int(format));
            // The odd width of 13 forces padding in formats 3 and 4, so a builder that took the
            // rows as packed would go wrong from the second row on.
            qvx::LosslessBitmap image = losslessImage(format, 13, 7);
            qvx::TagList tags;
            tags.defineBitsLossless(1, withAlpha, image);
            Character c(tags);
            EXPECT_FALSE(build(c));
            ASSERT_TRUE(c.bitmap->hasBits());
            EXPECT_EQ(c.bitmap->format(), format);
            EXPECT_EQ(c.bitmap->hasAlpha(), withAlpha);   // tag 36 even where every alpha is 255
            std::vector<uint32_t> got = pixelsOf(*c.bitmap);
            // Mismatches are counted and checked once, so a bad build gives one failure and not up
            // to 91.
            int wrong = 0;
            for (int32_t y = 0; y < 7; ++y)
                for (int32_t x = 0; x < 13; ++x)
                    wrong += got[size_t(y) * 13 + size_t(x)] != storedPixel(image, withAlpha, x, y);
            EXPECT_EQ(wrong, 0);
            EXPECT_TRUE(c.bitmap->cacheItem()->isLinked());
        }
}

TEST_F(BitmapBuilderTest, TwoColourTableLeavesHigherIndicesTransparent)
{
    // A width of 4 needs no padding, so the four bytes set below are the whole row.
    qvx::LosslessBitmap image = losslessImage(3, 4, 1);
    image.colours = { { 255, 0, 0, 255 }, { 0, 0, 255, 255 } };
    image.rows = { 0, 1, 2, 3 };
    qvx::TagList tags;
    tags.defineBitsLossless(1, false, image);
    Character c(tags);
    build(c);
    EXPECT_EQ(pixelsOf(*c.bitmap), (std::vector<uint32_t> { 0xffff0000, 0xff0000ff, 0, 0 }));
}

// The table of malformed tags: the bits built and the content-aborted mark.
TEST_F(BitmapBuilderTest, MalformedTags)
{
    qvx::LosslessBitmap image = losslessImage(5, 8, 8);
    Bytes jpeg = goImage("testdata/video-001.jpeg");
    // The offset is whatever the caller passes, low byte first, and need not agree with the JPEG
    // that follows it. The image itself is intact, so a failure can only come from the offset.
    auto tag35 = [&](uint32_t offset) {
        qvx::TagList t;
        Bytes body { 1, 0, uint8_t(offset), uint8_t(offset >> 8), uint8_t(offset >> 16), uint8_t(offset >> 24) };
        body.insert(body.end(), jpeg.begin(), jpeg.end());
        return t.raw(qvx::tag::DefineBitsJPEG3, body);
    };
    // Half the rows' stream: a body cut after its header and part of the data.
    Bytes cut { 1, 0 };
    Bytes lossless = qvx::losslessBody(false, image, 60);
    // The character id was put in front by hand; the rest of the body follows it here.
    cut.insert(cut.end(), lossless.begin(), lossless.end());
    qvx::TagList truncated;
    truncated.raw(qvx::tag::DefineBitsLossless, cut);
    // The long-length header of tag 21 with the length's top bit set.
    Bytes word { uint8_t((21 << 6 | 0x3f) & 0xff), uint8_t((21 << 6 | 0x3f) >> 8), 0, 0, 0, 0x80, 1, 0 };
    qvx::TagList invalid;
    // rawBytes takes the header as part of the bytes, which lets the length be one that no real
    // body could have: 0x80000000, negative as a signed 32-bit number.
    invalid.rawBytes(word);
    qvx::TagList unknown;
    unknown.raw(87, Bytes { 1, 0, 9, 9, 9 });

    struct Case {
        const char* name;
        qvx::TagList tags;
        // Having bits and being aborted are checked separately, because one does not follow from
        // the other: the truncated stream gives bits without an abort, and the unknown tag gives
        // neither.
        bool bits;
        bool aborted;
    } cases[] = {
        { "truncated lossless stream", truncated, true, false },
        { "alpha offset with its top bit", tag35(0x80000010u), false, true },
        { "alpha offset past the tag's end", tag35(uint32_t(jpeg.size() + 1)), false, true },
        { "tag code -2", invalid, false, true },
        { "unknown tag code", unknown, false, false },
    };
    for (Case& c : cases) {
        Character ch(c.tags);
        EXPECT_EQ(build(ch), c.aborted) << c.name;
        EXPECT_EQ(ch.bitmap->hasBits(), c.bits) << c.name;
    }
    // The truncated rows: the first rows as stored, zero below.
    Character ch(truncated);
    // The loop's characters are gone by now, so the truncated tag is built again to look at its
    // pixels.
    build(ch);
    std::vector<uint32_t> got = pixelsOf(*ch.bitmap);
    EXPECT_EQ(got[0], storedPixel(image, false, 0, 0));
    EXPECT_EQ(got.back(), 0u);
}

TEST_F(BitmapBuilderTest, JpegTagsEqualDjpegAndCarryTheirAlpha)
{
    Bytes jpeg = goImage("testdata/video-001.jpeg");
    imagetest::Pnm reference = djpeg(jpeg);
    // Every expected picture below is derived from this one, so without it there is nothing to
    // compare.
    ASSERT_GT(reference.width, 0);
    size_t pixels = size_t(reference.width) * size_t(reference.height);
    Bytes alpha(pixels);
    for (size_t i = 0; i < pixels; ++i)
        alpha[i] = uint8_t(i * 3 + i / 150);
    // Colours are limited to the alpha, not multiplied by it: under an alpha of 120 a channel of
    // 200 becomes 120 and one of 100 stays 100. Pixels from the given row on have alpha 0, and the
    // limit then makes the whole pixel 0.
    auto withAlpha = [&](const Bytes& a, size_t rows) {
        std::vector<uint32_t> out = reference.argb;
        for (size_t i = 0; i < pixels; ++i) {
            uint32_t av = i / size_t(reference.width) < rows ? a[i] : 0;
            uint32_t p = out[i], word = av << 24;
            for (int shift = 0; shift < 24; shift += 8)
                word |= std::min(p >> shift & 255, av) << shift;
            out[i] = word;
        }
        return out;
    };
    qvx::TagList two, three, four, fourOpaque, shortAlpha;
    two.defineBitsJpeg2(1, jpeg);
    three.defineBitsJpeg3(1, jpeg, alpha);
    four.defineBitsJpeg4(1, jpeg, 0, alpha);
    // Tag 90 with an empty alpha stream is expected to be opaque and to report no alpha, whereas
    // the short stream below still counts as alpha.
    fourOpaque.defineBitsJpeg4(1, jpeg, 0, {});
    // Only the first 40 rows of alpha.
    shortAlpha.defineBitsJpeg3(1, jpeg, Bytes(alpha.begin(), alpha.begin() + long(40 * reference.width)));
    struct Case {
        const char* name;
        qvx::TagList* tags;
        bool hasAlpha;
        std::vector<uint32_t> expected;
    } cases[] = {
        { "21", &two, false, reference.argb },
        { "35", &three, true, withAlpha(alpha, size_t(reference.height)) },
        { "90", &four, true, withAlpha(alpha, size_t(reference.height)) },
        { "90 without alpha", &fourOpaque, false, reference.argb },
        { "35 with a short alpha stream", &shortAlpha, true, withAlpha(alpha, 40) },
    };
    for (Case& c : cases) {
        Character ch(*c.tags);
        EXPECT_FALSE(build(ch)) << c.name;
        ASSERT_TRUE(ch.bitmap->hasBits()) << c.name;
        EXPECT_EQ(ch.bitmap->hasAlpha(), c.hasAlpha) << c.name;
        // A largest difference of 0 means that the pictures are equal in every channel; on failure
        // the number shows how far apart they are.
        EXPECT_EQ(maxChannelDifference(pixelsOf(*ch.bitmap), c.expected), 0) << c.name;
    }
}

// Splits a JPEG file into its tables (SOI, DQT and DHT, EOI) and the rest
// (SOI, then everything that is not a table).
void splitTables(const Bytes& jpeg, Bytes& tables, Bytes& image)
{
    // Both parts get their own start marker so that each can be parsed as a JPEG stream. The walk
    // starts after the source's marker, at byte 2.
    tables = { 0xff, 0xd8 };
    image = { 0xff, 0xd8 };
    size_t at = 2;
    // Four bytes must be left, because the marker and its length are read without a further check.
    // The segment lengths themselves are trusted, so the input has to be a well-formed file.
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xff) {
        uint8_t marker = jpeg[at + 1];
        // The compressed data after the scan header has no length to step over, so all that is
        // left is taken at once. It brings the source's end marker with it.
        if (marker == 0xda) {   // the scan runs to the end
            image.insert(image.end(), jpeg.begin() + long(at), jpeg.end());
            break;
        }
        // The length is big-endian and counts its own two bytes but not the marker. A length of 67
        // therefore means a segment of 69 bytes, which is why both the copy and the step add 2.
        size_t length = size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        Bytes& to = marker == 0xdb || marker == 0xc4 ? tables : image;
        to.insert(to.end(), jpeg.begin() + long(at), jpeg.begin() + long(at + 2 + length));
        at += 2 + length;
    }
    // The source's end marker went to the image with the scan, so the tables need one of their
    // own.
    tables.insert(tables.end(), { 0xff, 0xd9 });
}

TEST_F(BitmapBuilderTest, Tag6UsesTheMoviesSharedTables)
{
    Bytes jpeg = goImage("testdata/video-001.jpeg");
    Bytes tables, image;
    splitTables(jpeg, tables, image);
    qvx::TagList tablesTag, bits;
    tablesTag.jpegTables(tables);
    bits.defineBits(1, image);
    SharedJpegTables movie;
    ASSERT_TRUE(movie.setTables(tagBody(tablesTag).data(), tagBody(tablesTag).size()));
    Character c(bits);
    EXPECT_FALSE(build(c, &movie));
    ASSERT_TRUE(c.bitmap->hasBits());
    EXPECT_TRUE(c.bitmap->sharedJpegTables());
    // The reference is decoded from the file before it was split, so equal pixels show that the
    // tables were joined to the right image.
    EXPECT_EQ(maxChannelDifference(pixelsOf(*c.bitmap), djpeg(jpeg).argb), 0);
    // Without its movie the image is not decoded and the content aborts.
    Character orphan(bits);
    EXPECT_TRUE(build(orphan, nullptr));
    EXPECT_FALSE(orphan.bitmap->hasBits());
    // A movie without tables decodes nothing and aborts nothing.
    SharedJpegTables empty;
    Character untabled(bits);
    EXPECT_FALSE(build(untabled, &empty));
    EXPECT_FALSE(untabled.bitmap->hasBits());
}

TEST_F(BitmapBuilderTest, PngAndGifInTag21EqualTheStandAloneDecoders)
{
    // The suite's RGBA file written again without its gAMA chunk, so that
    // only premultiplication ((a * c) >> 8 below alpha 255) applies.
    LibpngImage raw = readWithLibpng(goImage("png/testdata/pngsuite/basn6a08.png"), false);
    ASSERT_TRUE(raw.ok);
    raw.hasGamma = false;
    Bytes png = writeWithLibpng(raw, PNG_INTERLACE_NONE);
    LibpngImage oracle = readWithLibpng(png, true);
    ASSERT_TRUE(oracle.ok);
    std::vector<uint32_t> expected;
    for (size_t i = 0; i + 3 < oracle.pixels.size(); i += 4) {
        uint32_t a = oracle.pixels[i + 3];
        // With alpha 128 a channel of 255 gives 128 * 255 >> 8 = 127. Alpha 255 has to be a case
        // of its own, since the shift would turn 255 into 254.
        auto pm = [&](size_t c) { return a == 255 ? oracle.pixels[i + c] : (a * oracle.pixels[i + c]) >> 8; };
        expected.push_back(a << 24 | pm(0) << 16 | pm(1) << 8 | pm(2));
    }
    qvx::TagList pngTag;
    // The same tag code carries PNG here and GIF further down, so the decoder has to be chosen
    // from the image bytes.
    pngTag.defineBitsJpeg2(1, png);
    Character p(pngTag);
    EXPECT_FALSE(build(p));
    EXPECT_EQ(p.bitmap->format(), render::kBitmap32);
    EXPECT_EQ(pixelsOf(*p.bitmap), expected);

    Bytes gif = goImage("testdata/video-001.gif");
    qvx::TagList gifTag;
    gifTag.defineBitsJpeg2(1, gif);
    Character g(gifTag);
    EXPECT_FALSE(build(g));
    EXPECT_EQ(g.bitmap->format(), render::kBitmap8);   // the 8-bit palette reader
    render::SBitmapCore alone;
    // The reader is given the address of the bitmap it fills, so the bitmap is declared first and
    // outlives it.
    GifReader reader(gif.data(), uint32_t(gif.size()), &alone, player());
    // The order matters: the header is read first, and a failure there skips the image.
    ASSERT_TRUE(reader.readHeader() && reader.readImage());
    EXPECT_EQ(pixelsOf(*g.bitmap), pixelsOf(alone));
}

TEST_F(BitmapBuilderTest, HeaderOnlyModeAllocatesNothing)
{
    Bytes png = goImage("png/testdata/pngsuite/basn6a08.png");
    Bytes jpeg = goImage("testdata/video-001.jpeg");
    qvx::TagList pngTag, jpegTag, lossless;
    pngTag.defineBitsJpeg2(1, png);
    // Ten alpha bytes are far too few for 150 x 103 pixels, yet alpha is still expected to be
    // reported: in this mode the alpha rows are not needed.
    jpegTag.defineBitsJpeg3(1, jpeg, Bytes(10, 255));
    lossless.defineBitsLossless(1, true, losslessImage(4, 9, 5));
    struct Case {
        qvx::TagList* tags;
        // These come from the headers alone. The PNG and the JPEG report format 5, and the
        // lossless tag the format it was written with.
        int32_t format, width, height;
        bool alpha;
    } cases[] = { { &pngTag, 5, 32, 32, true }, { &jpegTag, 5, 150, 103, true }, { &lossless, 4, 9, 5, true } };
    for (Case& c : cases) {
        Character ch(*c.tags);
        build(ch, nullptr, true);
        EXPECT_FALSE(ch.bitmap->hasBits());
        EXPECT_EQ(ch.bitmap->format(), c.format);
        EXPECT_EQ(ch.bitmap->width(), c.width);
        EXPECT_EQ(ch.bitmap->height(), c.height);
        EXPECT_EQ(ch.bitmap->hasAlpha(), c.alpha);
    }
}

} // namespace
} // namespace coreplayer::test
