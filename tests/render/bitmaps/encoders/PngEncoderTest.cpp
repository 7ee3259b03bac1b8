// The PNG encoder against libpng (decoding), zlib's inflate (the filtered
// rows) and pngcheck (the file structure).
#include "render/bitmaps/encoders/PngEncoder.h"
#include "tests/player/loading/images/OracleTools.h"
#include "tests/render/bitmaps/PixelStoreTestSupport.h"

#include <png.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

namespace coreplayer::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Encodes small pixel stores to PNG in memory and checks the bytes from several sides. The chunk
// walker reads big-endian lengths to find the IDAT data, which zlib inflates to show the filter
// bytes and raw rows. libpng decodes the whole file to RGBA for comparison with the store's
// pixels, and pngcheck judges the structure. A sink that fails on a chosen write covers the error
// paths, where the encoder must answer 0 and leave the store unlocked.
uint32_t be32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// Refers to its data by offset into the file, so it is of use only together with the bytes it was
// read from. The length counts the data alone, without the 12 bytes of length, type and CRC.
struct Chunk {
    std::string type;
    size_t dataAt;
    uint32_t length;
};

// The chunks after the signature; the file must end with the last one.
std::vector<Chunk> chunksOf(const Bytes& png)
{
    std::vector<Chunk> out;
    // The signature takes 8 bytes. IHDR then starts at 8 with its data at 16, and its 13 bytes of
    // data put the next chunk at 8 + 12 + 13 = 33.
    size_t at = 8;
    while (at + 12 <= png.size()) {
        uint32_t length = be32(png, at);
        out.push_back({ std::string(png.begin() + at + 4, png.begin() + at + 8), at + 8, length });
        // A wrong length steps past the end, which stops the loop and fails the size check below.
        at += 12 + size_t(length);
    }
    EXPECT_EQ(at, png.size());
    return out;
}

// The IDAT stream inflated: the filtered rows, filter bytes included.
Bytes inflatedRows(const Bytes& png)
{
    Bytes stream;
    for (const Chunk& c : chunksOf(png))
        if (c.type == "IDAT")
            stream.insert(stream.end(), png.begin() + c.dataAt, png.begin() + c.dataAt + c.length);
    // The buffer must hold all rows at once, as uncompress fails when it is too small. The largest
    // picture here needs 200 rows of 1201 bytes, far below these 4 MB.
    Bytes out(1 << 22);
    uLongf size = uLongf(out.size());
    EXPECT_EQ(uncompress(out.data(), &size, stream.data(), uLong(stream.size())), Z_OK);
    out.resize(size);
    return out;
}

struct Decoded {
    uint32_t width = 0, height = 0;
    int colorType = -1;
    Bytes rgba; // four bytes per pixel
};

// Uses libpng's simplified API in its required order: begin reads the header, the caller picks an
// output format, and finish delivers the pixels. On failure it records a test failure and returns
// what it has; after a failed begin the size is 0, so callers check the width before they index.
Decoded decodeWithLibpng(const Bytes& png)
{
    Decoded d;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        ADD_FAILURE() << image.message;
        return d;
    }
    d.width = image.width;
    d.height = image.height;
    // Has to be read before the format is overwritten below, since that request adds alpha to
    // every picture.
    d.colorType = (image.format & PNG_FORMAT_FLAG_ALPHA) ? 6 : 2;
    image.format = PNG_FORMAT_RGBA;
    d.rgba.resize(PNG_IMAGE_SIZE(image));
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, d.rgba.data(), 0, nullptr)) << image.message;
    return d;
}

// The colour type is at byte 25: 8 of signature, 8 of chunk head, 4 each for width and height, and
// 1 for the bit depth. A file too short to hold it gives -1.
int colorTypeOf(const Bytes& png) { return png.size() > 25 ? png[25] : -1; }

bool pngcheckPasses(const Bytes& png)
{
    std::string path = imagetest::tempPath("encoded.png");
    imagetest::writeFile(path, png);
    return imagetest::runTool("pngcheck -v '" + path + "' > /dev/null").ran;
}

