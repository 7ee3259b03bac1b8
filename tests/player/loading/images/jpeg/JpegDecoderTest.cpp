// The JPEG decoder against djpeg and cjpeg (libjpeg-turbo-progs) on the Go
// test images and on files made here.

#include "tests/player/loading/images/OracleTools.h"
#include "player/loading/images/jpeg/JpegDecoder.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <jerror.h>

#include <cstring>

using namespace coreplayer;
using namespace imagetest;

namespace {

// On failure the size stays 0 and argb empty, while messageCode and headerIncomplete tell what
// went wrong.
struct Decoded {
    bool ok = false;
    bool headerIncomplete = false;
    int32_t width = 0;
    int32_t height = 0;
    int messageCode = 0;
    std::vector<uint32_t> argb;
};

// Each call has its own decoder and store, so no tables or pixels of an earlier image can take
// part; the tests that reuse a decoder compare against this result. The deblocking strength counts
// in 1/256, so 256 stands for 1.0 and 0 asks for no filter of the caller's own.
Decoded decodeBytes(const Bytes& data, uint16_t deblocking = 0)
{
    Decoded d;
    JpegDecoder decoder;
    JpegReader reader = jpegReaderOf(data.data(), data.size());
    decoder.setSource(reader);
    render::SBitmapCore store;
    d.ok = decoder.decode(store, d.headerIncomplete, deblocking, 1);
    d.messageCode = decoder.messageCode();
    if (!d.ok)
        return d;
    d.width = store.width();
    d.height = store.height();
    store.lockBits(false);
    const uint8_t* bits = store.getBits();
    for (int32_t y = 0; y < d.height; ++y) {
        // The row offset is in bytes, so it is added before the cast to words, and it is computed
        // in 64 bits because height times rowBytes can outgrow 32.
        const auto* row = reinterpret_cast<const uint32_t*>(bits + int64_t(y) * store.rowBytes());
        d.argb.insert(d.argb.end(), row, row + d.width);
    }
    store.unlockBits();
    return d;
}

// Warnings are allowed because djpeg still writes the full picture for a truncated file and then
// exits with 2. A failed run is recorded as a test failure but does not stop the caller, which
// then gets an empty Pnm.
Pnm djpeg(const std::string& path, const std::string& options = "")
{
    ToolResult r = runTool("djpeg -pnm " + options + " '" + path + "' 2>/dev/null", true);
    Pnm pnm;
    EXPECT_TRUE(r.ran && parsePnm(r.output, pnm)) << "djpeg failed on " << path;
    return pnm;
}

Bytes goFile(const std::string& name)
{
    Bytes b = readFile(goTestFile("image/testdata/" + name));
    EXPECT_FALSE(b.empty()) << "missing " << name << ": scripts/setup unpacks golang-1.19-src";
    return b;
}

// The largest difference of one channel between two images of one size.
int maxChannelDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    int worst = 0;
    // The loop ends with the shorter image, so a difference of 0 says nothing about the sizes;
    // those need a check of their own.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            worst = std::max(worst, std::abs(int(a[i] >> shift & 0xFF) - int(b[i] >> shift & 0xFF)));
    return worst;
}

