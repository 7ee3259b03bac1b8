// The screen-video decoder over hand-made packets: the header and the
// grid, block records of both versions, palettes and colour codes, primed
// streams, bands, key images and the failures.

#include "media/video/codecs/screenvideo/ScreenVideoDecoder.h"
#include "tests/media/video/codecs/ScreenVideoWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace media::video {
namespace {

using test::appendRecord;
using test::Bytes;
using test::primedDeflateOf;
using test::screenHeader;
using test::solidPixels;
using test::version2Body;
using test::zlibOf;

// The painted picture, top-down, as 0xAARRGGBB words.
std::vector<uint32_t> picture(const ScreenVideoDecoder& d)
{
    std::vector<uint32_t> out(size_t(d.imageWidth()) * size_t(d.imageHeight()), 0x12345678);
    d.paint(reinterpret_cast<uint8_t*>(out.data()), d.imageWidth() * 4, false);
    return out;
}

uint32_t at(const ScreenVideoDecoder& d, int x, int y) { return picture(d)[size_t(y) * size_t(d.imageWidth()) + size_t(x)]; }

// A decoder configured from the packet's own header, then the packet decoded.
int decode(ScreenVideoDecoder& d, const Bytes& packet)
{
    ScreenVideoHeader h;
    if (!ScreenVideoDecoder::readHeader(packet.data(), packet.size(), h) ||
        d.configure(h.imageWidth, h.imageHeight, h.blockWidth, h.blockHeight) != 1)
        return -100;
    return d.decodePacket(packet.data(), packet.size(), h.codecId);
}

TEST(ScreenVideoHeader, FieldsAndGrid)
{
    struct Case {
        Bytes header;
        int frameType, codec, blockWidth, imageWidth, blockHeight, imageHeight, columns, rows;
    };
    const Case cases[] = {
        { { 0x13, 0x30, 0x40, 0x20, 0x30 }, 1, 3, 64, 64, 48, 48, 1, 1 },
        { { 0x26, 0x30, 0x64, 0x30, 0x46 }, 2, 6, 64, 100, 64, 70, 2, 2 },
        { { 0x13, 0xFF, 0xFF, 0x0F, 0xFF }, 1, 3, 256, 4095, 16, 4095, 16, 256 },
    };
    for (const Case& c : cases) {
        ScreenVideoHeader h;
        ASSERT_TRUE(ScreenVideoDecoder::readHeader(c.header.data(), c.header.size(), h));
        EXPECT_EQ(h.frameType, c.frameType);
        EXPECT_EQ(h.codecId, c.codec);
        EXPECT_EQ(h.blockWidth, c.blockWidth);
        EXPECT_EQ(h.imageWidth, c.imageWidth);
        EXPECT_EQ(h.blockHeight, c.blockHeight);
        EXPECT_EQ(h.imageHeight, c.imageHeight);
        ScreenVideoDecoder d;
        ASSERT_EQ(d.configure(h.imageWidth, h.imageHeight, h.blockWidth, h.blockHeight), 1);
        EXPECT_EQ(d.columns(), c.columns);
        EXPECT_EQ(d.rows(), c.rows);
    }
    ScreenVideoHeader h;
    const uint8_t four[] = { 0x13, 0x30, 0x40, 0x20 };
    EXPECT_FALSE(ScreenVideoDecoder::readHeader(four, sizeof four, h));
}

TEST(ScreenVideoGrid, RemaindersSitInTheRightColumnAndTopRow)
{
    ScreenVideoDecoder d;
    ASSERT_EQ(d.configure(100, 70, 64, 64), 1);
    EXPECT_EQ(d.blockAt(0, 0)->width, 64);
    EXPECT_EQ(d.blockAt(0, 1)->width, 36);
    EXPECT_EQ(d.blockAt(0, 0)->height, 64);
    EXPECT_EQ(d.blockAt(1, 0)->height, 6);
    EXPECT_EQ(d.blockAt(2, 0), nullptr);
    EXPECT_EQ(d.blockAt(0, 2), nullptr);
    int32_t remainder = -1;
    EXPECT_EQ(ceilDiv(100, 64, &remainder), 2);
    EXPECT_EQ(remainder, 36);
    EXPECT_EQ(ceilDiv(128, 64, &remainder), 2);
    EXPECT_EQ(remainder, 0);

    // Grid order runs from the bottom row up, left to right; the top row
    // lands at the top of the picture.
    const uint32_t colours[] = { 0x102030, 0x405060, 0x708090, 0xA0B0C0 };
    Bytes packet = screenHeader(1, 3, 64, 100, 64, 70);
    for (int r = 0, i = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c, ++i)
            appendRecord(packet, zlibOf(solidPixels(d.blockAt(r, c)->width, d.blockAt(r, c)->height, colours[i])));
    EXPECT_EQ(decode(d, packet), int(packet.size()) - 5);
    const std::vector<uint32_t> p = picture(d);
    EXPECT_EQ(p[0], 0xFF708090u);                 // top left: grid row 1, column 0
    EXPECT_EQ(p[99], 0xFFA0B0C0u);                // top right
    EXPECT_EQ(p[5 * 100 + 64], 0xFFA0B0C0u);      // last row of the top grid row
    EXPECT_EQ(p[6 * 100 + 63], 0xFF102030u);      // first row of the bottom grid row
    EXPECT_EQ(p[69 * 100 + 99], 0xFF405060u);     // bottom right
}

TEST(ScreenVideoGrid, BlocksWithoutDataPaintBlackAndARebuildEmptiesTheGrid)
{
    ScreenVideoDecoder d;
    Bytes packet = screenHeader(1, 3, 16, 32, 16, 16);
    appendRecord(packet, zlibOf(solidPixels(16, 16, 0xFFFFFF)));
    appendRecord(packet, {});
    ASSERT_EQ(decode(d, packet), int(packet.size()) - 5);
    EXPECT_EQ(at(d, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(at(d, 16, 0), 0xFF000000u);
    EXPECT_EQ(d.configure(32, 16, 16, 16), 1);   // the same sizes keep the blocks
    EXPECT_EQ(at(d, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(d.configure(32, 32, 16, 16), 1);   // other sizes rebuild
    EXPECT_EQ(d.rows(), 2);
    EXPECT_EQ(at(d, 0, 16), 0xFF000000u);
    EXPECT_EQ(d.configure(0, 16, 16, 16), 0);
}

TEST(ScreenVideoBlocks, ASizeOfZeroKeepsTheBlockInBothVersions)
{
    for (const int codec : { 3, 6 }) {
        ScreenVideoDecoder d;
        Bytes first = screenHeader(1, codec, 16, 16, 16, 16);
        if (codec == 6)
            first.push_back(0);
        const Bytes pixels = zlibOf(solidPixels(16, 16, 0x336699));
        appendRecord(first, codec == 6 ? version2Body(0, pixels) : pixels);
        ASSERT_GT(decode(d, first), 0) << codec;
        Bytes unchanged = screenHeader(2, codec, 16, 16, 16, 16);
        if (codec == 6)
            unchanged.push_back(0);
        appendRecord(unchanged, {});
        EXPECT_EQ(decode(d, unchanged), 2) << codec;
        EXPECT_EQ(at(d, 7, 7), 0xFF336699u) << codec;
        EXPECT_FALSE(codec == 6 && d.blockAt(0, 0)->updated);
    }
}

// A one-block version-2 packet of 16 x 16 carrying 'body', after an optional palette record.
Bytes version2Packet(const Bytes& body, const Bytes* paletteRecord = nullptr, uint8_t flags = 0)
{
    Bytes packet = screenHeader(1, 6, 16, 16, 16, 16);
    packet.push_back(uint8_t(flags | (paletteRecord ? 1 : 0)));
    if (paletteRecord)
        packet.insert(packet.end(), paletteRecord->begin(), paletteRecord->end());
    appendRecord(packet, body);
    return packet;
}

constexpr uint8_t kDepth2 = 2 << 3;

TEST(ScreenVideoPalette, ColourCodesAndPaletteRecords)
{
    // 0x80 0x1F is the 15-bit colour 0x001F: blue 248; 0x05 is palette entry 5.
    ScreenVideoDecoder d;
    Bytes codes;
    for (int i = 0; i < 128; ++i) {
        codes.push_back(0x80);
        codes.push_back(0x1F);
    }
    for (int i = 0; i < 128; ++i)
        codes.push_back(0x05);
    ASSERT_GT(decode(d, version2Packet(version2Body(kDepth2, zlibOf(codes)))), 0);
    EXPECT_EQ(at(d, 0, 15), 0xFF0000F8u);   // first stored row is the picture's last
    EXPECT_EQ(at(d, 0, 7), 0xFFFFFFFFu);
    EXPECT_EQ(d.blockAt(0, 0)->previousIndexed.length, codes.size());

    struct Case {
        size_t bytes;
        bool replaces;
    };
    for (const Case c : { Case { 383, false }, Case { 385, false }, Case { 384, true } }) {
        ScreenVideoDecoder p;
        Bytes colours(c.bytes, 0);
        colours[15] = 0x11;   // entry 5 becomes 0x112233
        colours[16] = 0x22;
        colours[17] = 0x33;
        const Bytes stream = zlibOf(colours);
        Bytes record;
        appendRecord(record, stream);
        ASSERT_GT(decode(p, version2Packet(version2Body(kDepth2, zlibOf(Bytes(256, 0x05))), &record)), 0);
        EXPECT_EQ(at(p, 3, 3), c.replaces ? 0xFF112233u : 0xFFFFFFFFu) << c.bytes;
        EXPECT_EQ(p.palette()[5], c.replaces ? 0x112233u : 0xFFFFFFu) << c.bytes;
    }

    // A palette size of 0 or past the data consumes the two size bytes alone.
    for (const uint16_t size : { uint16_t(0), uint16_t(0x7FFF) }) {
        ScreenVideoDecoder z;
        const Bytes record { uint8_t(size >> 8), uint8_t(size) };
        Bytes packet = screenHeader(1, 6, 16, 16, 16, 16);
        packet.push_back(1);
        packet.insert(packet.end(), record.begin(), record.end());
        appendRecord(packet, {});
        EXPECT_EQ(decode(z, packet), 4) << size;
    }
}

// The block of a one-block 16 x 16 decoder after a first packet of distinct rows.
Bytes rowsPixels(uint32_t base)
{
    Bytes out;
    for (int row = 0; row < 16; ++row) {
        const Bytes line = solidPixels(16, 1, base + uint32_t(row));
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

TEST(ScreenVideoVersion2, BandsReplaceOnlyTheirRows)
{
    ScreenVideoDecoder d;
    ASSERT_GT(decode(d, version2Packet(version2Body(0, zlibOf(rowsPixels(0x100000))))), 0);
    const Bytes band = solidPixels(16, 3, 0xABCDEF);
    ASSERT_GT(decode(d, version2Packet(version2Body(0x04, zlibOf(band), 2, 3))), 0);
    for (int row = 0; row < 16; ++row) {
        const uint32_t expected = (row >= 2 && row <= 4) ? 0xFFABCDEFu : 0xFF100000u + uint32_t(row);
        EXPECT_EQ(at(d, 9, 15 - row), expected) << "stored row " << row;
    }
    EXPECT_TRUE(d.blockAt(0, 0)->updated);

    // The rows outside a later band are the last decoded ones, not the first packet's.
    ASSERT_GT(decode(d, version2Packet(version2Body(0x04, zlibOf(solidPixels(16, 2, 0x0000AA)), 6, 2))), 0);
    for (int row = 0; row < 16; ++row) {
        const uint32_t expected = (row >= 2 && row <= 4) ? 0xFFABCDEFu : (row >= 6 && row <= 7) ? 0xFF0000AAu : 0xFF100000u + uint32_t(row);
        EXPECT_EQ(at(d, 3, 15 - row), expected) << "stored row " << row;
    }

    // A band of no rows is an unchanged block; a band past the block fails.
    ASSERT_GT(decode(d, version2Packet(version2Body(0x04, zlibOf(band), 2, 0))), 0);
    EXPECT_FALSE(d.blockAt(0, 0)->updated);
    EXPECT_EQ(at(d, 9, 15 - 3), 0xFFABCDEFu);
    EXPECT_EQ(decode(d, version2Packet(version2Body(0x04, zlibOf(band), 14, 3))), -1);
}

TEST(ScreenVideoVersion2, PrimedStreamsContinueTheBlocksHistory)
{
    ScreenVideoDecoder d;
    const Bytes first = rowsPixels(0x200000);
    ASSERT_GT(decode(d, version2Packet(version2Body(0, zlibOf(first)))), 0);
    Bytes second = first;
    second[3 * 20] = 0x7F;   // one byte differs: pixel 20 gets blue 0x7F
    const Bytes primed = primedDeflateOf(second, first);
    ASSERT_LT(primed.size(), 40u);   // the stream leans on the history
    ASSERT_GT(decode(d, version2Packet(version2Body(0x01, primed))), 0);
    EXPECT_EQ(at(d, 4, 14), 0xFF20007Fu);   // pixel 20: stored row 1, column 4
    EXPECT_EQ(at(d, 5, 14), 0xFF200001u);

    // Priming by palette codes uses the previous codes, not the pixels.
    ScreenVideoDecoder p;
    const Bytes codes(256, 0x0A);
    ASSERT_GT(decode(p, version2Packet(version2Body(kDepth2, zlibOf(codes)))), 0);
    Bytes next = codes;
    next[0] = 0x0F;
    ASSERT_GT(decode(p, version2Packet(version2Body(kDepth2 | 0x01, primedDeflateOf(next, codes)))), 0);
    EXPECT_EQ(at(p, 0, 15), 0xFF00FF00u);
    EXPECT_EQ(at(p, 1, 15), 0xFFFF0000u);

    // A stream over a zlib header takes no dictionary (bit 1 alone).
    ASSERT_GT(decode(d, version2Packet(version2Body(0x02, zlibOf(first)))), 0);
    EXPECT_EQ(at(d, 4, 14), 0xFF200001u);
}

TEST(ScreenVideoVersion2, KeyImageIsASecondSetOfBlocks)
{
    ScreenVideoDecoder d;
    Bytes packet = version2Packet(version2Body(0, zlibOf(solidPixels(16, 16, 0x010101))), nullptr, 0x02);
    appendRecord(packet, version2Body(0, zlibOf(solidPixels(16, 16, 0x020202))));
    const int consumed = decode(d, packet);
    EXPECT_EQ(consumed, int(packet.size()) - 6);
    EXPECT_EQ(at(d, 0, 0), 0xFF020202u);

    // Without data after the first set the flag changes nothing.
    Bytes alone = version2Packet(version2Body(0, zlibOf(solidPixels(16, 16, 0x030303))), nullptr, 0x02);
    EXPECT_EQ(decode(d, alone), int(alone.size()) - 6);
    // A key image that fails fails the packet, and the first set stays.
    Bytes broken = version2Packet(version2Body(0, zlibOf(solidPixels(16, 16, 0x040404))), nullptr, 0x02);
    appendRecord(broken, version2Body(0, Bytes { 1, 2, 3 }));
    EXPECT_EQ(decode(d, broken), -1);
    EXPECT_EQ(at(d, 0, 0), 0xFF040404u);
}

TEST(ScreenVideoFailures, MalformedPacketsGiveMinusOneAndKeepEarlierBlocks)
{
    // A size past the packet, after a first block that decoded.
    ScreenVideoDecoder d;
    Bytes packet = screenHeader(1, 3, 16, 32, 16, 16);
    appendRecord(packet, zlibOf(solidPixels(16, 16, 0x445566)));
    packet.push_back(0x01);
    packet.push_back(0x00);
    packet.push_back(0x78);
    EXPECT_EQ(decode(d, packet), -1);
    EXPECT_EQ(at(d, 0, 0), 0xFF445566u);
    EXPECT_EQ(at(d, 16, 0), 0xFF000000u);

    const Bytes good = zlibOf(solidPixels(16, 16, 1));
    struct Case {
        const char* what;
        Bytes packet;
    };
    ScreenVideoDecoder fresh;
    const Case cases[] = {
        { "a size cut in half", [] { Bytes p = screenHeader(1, 3, 16, 16, 16, 16); p.push_back(0); return p; }() },
        { "a broken zlib stream", [] { Bytes p = screenHeader(1, 3, 16, 16, 16, 16); appendRecord(p, { 0x78, 0x9C, 0xFF, 0xFF }); return p; }() },
        { "too many pixels", [] { Bytes p = screenHeader(1, 3, 16, 16, 16, 16); appendRecord(p, zlibOf(Bytes(16 * 16 * 4, 1))); return p; }() },
        { "depth 1", version2Packet(version2Body(1 << 3, good)) },
        { "depth 3", version2Packet(version2Body(3 << 3, good)) },
        { "a band with no band bytes", [] { Bytes p = screenHeader(1, 6, 16, 16, 16, 16); p.push_back(0); appendRecord(p, { 0x04, 0x00 }); return p; }() },
        { "priming without history", version2Packet(version2Body(0x01, primedDeflateOf(solidPixels(16, 16, 1), {}))) },
        { "a version-2 packet without flags", screenHeader(1, 6, 16, 16, 16, 16) },
    };
    for (const Case& c : cases) {
        ScreenVideoDecoder one;
        EXPECT_EQ(decode(one, c.packet), -1) << c.what;
    }
}

}
}