// Expects the answer 1, which is what a complete file gives with the byte sink. The rectangle
// lists x0, x1, y0, y1, with the upper ends exclusive.
Bytes encode(render::LockablePixelStore& store, const render::PixelRect& rect, bool fast)
{
    Bytes out;
    render::PngByteSink sink(out);
    EXPECT_EQ(render::PngEncoder(store, rect, sink, fast), 1);
    return out;
}

// Premultiplied words 0xAARRGGBB with colours never above alpha.
void fillRandom(render::LockablePixelStore& store, uint32_t seed, bool opaque)
{
    std::mt19937 gen(seed);
    for (int32_t y = 0; y < store.height(); ++y)
        for (int32_t x = 0; x < store.width(); ++x) {
            uint32_t a = opaque ? 255 : gen() % 256;
            // About a quarter of the pixels are forced to alpha 0 or 255, two special cases that
            // random alpha would rarely hit.
            if (!opaque && gen() % 4 == 0)
                a = (gen() & 1) ? 255 : 0;
            // Taking the remainder by a + 1 keeps each colour at or below alpha, and alpha 0 gives
            // colour 0.
            uint32_t r = a ? gen() % (a + 1) : 0, g = a ? gen() % (a + 1) : 0, b = a ? gen() % (a + 1) : 0;
            set32(store, x, y, a << 24 | r << 16 | g << 8 | b);
        }
}

TEST(PngEncoder, OpaqueFastRowAndColourTypes)
{
    Stores stores;
    auto opaque = stores.make(2, 1, render::kStoreArgbOpaque);
    set32(*opaque, 0, 0, 0xff112233);
    set32(*opaque, 1, 0, 0xff445566);
    Bytes fast = encode(*opaque, { 0, 2, 0, 1 }, true);
    EXPECT_EQ(colorTypeOf(fast), 2);
    // One filter byte of 0, then three bytes per pixel without alpha.
    EXPECT_EQ(inflatedRows(fast), (Bytes { 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66 }));

    // A transparent-format store whose alpha is all 255: RGB unless fast.
    auto clear = stores.make(2, 1, render::kStoreArgb);
    set32(*clear, 0, 0, 0xff112233);
    set32(*clear, 1, 0, 0xff445566);
    EXPECT_EQ(colorTypeOf(encode(*clear, { 0, 2, 0, 1 }, false)), 2);
    EXPECT_EQ(colorTypeOf(encode(*clear, { 0, 2, 0, 1 }, true)), 6);
    // A single pixel just below full alpha is enough to bring back the alpha channel outside fast
    // mode.
    set32(*clear, 1, 0, 0xfe445566);
    EXPECT_EQ(colorTypeOf(encode(*clear, { 0, 2, 0, 1 }, false)), 6);
}

TEST(PngEncoder, UnpremultipliesByTheIntegerRule)
{
    // The expected colour is stored * 256 / alpha, cut to an integer and limited to 255. For
    // 0xc0604020 the alpha is 192: 96 gives 128, 64 gives 85 (0x55) and 32 gives 42 (0x2a). Alpha
    // 255 bypasses the rule, so 0x10 stays 0x10.
    struct Case {
        uint32_t stored;
        uint8_t r, g, b, a;
    } cases[] = {
        { 0x80400000, 0x80, 0x00, 0x00, 0x80 },
        { 0x80800000, 0xff, 0x00, 0x00, 0x80 }, // 256 clamps
        { 0x00102030, 0x10, 0x20, 0x30, 0x00 }, // alpha 0 keeps the bytes
        { 0xff102030, 0x10, 0x20, 0x30, 0xff },
        { 0x01010000, 0xff, 0x00, 0x00, 0x01 },
        { 0xc0604020, 0x80, 0x55, 0x2a, 0xc0 },
    };
    Stores stores;
    auto store = stores.make(int32_t(std::size(cases)), 1, render::kStoreArgb);
    for (size_t i = 0; i < std::size(cases); ++i)
        set32(*store, int32_t(i), 0, cases[i].stored);
    // Both modes must undo the premultiplication alike; only filtering and the choice of colour
    // type may differ.
    for (bool fast : { false, true }) {
        Decoded d = decodeWithLibpng(encode(*store, { 0, store->width(), 0, 1 }, fast));
        ASSERT_EQ(d.width, std::size(cases));
        for (size_t i = 0; i < std::size(cases); ++i) {
            const uint8_t* p = &d.rgba[4 * i];
            EXPECT_EQ((Bytes { p[0], p[1], p[2], p[3] }), (Bytes { cases[i].r, cases[i].g, cases[i].b, cases[i].a }))
                << "case " << i << (fast ? " fast" : "");
        }
    }
}