// Takes each word low byte first by shifting, so the result is the same on hosts of either byte
// order. The expected hashes in the tests hold only for these constants and this order.
uint64_t fnv1a(const std::vector<uint32_t>& words)
{
    uint64_t h = 1469598103934665603ull;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) {
            h ^= (w >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    return h;
}

// The APP14 segment that carries a deblocking strength, spliced in after SOI.
Bytes withStrengthSegment(const Bytes& jpeg, uint16_t version, uint16_t strength)
{
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    // The length 11 counts its own two bytes, the five letters and the two 16-bit values, but not
    // the marker. Values are stored high byte first, so a strength of 256 is written as 1, 0.
    const uint8_t segment[] = { 0xFF, 0xEE, 0, 11, 'Z', 'o', 'l', 'v', 'o', uint8_t(version >> 8), uint8_t(version),
                                uint8_t(strength >> 8), uint8_t(strength) };
    out.insert(out.end(), std::begin(segment), std::end(segment));
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// Sum over the internal 8-pixel block edges of |difference| across each
// edge of the green channel, both directions.
int64_t blockEdgeEnergy(const Decoded& d)
{
    // Blocky images have their largest steps where two 8-pixel blocks meet, so a working filter
    // must lower this sum. A width of 20 is measured at columns 8 and 16, each against its left
    // neighbour; column 0 has none and is left out.
    int64_t sum = 0;
    auto g = [&](int32_t x, int32_t y) { return int(d.argb[size_t(y) * d.width + x] >> 8 & 0xFF); };
    for (int32_t y = 0; y < d.height; ++y)
        for (int32_t x = 8; x < d.width; x += 8)
            sum += std::abs(g(x, y) - g(x - 1, y));
    for (int32_t y = 8; y < d.height; y += 8)
        for (int32_t x = 0; x < d.width; ++x)
            sum += std::abs(g(x, y) - g(x, y - 1));
    return sum;
}

// A grey image written by cjpeg.
Bytes cjpegGrey(int32_t width, int32_t height)
{
    Bytes pgm;
    std::string header = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    pgm.assign(header.begin(), header.end());
    // The values change every 7 pixels along a row and by 13 from row to row, out of step with the
    // 8-pixel blocks, so blocks are not flat. The pixel at (14, 2) is 2 + 26 = 28.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pgm.push_back(uint8_t((x / 7 + y * 13) & 0xFF));
    std::string in = tempPath("grey.pgm");
    writeFile(in, pgm);
    ToolResult r = runTool("cjpeg -grayscale '" + in + "'");
    // The input is removed before the result is checked, so it does not stay behind when cjpeg
    // fails.
    std::remove(in.c_str());
    EXPECT_TRUE(r.ran) << "cjpeg failed";
    return r.output;
}

// Offset of the first SOF0..SOF2 segment, or 0.
size_t sofOffset(const Bytes& jpeg)
{
    // Starts behind the two bytes of SOI, which also leaves 0 free to mean that nothing was found.
    // The bound guarantees that the height and width fields of a returned segment, up to offset 8,
    // lie inside the data.
    for (size_t at = 2; at + 9 < jpeg.size();) {
        if (jpeg[at] != 0xFF)
            return 0;
        uint8_t marker = jpeg[at + 1];
        if (marker >= 0xC0 && marker <= 0xC2)
            return at;
        // The stored length includes its own two bytes but not the marker's, so a length of 16
        // moves on by 18.
        at += 2 + (size_t(jpeg[at + 2]) << 8 | jpeg[at + 3]);
    }
    return 0;
}

// Rewrites only the announced size; the coded data still belongs to the old one, so this suits
// tests where the decoder gives up early. The height comes before the width, both high byte first:
// a width of 65501 becomes 0xFF, 0xDD. When no frame header is found, the failure is recorded and
// the bytes stay as they are, but the calling test goes on.
void setFrameSize(Bytes& jpeg, uint16_t width, uint16_t height)
{
    size_t at = sofOffset(jpeg);
    ASSERT_NE(at, 0u);
    jpeg[at + 5] = uint8_t(height >> 8);
    jpeg[at + 6] = uint8_t(height);
    jpeg[at + 7] = uint8_t(width >> 8);
    jpeg[at + 8] = uint8_t(width);
}

struct GoJpeg {
    const char* name;
    // Largest channel difference from djpeg: 0, or 1 for inverted CMYK,
    // which djpeg writes as round(c x k / 255) and the decoder by its
    // integer form.
    int tolerance;
};

class GoJpegs : public ::testing::TestWithParam<GoJpeg> { };

} // namespace

// Baseline, progressive, every subsampling, grey, RGB and CMYK: equal to
// djpeg.
TEST_P(GoJpegs, EqualDjpegWithoutDeblocking)
{
    std::string path = goTestFile(std::string("image/testdata/") + GetParam().name);
    Decoded d = decodeBytes(readFile(path));
    ASSERT_TRUE(d.ok);
    Pnm expected = djpeg(path);
    // The sizes are compared first and stop the test on a mismatch, because the channel comparison
    // looks only at the pixels both images have.
    ASSERT_EQ(d.width, expected.width);
    ASSERT_EQ(d.height, expected.height);
    EXPECT_LE(maxChannelDifference(d.argb, expected.argb), GetParam().tolerance);
}

// The truncated progressive file is held to the same tolerance of 0, so the decoder has to fill in
// the missing data exactly as djpeg does.
INSTANTIATE_TEST_SUITE_P(Files, GoJpegs,
                         ::testing::Values(GoJpeg { "video-001.jpeg", 0 }, GoJpeg { "video-001.progressive.jpeg", 0 },
                                           GoJpeg { "video-001.221212.jpeg", 0 }, GoJpeg { "video-001.q50.410.jpeg", 0 },
                                           GoJpeg { "video-001.q50.410.progressive.jpeg", 0 },
                                           GoJpeg { "video-001.q50.411.jpeg", 0 },
                                           GoJpeg { "video-001.q50.411.progressive.jpeg", 0 },
                                           GoJpeg { "video-001.q50.420.jpeg", 0 },
                                           GoJpeg { "video-001.q50.420.progressive.jpeg", 0 },
                                           GoJpeg { "video-001.q50.422.jpeg", 0 },
                                           GoJpeg { "video-001.q50.422.progressive.jpeg", 0 },
                                           GoJpeg { "video-001.q50.440.jpeg", 0 },
                                           GoJpeg { "video-001.q50.440.progressive.jpeg", 0 },
                                           GoJpeg { "video-001.q50.444.jpeg", 0 },
                                           GoJpeg { "video-001.q50.444.progressive.jpeg", 0 },
                                           GoJpeg { "video-001.rgb.jpeg", 0 },
                                           GoJpeg { "video-001.separate.dc.progression.jpeg", 0 },
                                           GoJpeg { "video-001.separate.dc.progression.progressive.jpeg", 0 },
                                           GoJpeg { "video-001.progressive.truncated.jpeg", 0 },
                                           GoJpeg { "video-005.gray.jpeg", 0 }, GoJpeg { "video-005.gray.q50.jpeg", 0 },
                                           GoJpeg { "video-005.gray.q50.progressive.jpeg", 0 },
                                           GoJpeg { "video-005.gray.q50.2x2.jpeg", 0 },
                                           GoJpeg { "video-005.gray.q50.2x2.progressive.jpeg", 0 },
                                           GoJpeg { "video-001.cmyk.jpeg", 1 }));

// The frame header's 16-bit fields could announce sides up to 65535, so 65500 is the library's
// limit and not the format's. The test takes the last accepted width and the first refused one.
TEST(JpegDecoder, SidesAbove65500FailAsTooBigAndUpTo65500Decode)
{
    Bytes jpeg = cjpegGrey(65500, 10);
    ASSERT_FALSE(jpeg.empty());
    // A strength of 256 sends the widest image through the deblocking filter too, whose buffers
    // also have to cope with that width.
    for (uint16_t deblocking : { 0, 256 }) {
        Decoded d = decodeBytes(jpeg, deblocking);
        ASSERT_TRUE(d.ok) << deblocking;
        EXPECT_EQ(d.width, 65500);
        EXPECT_EQ(d.height, 10);
    }
    std::string path = tempPath("wide.jpg");
    writeFile(path, jpeg);
    Pnm expected = djpeg(path);
    std::remove(path.c_str());
    EXPECT_EQ(maxChannelDifference(decodeBytes(jpeg).argb, expected.argb), 0);

    Bytes tooWide = jpeg;
    // Patching the header of a valid file is enough, since the size is refused before any coded
    // data matters.
    setFrameSize(tooWide, 65501, 10);
    Decoded failed = decodeBytes(tooWide);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.messageCode, JERR_IMAGE_TOO_BIG);

    // The header reader fails the same way but knows the announced size.
    JpegDecoder decoder;
    JpegReader reader = jpegReaderOf(tooWide.data(), tooWide.size());
    bool incomplete = false;
    EXPECT_FALSE(decoder.readHeader(reader, incomplete));
    // Too big is a final failure and must not be reported like a header whose data has yet to
    // arrive.
    EXPECT_FALSE(incomplete);
    EXPECT_EQ(decoder.messageCode(), JERR_IMAGE_TOO_BIG);
    EXPECT_EQ(decoder.imageWidth(), 65501);
}

