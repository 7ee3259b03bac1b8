// The PNG reader on hand-made files: the header's checks, the size limits,
// the ancillary chunks' rules (gamma by content version, colour keys,
// palette alpha), damaged chunks and the decode's special cases.

#include "player/loading/images/png/PngReader.h"
#include "tests/player/loading/images/ImageTestSupport.h"
#include "tests/player/loading/images/png/PngBytes.h"
#include "tests/player/loading/images/png/PngDecode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

// Builds small PNG files in memory, runs them through PngReader and compares the resulting flags
// and pixels with values written out by hand. Header cases go through headerAccepted, which stops
// after readHeader, while decode cases mostly go through decodePng, which also copies the drawn
// pixels out as ARGB words. Many bad files differ from a good one in a single field or byte, so a
// refusal can be tied to that change. The tests share g_players and pick a player by content
// version, because the size limits and the gamma rule depend on it.
ImagePlayers g_players;

class PngReaderTest : public ::testing::Test {
protected:
    // Called once after the suite's last test, so the players are shared between tests and let go
    // before static destruction begins.
    static void TearDownTestSuite() { g_players.reset(); }
    CorePlayer& player(int version = kCurrentContent) { return g_players.player(version); }
};

// An 8-bit grey image of one row.
Bytes greyRow(std::initializer_list<uint8_t> samples)
{
    // The leading 0 is PNG's filter type None, so the samples reach the image unchanged: greyRow({
    // 9 }) gives the bytes 0, 9.
    Bytes row { 0 };
    row.insert(row.end(), samples);
    return row;
}

bool headerAccepted(const Bytes& file, CorePlayer& player)
{
    // A null store is enough here because decode is never called.
    PngReader reader(file.data(), uint32_t(file.size()), nullptr, player);
    return reader.readHeader();
}

TEST_F(PngReaderTest, HeaderAcceptsExactlyTheColourTypesAndDepthsOfTheFormat)
{
    struct Case {
        uint8_t type;
        std::vector<uint8_t> good;
    };
    // Types 1, 5 and 7 have empty lists, so each depth tried with them must be refused.
    const Case cases[] = { { 0, { 1, 2, 4, 8, 16 } }, { 2, { 8, 16 } }, { 3, { 1, 2, 4, 8 } },
                           { 4, { 8, 16 } },          { 6, { 8, 16 } }, { 1, {} },
                           { 5, {} },                 { 7, {} } };
    // Depths 3, 12 and 32 appear in no list. Of the 64 combinations, 15 must be accepted.
    for (const Case& c : cases)
        for (uint8_t depth : { 1, 2, 3, 4, 8, 12, 16, 32 }) {
            bool expected = std::find(c.good.begin(), c.good.end(), depth) != c.good.end();
            EXPECT_EQ(headerAccepted(PngBytes().ihdr(4, 4, depth, c.type).iend().bytes(), player()), expected)
                << "type " << int(c.type) << " depth " << int(depth);
        }
}