TEST(PngEncoder, RectanglesOfLargeStoresDecodeWithLibpngAndPassPngcheck)
{
    struct Case {
        int32_t width, height, format;
        render::PixelRect rect;
        bool fast;
    } cases[] = {
        { 300, 200, render::kStoreArgb, { 0, 300, 0, 200 }, false },
        { 300, 200, render::kStoreArgb, { 0, 300, 0, 200 }, true },
        { 300, 200, render::kStoreArgbOpaque, { 17, 251, 3, 190 }, false },
        { 300, 200, render::kStoreArgbOpaque, { 17, 251, 3, 190 }, true },
        { 1, 1, render::kStoreArgb, { 0, 1, 0, 1 }, false },
    };
    Stores stores;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " format " << c.format << " fast " << c.fast);
        auto store = stores.make(c.width, c.height, c.format);
        fillRandom(*store, uint32_t(c.width * 31 + c.format), c.format == render::kStoreArgbOpaque);
        Bytes png = encode(*store, c.rect, c.fast);
        EXPECT_TRUE(pngcheckPasses(png));
        // The encoder must have given back every lock it took on the store.
        EXPECT_EQ(store->lockCount(), 0);

        std::vector<Chunk> chunks = chunksOf(png);
        // Even the 300x200 picture is written as a single IDAT chunk.
        ASSERT_EQ(chunks.size(), 3u);
        EXPECT_EQ(chunks[0].type, "IHDR");
        EXPECT_EQ(chunks[1].type, "IDAT");
        EXPECT_EQ(chunks[2].type, "IEND");

        Decoded d = decodeWithLibpng(png);
        // The size has to match before the loop indexes the decoded pixels with it.
        ASSERT_EQ(d.width, uint32_t(c.rect.x1 - c.rect.x0));
        ASSERT_EQ(d.height, uint32_t(c.rect.y1 - c.rect.y0));
        int mismatches = 0;
        for (int32_t y = c.rect.y0; y < c.rect.y1; ++y)
            for (int32_t x = c.rect.x0; x < c.rect.x1; ++x) {
                uint32_t w = get32(*store, x, y);
                uint32_t a = w >> 24;
                // The same rule as in the table test, written out independently of the encoder.
                // Opaque stores were filled with alpha 255, so their colours pass through
                // unchanged.
                auto un = [&](uint32_t v) { return a == 0 || a == 255 ? v : std::min(255u, v * 256 / a); };
                // The decoded picture starts at the rectangle's corner, so store pixel (17, 3) is
                // decoded pixel 0 when the rectangle begins there.
                const uint8_t* p = &d.rgba[4 * (size_t(y - c.rect.y0) * d.width + size_t(x - c.rect.x0))];
                bool same = p[0] == un((w >> 16) & 0xff) && p[1] == un((w >> 8) & 0xff) && p[2] == un(w & 0xff)
                    && p[3] == (c.format == render::kStoreArgbOpaque ? 255 : a);
                // Counted rather than checked one by one, so a broken encoder gives one failure
                // instead of thousands.
                mismatches += !same;
            }
        EXPECT_EQ(mismatches, 0);

        // Fast mode: filter type 0 on every row, the rows inflate exactly.
        if (c.fast) {
            Bytes rows = inflatedRows(png);
            // One filter byte and 3 or 4 bytes per pixel: the 234 pixels of the cut-out make 703
            // bytes, the 300 with alpha make 1201.
            size_t rowLength = size_t(d.width) * (colorTypeOf(png) == 6 ? 4 : 3) + 1;
            ASSERT_EQ(rows.size(), rowLength * d.height);
            for (size_t y = 0; y < d.height; ++y)
                EXPECT_EQ(rows[y * rowLength], 0) << "row " << y;
        }
    }
}