// A baseline file cut short: the full size, and once the cut lies past the
// first rows, those rows as in the whole file.
TEST(JpegDecoder, TruncatedFileGivesFullSizeImage)
{
    Bytes whole = goFile("video-001.jpeg");
    Decoded full = decodeBytes(whole);
    ASSERT_TRUE(full.ok);
    // The cuts leave half the file, all but its last 3 bytes, and 400 bytes counted from the start
    // of the frame header.
    for (size_t cut : { whole.size() / 2, whole.size() - 3, sofOffset(whole) + 400 }) {
        Bytes part(whole.begin(), whole.begin() + ptrdiff_t(cut));
        Decoded d = decodeBytes(part);
        ASSERT_TRUE(d.ok) << cut;
        EXPECT_EQ(d.width, full.width);
        EXPECT_EQ(d.height, full.height);
        // A cut before the middle may fall within the first rows, so only the size is checked for
        // it.
        if (cut < whole.size() / 2)
            continue;
        // The index has no row part, so this compares the top row alone.
        for (int32_t x = 0; x < d.width; ++x)
            ASSERT_EQ(d.argb[x], full.argb[x]) << cut;
    }
}

TEST(JpegDecoder, DataEndingInsideTheHeaderIsIncomplete)
{
    Bytes whole = goFile("video-001.jpeg");
    ASSERT_GT(sofOffset(whole), 0u);
    // The cuts leave nothing, half of SOI, SOI alone, 40 bytes, and a frame header that ends after
    // its precision byte, just before the height. Each must count as incomplete, not as broken.
    for (size_t cut : { size_t(0), size_t(1), size_t(2), size_t(40), sofOffset(whole) + 5 }) {
        Bytes part(whole.begin(), whole.begin() + ptrdiff_t(cut));
        Decoded d = decodeBytes(part);
        EXPECT_FALSE(d.ok) << cut;
        EXPECT_TRUE(d.headerIncomplete) << cut;

        // The same holds when only the header is asked for, without a store.
        JpegDecoder decoder;
        JpegReader reader = jpegReaderOf(part.data(), part.size());
        bool incomplete = false;
        EXPECT_FALSE(decoder.readHeader(reader, incomplete)) << cut;
        EXPECT_TRUE(incomplete) << cut;
        EXPECT_EQ(decoder.lastStatus(), kQxJpegHeaderIncomplete);
    }
    // Here the first two bytes are present and wrong, so more data could not help: the failure
    // must name the missing SOI and not claim an incomplete header.
    Decoded bad = decodeBytes(Bytes { 0x89, 'P', 'N', 'G', 0, 0, 0, 0 });
    EXPECT_FALSE(bad.ok);
    EXPECT_FALSE(bad.headerIncomplete);
    EXPECT_EQ(bad.messageCode, JERR_NO_SOI);
}