TEST_F(PngReaderTest, HeaderRefusesBadSignatureLayoutMethodsAndSizes)
{
    struct Case {
        const char* what;
        Bytes file;
        // Picks the player, and with it the size limits that apply to the file.
        int version;
        bool accepted;
    };
    // PngBytes::ihdr always writes 0 for compression and filter method, so the 13-byte body is put
    // together here. It still goes through chunk, which gives it a correct CRC, so a refusal comes
    // from the field under test.
    auto ihdrWith = [](uint8_t compression, uint8_t filter, uint8_t interlace) {
        Bytes body;
        putBigEndian32(body, 4);
        putBigEndian32(body, 4);
        body.insert(body.end(), { 8, 0, compression, filter, interlace });
        return PngBytes().chunk("IHDR", body).iend().bytes();
    };
    Bytes badSignature = PngBytes().ihdr(4, 4, 8, 0).bytes();
    badSignature[1] = 'Q';
    // No IEND follows, so the file's last byte is the low byte of the IHDR CRC. One flipped bit
    // there leaves the header fields intact.
    Bytes badCrc = PngBytes().ihdr(4, 4, 8, 0).bytes();
    badCrc.back() ^= 1;
    Bytes cut = PngBytes().ihdr(4, 4, 8, 0).bytes();
    // Leaves three of the four CRC bytes.
    cut.pop_back();
    // Limits are tested from both sides: 2880 and 2881, 8191 and 8192, and 32768 x 16384 = 2^29
    // against 32767 x 16384, which is 16384 pixels fewer. Several accepted files end right after
    // IHDR, so readHeader must not need a later chunk.
    const Case cases[] = {
        { "plain", PngBytes().ihdr(4, 4, 8, 0).iend().bytes(), kCurrentContent, true },
        { "bad signature", badSignature, kCurrentContent, false },
        { "IHDR CRC", badCrc, kCurrentContent, false },
        { "IHDR cut", cut, kCurrentContent, false },
        { "signature only", PngBytes().bytes(), kCurrentContent, false },
        { "first chunk not IHDR", PngBytes().chunk("gAMA", PngBytes::gamma(45455)).ihdr(4, 4, 8, 0).bytes(),
          kCurrentContent, false },
        { "IHDR of 12 bytes", PngBytes().chunk("IHDR", Bytes(12, 1)).bytes(), kCurrentContent, false },
        { "width 0", PngBytes().ihdr(0, 4, 8, 0).bytes(), kCurrentContent, false },
        { "height 0", PngBytes().ihdr(4, 0, 8, 0).bytes(), kCurrentContent, false },
        { "negative width", PngBytes().ihdr(int32_t(0x80000000u), 4, 8, 0).bytes(), kCurrentContent, false },
        { "compression 1", ihdrWith(1, 0, 0), kCurrentContent, false },
        { "filter method 1", ihdrWith(0, 1, 0), kCurrentContent, false },
        { "interlace 1", ihdrWith(0, 0, 1), kCurrentContent, true },
        { "interlace 2", ihdrWith(0, 0, 2), kCurrentContent, false },
        // The player's size check by content version.
        { "2880 wide, oldest rules", PngBytes().ihdr(2880, 1, 8, 0).bytes(), kOldestSizeRules, true },
        { "2881 wide, oldest rules", PngBytes().ihdr(2881, 1, 8, 0).bytes(), kOldestSizeRules, false },
        { "8191 wide, version 12", PngBytes().ihdr(8191, 1, 8, 0).bytes(), kOldContent, true },
        { "8192 wide, version 12", PngBytes().ihdr(8192, 1, 8, 0).bytes(), kOldContent, false },
        { "2^29 pixels", PngBytes().ihdr(32768, 16384, 8, 0).bytes(), kCurrentContent, false },
        { "under 2^29 pixels", PngBytes().ihdr(32767, 16384, 8, 0).bytes(), kCurrentContent, true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(headerAccepted(c.file, player(c.version)), c.accepted) << c.what;
}

TEST_F(PngReaderTest, FilteredDataAboveTheBufferLimitIsRefusedBeforeAllocation)
{
    // 16384 x 16384 RGBA at 16 bits passes the size check but needs 2 GiB
    // of filtered rows.
    Bytes file = PngBytes().ihdr(16384, 16384, 16, 6).idat(greyRow({ 1 })).iend().bytes();
    render::SBitmapCore store;
    PngReader reader(file.data(), uint32_t(file.size()), &store, player());
    // 16384 x 16384 is 2^28 pixels, within the header's limit, so the refusal has to come from
    // decode. A row takes 1 + 16384 * 8 = 131073 bytes, and 16384 rows make 2147500032, just above
    // 2^31.
    ASSERT_TRUE(reader.readHeader());
    EXPECT_FALSE(reader.decode());
    EXPECT_FALSE(store.hasBits());
}

TEST_F(PngReaderTest, GammaTableFollowsTheContentVersion)
{
    // Grey 0, 64, 128, 255 under gAMA 1.0 (exponent 1/2.2) and 1/2.2 (exponent
    // within 0.05 of 1). Values worked out by hand from the two rules.
    struct Case {
        uint32_t gamma;
        int version;
        std::vector<uint8_t> grey;
    };
    // For sample 64 under gAMA 100000, the old rule gives 255 * (64/256)^(1/2.2) = 135.8, cut to
    // 135; the current one divides by 255 and gives 136.03, cut to 136. The old rule never reaches
    // 255, since its largest input is 255/256.
    const Case cases[] = {
        { 100000, kOldContent, { 0, 135, 186, 254 } },
        { 100000, kCurrentContent, { 0, 136, 186, 255 } },
        { 45455, kOldContent, { 0, 63, 127, 254 } },
        { 45455, kCurrentContent, { 0, 64, 128, 255 } },   // the identity table
    };
    for (const Case& c : cases) {
        Bytes file = PngBytes()
                         .ihdr(4, 1, 8, 0)
                         .chunk("gAMA", PngBytes::gamma(c.gamma))
                         .idat(greyRow({ 0, 64, 128, 255 }))
                         .iend()
                         .bytes();
        DecodedPng d = decodePng(file, player(c.version));
        // pixels stays empty unless something was drawn, so this must stop the test before the
        // loop indexes it.
        ASSERT_TRUE(d.decoded && d.drawn);
        // Multiplying by 0x010101 copies the grey value into red, green and blue: 135 is 0x87 and
        // becomes 0xFF878787.
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(d.pixels[i], 0xFF000000u | c.grey[i] * 0x010101u)
                << "gAMA " << c.gamma << " version " << c.version << " sample " << i;
    }
    // A gAMA chunk of another length fails the decode.
    Bytes bad = PngBytes().ihdr(1, 1, 8, 0).chunk("gAMA", { 0, 1, 0 }).idat(greyRow({ 9 })).iend().bytes();
    EXPECT_FALSE(decodePng(bad, player()).decoded);
}

TEST_F(PngReaderTest, ColourKeysClearMatchingPixels)
{
    struct Case {
        const char* what;
        Bytes file;
        std::vector<uint32_t> pixels;
    };
    // 2-bit grey: samples 0, 1, 2, 3 packed in one byte; the key is grey 2.
    Bytes grey2 = PngBytes().ihdr(4, 1, 2, 0).chunk("tRNS", { 0, 2 }).idat({ 0, 0x1b }).iend().bytes();
    // 16-bit grey keyed on 0x12ff: the key is the high byte 0x12, so 0x1200
    // matches as well.
    Bytes grey16 = PngBytes()
                       .ihdr(3, 1, 16, 0)
                       .chunk("tRNS", { 0x12, 0xff })
                       .idat({ 0, 0x12, 0xff, 0x12, 0x00, 0x13, 0xff })
                       .iend()
                       .bytes();
    // 8-bit RGB keyed on (1, 2, 3) from the low bytes of the key's samples.
    Bytes rgb8 = PngBytes()
                     .ihdr(2, 1, 8, 2)
                     .chunk("tRNS", { 9, 1, 9, 2, 9, 3 })
                     .idat({ 0, 1, 2, 3, 1, 2, 4 })
                     .iend()
                     .bytes();
    // A keyed pixel is stored as 0, colour and alpha alike. The others are opaque: 2-bit sample 1
    // scales by 85 to 0x55, 16-bit sample 0x13ff keeps its high byte 0x13, and the second RGB
    // pixel misses the key by one in blue.
    const Case cases[] = {
        { "2-bit grey", grey2, { 0xFF000000u, 0xFF555555u, 0, 0xFFFFFFFFu } },
        { "16-bit grey", grey16, { 0, 0, 0xFF131313u } },
        { "8-bit RGB", rgb8, { 0, 0xFF010204u } },
    };
    for (const Case& c : cases) {
        DecodedPng d = decodePng(c.file, player());
        ASSERT_TRUE(d.decoded && d.drawn) << c.what;
        EXPECT_TRUE(d.hasAlpha) << c.what;
        EXPECT_EQ(d.pixels, c.pixels) << c.what;
    }
}

TEST_F(PngReaderTest, PaletteAlphaIsPremultipliedAndBadPalettesFail)
{
    // Three entries, so index 3 in the image data is the first one past the end. The tRNS chunk
    // covers entries 0 and 1 only.
    Bytes palette { 200, 100, 50, 10, 20, 30, 255, 255, 255 };
    Bytes file = PngBytes()
                     .ihdr(4, 1, 8, 3)
                     .chunk("PLTE", palette)
                     .chunk("tRNS", { 128, 0 })
                     .idat({ 0, 0, 1, 2, 3 })
                     .iend()
                     .bytes();
    // Entry 0 has alpha 128, so 200, 100, 50 become 100, 50, 25, which is 0x64, 0x32, 0x19 in the
    // first expected pixel.
    DecodedPng d = decodePng(file, player());
    ASSERT_TRUE(d.decoded && d.drawn);
    EXPECT_TRUE(d.hasAlpha);
    // (128 * c) >> 8; alpha 0 is 0; an entry without tRNS alpha is opaque;
    // an index past the palette is 0.
    EXPECT_EQ(d.pixels, (std::vector<uint32_t> { 0x80643219u, 0, 0xFFFFFFFFu, 0 }));

    struct Case {
        const char* what;
        Bytes file;
    };
    // The lengths sit just outside what is allowed: 769 is one more than 256 entries of three
    // bytes, and 257 is one alpha too many. A grey key takes 2 bytes and an RGB key 6.
    const Case failing[] = {
        { "no PLTE", PngBytes().ihdr(1, 1, 8, 3).idat({ 0, 0 }).iend().bytes() },
        { "PLTE not a multiple of 3", PngBytes().ihdr(1, 1, 8, 3).chunk("PLTE", Bytes(4)).idat({ 0, 0 }).iend().bytes() },
        { "PLTE of 769 bytes", PngBytes().ihdr(1, 1, 8, 3).chunk("PLTE", Bytes(769)).idat({ 0, 0 }).iend().bytes() },
        { "tRNS of 257 bytes",
          PngBytes().ihdr(1, 1, 8, 3).chunk("PLTE", Bytes(3)).chunk("tRNS", Bytes(257)).idat({ 0, 0 }).iend().bytes() },
        { "grey tRNS of 3 bytes", PngBytes().ihdr(1, 1, 8, 0).chunk("tRNS", Bytes(3)).idat({ 0, 0 }).iend().bytes() },
        { "RGB tRNS of 2 bytes", PngBytes().ihdr(1, 1, 8, 2).chunk("tRNS", Bytes(2)).idat({ 0, 0, 0, 0 }).iend().bytes() },
    };
    for (const Case& c : failing) {
        DecodedPng bad = decodePng(c.file, player());
        // The header has to pass, otherwise the two checks below would hold without decode having
        // run.
        EXPECT_TRUE(bad.header) << c.what;
        EXPECT_FALSE(bad.decoded) << c.what;
        EXPECT_FALSE(bad.drawn) << c.what;
    }
}

TEST_F(PngReaderTest, DamagedChunksEndTheScanAndTheImageComesFromWhatWasInflated)
{
    // Each row is filter byte 0 and two samples, so the rows hold 0 1, 10 11, 20 21 and 30 31. No
    // two pixels are equal, which makes a lost or shifted row visible.
    Bytes rows;
    for (uint8_t y = 0; y < 4; ++y)
        rows.insert(rows.end(), { 0, uint8_t(10 * y), uint8_t(10 * y + 1) });
    Bytes good = PngBytes().ihdr(2, 4, 8, 0).idat(rows).iend().bytes();
    DecodedPng reference = decodePng(good, player());
    // Without this, the comparisons below could succeed on two empty pixel lists.
    ASSERT_TRUE(reference.decoded && reference.drawn);

    // A bad CRC in a late ancillary chunk: same image.
    Bytes lateText = PngBytes().ihdr(2, 4, 8, 0).idat(rows).chunk("tEXt", { 'a', 0, 'b' }).iend().bytes();
    lateText[lateText.size() - 12 - 1] ^= 0x40;   // the tEXt CRC's last byte
    DecodedPng late = decodePng(lateText, player());
    EXPECT_TRUE(late.decoded);
    EXPECT_EQ(late.pixels, reference.pixels);

    // A bad CRC in the only IDAT: no image data, true with nothing drawn.
    Bytes badIdat = good;
    // An empty IEND takes 12 bytes (length, type and CRC), so the byte before it ends the
    // preceding chunk's CRC. The deflated data itself is untouched.
    badIdat[badIdat.size() - 12 - 1] ^= 1;
    DecodedPng none = decodePng(badIdat, player());
    EXPECT_TRUE(none.decoded);
    EXPECT_FALSE(none.drawn);

    // The image data split over two IDATs, the second damaged: the rows of
    // the first arrive, the rest stay zero (opaque black for grey).
    Bytes z = PngBytes::deflated(rows);
    size_t half = z.size() / 2;
    Bytes split = PngBytes()
                      .ihdr(2, 4, 8, 0)
                      .chunk("IDAT", Bytes(z.begin(), z.begin() + half))
                      .chunk("IDAT", Bytes(z.begin() + half, z.end()))
                      .iend()
                      .bytes();
    // Decoded undamaged first, to show that the split alone changes nothing and that a later
    // difference comes from the flipped CRC bit.
    DecodedPng whole = decodePng(split, player());
    EXPECT_EQ(whole.pixels, reference.pixels);
    split[split.size() - 12 - 1] ^= 1;
    DecodedPng partial = decodePng(split, player());
    ASSERT_TRUE(partial.decoded && partial.drawn);
    EXPECT_NE(partial.pixels, reference.pixels);
    // The intact image ends in sample 31, 0xFF1F1F1F, so black here means the last sample never
    // arrived.
    EXPECT_EQ(partial.pixels.back(), 0xFF000000u);

    // A corrupt zlib stream fails.
    Bytes corrupt = PngBytes().ihdr(2, 4, 8, 0).chunk("IDAT", { 0x78, 0x9c, 0xff, 0xff, 0xff }).iend().bytes();
    // 0x78 0x9c is a valid zlib header. The 0xff after it selects deflate's reserved block type 3,
    // so inflate reports a data error.
    EXPECT_FALSE(decodePng(corrupt, player()).decoded);
    // Empty IDAT chunks carry nothing and break nothing.
    Bytes empties = PngBytes()
                        .ihdr(2, 4, 8, 0)
                        .chunk("IDAT", {})
                        .chunk("IDAT", Bytes(z.begin(), z.begin() + half))
                        .chunk("IDAT", {})
                        .chunk("IDAT", Bytes(z.begin() + half, z.end()))
                        .iend()
                        .bytes();
    // The empty chunks stand before the stream and in the middle of it, so a zero-length IDAT must
    // not be taken for its end.
    EXPECT_EQ(decodePng(empties, player()).pixels, reference.pixels);
}

TEST_F(PngReaderTest, FilterValuesAboveFourLeaveTheBytes)
{
    // PNG defines filters 0 to 4, while these rows use 7 and 9. If 9 were treated as Up, the
    // second row would begin with 1 + 4 = 5 instead of 4.
    Bytes file = PngBytes().ihdr(3, 2, 8, 0).idat({ 7, 1, 2, 3, 9, 4, 5, 6 }).iend().bytes();
    DecodedPng d = decodePng(file, player());
    ASSERT_TRUE(d.drawn);
    EXPECT_EQ(d.pixels, (std::vector<uint32_t> { 0xFF010101u, 0xFF020202u, 0xFF030303u, 0xFF040404u,
                                                 0xFF050505u, 0xFF060606u }));
}

TEST_F(PngReaderTest, FileWithoutImageDataAndStoreWithPixelsDrawNothing)
{
    Bytes noData = PngBytes().ihdr(2, 2, 8, 0).iend().bytes();
    DecodedPng d = decodePng(noData, player());
    // True from decode does not mean an image exists; hasBits on the store tells that.
    EXPECT_TRUE(d.decoded);
    EXPECT_FALSE(d.drawn);

    Bytes file = PngBytes().ihdr(1, 1, 8, 0).idat({ 0, 200 }).iend().bytes();
    render::SBitmapCore store;
    // The store gets its pixels before the reader sees it, which is the condition under test.
    ASSERT_TRUE(store.setup(5, 1, 1, nullptr, false, false));
    store.lockBits(true);
    // Grey 200 would be drawn as 0xFFC8C8C8, so the marker can survive only if decode leaves the
    // pixel alone.
    uint32_t marker = 0x12345678;
    memcpy(store.getBits(), &marker, 4);
    store.unlockBits();
    PngReader reader(file.data(), uint32_t(file.size()), &store, player());
    ASSERT_TRUE(reader.readHeader());
    EXPECT_TRUE(reader.decode());
    store.lockBits(false);
    uint32_t after;
    // Copied out while the bits are locked, so the comparison does not use the pointer after
    // unlockBits.
    memcpy(&after, store.getBits(), 4);
    store.unlockBits();
    EXPECT_EQ(after, marker);
}

} // namespace
} // namespace coreplayer::test