TEST(PngEncoder, DefaultModeFilterChoice)
{
    Stores stores;
    // Row 0 a ramp (Sub sums least), row 1 a copy of it (Up sums 0, and so
    // does nothing lower), row 2 all zero (None sums 0 and wins the tie).
    auto store = stores.make(8, 3, render::kStoreArgbOpaque);
    // Grey values 40, 60 and so on up to 180. Sub leaves 40 and then seven 20s in each channel of
    // row 0.
    for (int32_t x = 0; x < 8; ++x) {
        uint32_t v = uint32_t(40 + 20 * x);
        set32(*store, x, 0, 0xff000000 | v << 16 | v << 8 | v);
        set32(*store, x, 1, 0xff000000 | v << 16 | v << 8 | v);
        set32(*store, x, 2, 0xff000000);
    }
    Bytes png = encode(*store, { 0, 8, 0, 3 }, false);
    Bytes rows = inflatedRows(png);
    // Each row is 1 + 8 x 3 = 25 bytes, so the filter types are at 0, 25 and 50.
    ASSERT_EQ(rows.size(), 3u * 25);
    EXPECT_EQ(rows[0], 1);
    EXPECT_EQ(rows[25], 2);
    EXPECT_EQ(rows[50], 0);
    // With Up chosen, a row equal to the one above must leave nothing but zeros after its filter
    // byte.
    for (size_t i = 1; i < 25; ++i)
        EXPECT_EQ(rows[25 + i], 0);
}

// A sink failing on a chosen write.
class FailingSink final : public render::PngOutputSink {
public:
    // Any nonzero failBegin makes begin fail. Writes are numbered from 1, so a failWrite of 0 or
    // below never matches and lets all of them through.
    FailingSink(int32_t failBegin, int32_t failWrite) : m_failBegin(failBegin), m_failWrite(failWrite) { }
    int32_t begin(render::LockablePixelStore&) override { return m_failBegin ? 0 : 1; }
    int32_t write(const uint8_t* bytes, size_t count) override
    {
        // The failing call is counted too, but its bytes do not reach the inner sink.
        if (++m_writes == m_failWrite)
            return 0;
        return m_inner.write(bytes, count);
    }
    int64_t position() override { return m_inner.position(); }
    void seek(int64_t offset) override { m_inner.seek(offset); }
    // Unlike the byte sink's 1, so the test can tell that the encoder hands on the sink's own
    // answer.
    int32_t finish() override { return 7; }
    int32_t writes() const { return m_writes; }

private:
    // Declared before m_inner, which is built from it.
    Bytes m_bytes;
    render::PngByteSink m_inner { m_bytes };
    int32_t m_failBegin;
    int32_t m_failWrite;
    int32_t m_writes = 0;
};

TEST(PngEncoder, FailuresAnswerZeroWithTheStoreUnlocked)
{
    Stores stores;
    auto store = stores.make(64, 64, render::kStoreArgb);
    fillRandom(*store, 5, false);
    const render::PixelRect all { 0, 64, 0, 64 };

    FailingSink good(0, 0);
    EXPECT_EQ(render::PngEncoder(*store, all, good, false), 7); // the sink's finish
    // A clean run first tells how many writes there are, so the last three can be addressed from
    // the end.
    const int32_t writes = good.writes();

    // begin, the signature (write 1), IHDR's parts (2-4), the IDAT head (5),
    // IDAT data (6 on), the patched head, the CRC, IEND (the last write).
    for (int32_t failing : { -1, 1, 3, 5, 6, writes - 2, writes - 1, writes }) {
        // The value -1 fails begin, and as a write number it never matches.
        FailingSink sink(failing < 0, failing);
        EXPECT_EQ(render::PngEncoder(*store, all, sink, false), 0) << "failing write " << failing;
        // Wherever the failure came, the lock on the store must have been released.
        EXPECT_EQ(store->lockCount(), 0);
    }

    auto shortPixels = stores.make(4, 4, render::kStoreRgb555);
    FailingSink sink(0, 0);
    EXPECT_EQ(render::PngEncoder(*shortPixels, { 0, 4, 0, 4 }, sink, false), 0);
    // This format is turned down before the first write, so the sink receives no partial file.
    EXPECT_EQ(sink.writes(), 0);
    EXPECT_EQ(shortPixels->lockCount(), 0);
}

} // namespace
} // namespace coreplayer::test