// Tables in one stream, the image without them in another (a movie's two
// tags): the decoder keeps the tables.
TEST(JpegDecoder, TablesOnlyStreamThenAbbreviatedImage)
{
    Bytes whole = goFile("video-001.jpeg");
    // Each part is a stream of its own and needs its own SOI.
    Bytes tables { 0xFF, 0xD8 }, image { 0xFF, 0xD8 };
    for (size_t at = 2; at + 4 <= whole.size();) {
        uint8_t marker = whole[at + 1];
        // Coded data follows the scan header without a length of its own, so walking by segments
        // ends here and the rest, including EOI, goes to the image as it is.
        if (marker == 0xDA) {
            image.insert(image.end(), whole.begin() + ptrdiff_t(at), whole.end());
            break;
        }
        size_t end = at + 2 + (size_t(whole[at + 2]) << 8 | whole[at + 3]);
        // Quantisation tables (0xDB) and Huffman tables (0xC4) go to the first stream, all other
        // segments to the image, in their original order.
        Bytes& target = marker == 0xDB || marker == 0xC4 ? tables : image;
        target.insert(target.end(), whole.begin() + ptrdiff_t(at), whole.begin() + ptrdiff_t(end));
        at = end;
    }
    tables.insert(tables.end(), { 0xFF, 0xD9 });
    // Without a table the stream would be just SOI and EOI, 4 bytes, and the test would prove
    // nothing.
    ASSERT_GT(tables.size(), 100u);

    JpegDecoder decoder;
    JpegReader tableReader = jpegReaderOf(tables.data(), tables.size());
    bool incomplete = false;
    // A stream of tables alone counts as a successful header read. The same decoder object has to
    // go on to the image, since it is what holds the tables.
    ASSERT_TRUE(decoder.readHeader(tableReader, incomplete));
    JpegReader imageReader = jpegReaderOf(image.data(), image.size());
    decoder.setSource(imageReader);
    render::SBitmapCore store;
    ASSERT_TRUE(decoder.decode(store, incomplete, 0, 1));
    Decoded full = decodeBytes(whole);
    store.lockBits(false);
    // One comparison covers the whole image because the 32-bit rows are expected to follow each
    // other without gaps, as they do in argb.
    EXPECT_EQ(std::memcmp(store.getBits(), full.argb.data(), full.argb.size() * 4), 0);
    store.unlockBits();

    // Without the tables the image cannot decode.
    EXPECT_FALSE(decodeBytes(image).ok);
}

// After the image the reader ends behind the application segments that
// follow it.
TEST(JpegDecoder, ReaderEndsAfterTrailingApplicationSegments)
{
    Bytes whole = goFile("video-001.jpeg");
    // An APP1 segment of length 4 takes 6 bytes with its marker. In the third case an APP15 of
    // length 2 adds 4, which makes 10, and the reader stops before 0xC0, which is no application
    // marker. The fourth announces 40 bytes but has only 2 behind its length, so the reader
    // overruns. The last begins with SOI, which is not skipped.
    struct Case {
        Bytes trailer;
        size_t consumed; // bytes of the trailer the reader ends after
        bool overrun;
    } cases[] = {
        { {}, 0, false },
        { { 0xFF, 0xE1, 0, 4, 'a', 'b' }, 6, false },
        { { 0xFF, 0xE1, 0, 4, 'a', 'b', 0xFF, 0xEF, 0, 2, 0xFF, 0xC0 }, 10, false },
        { { 0xFF, 0xE2, 0, 40, 1, 2 }, 0, true },
        { { 0xFF, 0xD8, 0, 4, 1, 2 }, 0, false },
    };
    for (const Case& c : cases) {
        Bytes data = whole;
        data.insert(data.end(), c.trailer.begin(), c.trailer.end());
        JpegDecoder decoder;
        JpegReader reader = jpegReaderOf(data.data(), data.size());
        // The decoder works on this very reader, so its position and overrun can be read after the
        // decode.
        decoder.setSource(reader);
        render::SBitmapCore store;
        bool incomplete = false;
        ASSERT_TRUE(decoder.decode(store, incomplete, 0, 1));
        size_t expected = whole.size() + c.consumed;
        // Where no trailer segment is consumed, the exact end is left open; the reader just may
        // not stop before the image's end.
        if (c.consumed == 0)
            EXPECT_GE(reader.position, whole.size()) << c.trailer.size();
        else
            EXPECT_EQ(reader.position, expected) << c.trailer.size();
        EXPECT_EQ(reader.overrun != 0, c.overrun) << c.trailer.size();
    }
}

// A strength in the stream turns the filter on by itself; a segment of
// another version is ignored; the caller's value scales the stream's.
TEST(JpegDecoder, StreamStrengthTurnsTheFilterOn)
{
    Bytes plain = goFile("video-001.q50.420.jpeg");
    Decoded reference = decodeBytes(plain);
    ASSERT_TRUE(reference.ok);

    // The caller passes 0 here and the stream's 256 still takes effect in full, so a caller's 0
    // means no scaling rather than filter off.
    Decoded stream = decodeBytes(withStrengthSegment(plain, 0, 256));
    ASSERT_TRUE(stream.ok);
    EXPECT_NE(stream.argb, reference.argb);
    // One changed pixel would satisfy the inequality above; a drop of more than a tenth shows that
    // the block edges really get smoother.
    EXPECT_LT(blockEdgeEnergy(stream), blockEdgeEnergy(reference) * 9 / 10);
    // Pins the filter's exact output. A wanted change to the filter needs a new value, which the
    // failure message prints in hex.
    EXPECT_EQ(fnv1a(stream.argb), 0x759c18c61f441b58ull) << std::hex << fnv1a(stream.argb);

    // The caller's 1.0 without a segment is the same strength.
    EXPECT_EQ(decodeBytes(plain, 256).argb, stream.argb);
    // Caller 2.0 over a stream 0.5 is 1.0 as well.
    EXPECT_EQ(decodeBytes(withStrengthSegment(plain, 0, 128), 512).argb, stream.argb);
    // Version 1 is not ours: no filter.
    EXPECT_EQ(decodeBytes(withStrengthSegment(plain, 1, 256)).argb, reference.argb);
    // A stream strength of 0 with the caller's 0: no filter.
    EXPECT_EQ(decodeBytes(withStrengthSegment(plain, 0, 0)).argb, reference.argb);

    Bytes grey = goFile("video-005.gray.q50.jpeg");
    Decoded greyPlain = decodeBytes(grey);
    Decoded greyFiltered = decodeBytes(withStrengthSegment(grey, 0, 512));
    ASSERT_TRUE(greyFiltered.ok);
    EXPECT_LT(blockEdgeEnergy(greyFiltered), blockEdgeEnergy(greyPlain));
    // Filtering must keep a grey image grey: alpha 0xFF and three equal colour bytes in every
    // pixel.
    for (uint32_t p : greyFiltered.argb)
        ASSERT_TRUE((p >> 24) == 0xFF && (p & 0xFF) == (p >> 8 & 0xFF) && (p & 0xFF) == (p >> 16 & 0xFF));
    EXPECT_EQ(fnv1a(greyFiltered.argb), 0x97fd39b9d31c708aull) << std::hex << fnv1a(greyFiltered.argb);
}

// Colour spaces the filter does not handle decode as without it.
TEST(JpegDecoder, FilterLeavesRgbAndCmykStreamsAlone)
{
    for (const char* name : { "video-001.rgb.jpeg", "video-001.cmyk.jpeg" }) {
        Bytes b = goFile(name);
        EXPECT_EQ(decodeBytes(b, 512).argb, decodeBytes(b).argb) << name;
    }
}

// The filter's planes would exceed the buffer limit: refused before the
// store is allocated. The same header decodes without the filter.
TEST(JpegDecoder, DeblockingPlanesAboveTheBufferLimitAreRefused)
{
    Bytes jpeg = goFile("video-001.q50.444.jpeg");
    // Both sides are below 65500, so the size limit does not come into play. Without subsampling,
    // three planes of 19000 x 19000 samples make 1,083,000,000 in all.
    setFrameSize(jpeg, 19000, 19000);
    JpegDecoder decoder;
    JpegReader reader = jpegReaderOf(jpeg.data(), jpeg.size());
    decoder.setSource(reader);
    render::SBitmapCore store;
    bool incomplete = false;
    EXPECT_FALSE(decoder.decode(store, incomplete, 256, 1));
    // A refusal after the allocation would leave bits behind in the store.
    EXPECT_FALSE(store.hasBits());
    EXPECT_FALSE(incomplete);
}

// A store that already has pixels of another size is not written.
TEST(JpegDecoder, StoreOfAnotherSizeIsRefused)
{
    Bytes jpeg = goFile("video-001.jpeg");
    render::SBitmapCore store;
    ASSERT_TRUE(store.setup(render::kBitmap32, 10, 10, nullptr, false, false));
    JpegDecoder decoder;
    JpegReader reader = jpegReaderOf(jpeg.data(), jpeg.size());
    decoder.setSource(reader);
    bool incomplete = false;
    EXPECT_FALSE(decoder.decode(store, incomplete, 0, 1));
    // The refusal must leave the caller's store in place and not release it.
    EXPECT_TRUE(store.hasBits());
}

// One decoder, several images: a failure in the middle leaves it usable.
TEST(JpegDecoder, DecoderIsReusableAfterSuccessAndFailure)
{
    Bytes colour = goFile("video-001.jpeg");
    Bytes grey = goFile("video-005.gray.jpeg");
    // The segments ahead of the frame header come from a good file, so the decoder has already
    // taken them in when it fails. A length of 5 leaves 3 bytes for fields that need at least 6.
    Bytes broken(colour.begin(), colour.begin() + ptrdiff_t(sofOffset(colour)));
    broken.insert(broken.end(), { 0xFF, 0xC0, 0x00, 0x05, 0x01, 0x02 }); // a frame header too short
    JpegDecoder decoder;
    // The failure follows a success, and a grey image follows colour before colour returns, so
    // tables or component settings left over from an earlier image would show.
    const Bytes* sequence[] = { &colour, &broken, &grey, &colour };
    for (const Bytes* data : sequence) {
        JpegReader reader = jpegReaderOf(data->data(), data->size());
        decoder.setSource(reader);
        // Each image gets a new store, because one that holds pixels of another size would be
        // refused.
        render::SBitmapCore store;
        bool incomplete = false;
        bool ok = decoder.decode(store, incomplete, 0, 1);
        EXPECT_EQ(ok, data != &broken);
        if (!ok)
            continue;
        // The result has to be the same as from a decoder that has seen no other image.
        Decoded fresh = decodeBytes(*data);
        store.lockBits(false);
        EXPECT_EQ(std::memcmp(store.getBits(), fresh.argb.data(), fresh.argb.size() * 4), 0);
        store.unlockBits();
    }
}
