// The container reader and writer on files built here, byte by byte.

#include "render/bitmaps/codecs/JxrContainer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace render;

namespace {

using Bytes = std::vector<uint8_t>;

// One 12-byte IFD entry. 'value' holds the data itself when it fits in four bytes, otherwise its
// offset in the file: a width of 37 is stored directly, the 16-byte identifier by offset. The
// types used here are 1 BYTE, 2 ASCII, 3 SHORT, 4 LONG and 7 UNDEFINED.
struct Field {
    uint16_t tag, type;
    uint32_t count, value;
};

void put16(Bytes& b, uint32_t v) { b.insert(b.end(), { uint8_t(v), uint8_t(v >> 8) }); }
void put32(Bytes& b, uint32_t v) { b.insert(b.end(), { uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24) }); }

// A file with one IFD at 'ifdOffset' of 'fields', then 'tail' (at
// tailOffset(fields.size()) when the IFD is at 8).
Bytes file(const std::vector<Field>& fields, uint32_t ifdOffset = 8, const Bytes& tail = {}, uint32_t next = 0)
{
    Bytes b { 'I', 'I', 0xBC, 0x01 };
    put32(b, ifdOffset);
    // Zeros fill the gap up to the IFD; the max keeps an offset below 8 from cutting the header.
    // An IFD at 9 moves everything after it by one byte, so tailOffset() no longer fits.
    b.resize(std::max<size_t>(b.size(), ifdOffset), 0);
    put16(b, uint32_t(fields.size()));
    for (const Field& f : fields) {
        put16(b, f.tag);
        put16(b, f.type);
        put32(b, f.count);
        put32(b, f.value);
    }
    // A next offset of 0 ends the chain.
    put32(b, next);
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// 8 header bytes, 2 for the entry count, 12 per entry and 4 for the next offset: five entries put
// the tail at 74.
constexpr uint32_t tailOffset(size_t fields) { return uint32_t(14 + 12 * fields); }

Bytes guidOf(int index)
{
    Bytes g(16);
    JxrContainer::pixelFormatGuid(index, g.data());
    return g;
}

// The five entries of an image without alpha, the identifier after the IFD.
std::vector<Field> imageFields(size_t extraFields = 0)
{
    // The identifier's offset depends on the final number of entries, so a caller that appends
    // some and wants the format read back must pass how many: 3 more move it from 74 to 110.
    return { { 0xBC01, 1, 16, tailOffset(5 + extraFields) }, { 0xBC80, 4, 1, 37 }, { 0xBC81, 3, 1, 21 },
             { 0xBCC0, 4, 1, 100 }, { 0xBCC1, 4, 1, 2 } };
}

// Gives both open()'s result and the error the container keeps, since the two can differ.
int openResult(const Bytes& b, int* stored = nullptr)
{
    JxrContainer c;
    int r = c.open(b.data(), b.size());
    if (stored)
        *stored = c.error();
    return r;
}

} // namespace

TEST(JxrContainer, ReadsTheImageFields)
{
    Bytes b = file(imageFields(), 8, guidOf(JxrContainer::kFormat32bppPBGRA));
    // Puts the image bytes at 100 and 101 inside the file. open() does not insist on that: the
    // "good" file of the malformed cases is 90 bytes long and opens.
    b.resize(120, 0);
    JxrContainer c;
    ASSERT_EQ(c.open(b.data(), b.size()), 0);
    EXPECT_EQ(c.ifdCount(), 1);
    EXPECT_EQ(c.pixelFormat(0), JxrContainer::kFormat32bppPBGRA);
    EXPECT_EQ(c.imageWidth(0), 37u);
    EXPECT_EQ(c.imageHeight(0), 21u); // a SHORT value
    EXPECT_EQ(c.imageOffset(0), 100u);
    EXPECT_EQ(c.imageByteCount(0), 2u);
    // Optional entries: absent without error.
    EXPECT_EQ(c.alphaOffset(0), 0u);
    EXPECT_EQ(c.alphaByteCount(0), 0u);
    EXPECT_EQ(c.imageBandPresence(0), 255);
    EXPECT_EQ(c.alphaBandPresence(0), 255);
    // Checked after the optional accessors, so it also shows that none of them set an error.
    EXPECT_EQ(c.error(), 0);
}

// Every identifier of the table reads back as its index; an identifier of
// another family is unknown without being an error.
TEST(JxrContainer, PixelFormatIdentifiersRoundTrip)
{
    for (int i = 0; i < JxrContainer::kPixelFormatCount; ++i) {
        Bytes b = file(imageFields(), 8, guidOf(i));
        JxrContainer c;
        ASSERT_EQ(c.open(b.data(), b.size()), 0);
        EXPECT_EQ(c.pixelFormat(0), i);
    }
    Bytes other = guidOf(3);
    // The last byte stays as it was, so a lookup that compared only that byte would wrongly accept
    // this identifier.
    other[0] ^= 1;
    Bytes b = file(imageFields(), 8, other);
    JxrContainer c;
    ASSERT_EQ(c.open(b.data(), b.size()), 0);
    EXPECT_EQ(c.pixelFormat(0), JxrContainer::kUnknownPixelFormat);
    EXPECT_EQ(c.error(), 0);
}

TEST(JxrContainer, MalformedFilesFailWithTheirError)
{
    std::vector<Field> good = imageFields();
    // Entries appended to 'good' leave the identifier's offset at 74, now within the IFD. It is
    // still even and inside the file, which is enough here because these cases look at open()
    // alone.
    auto with = [&](std::vector<Field> fields) { return file(fields, 8, guidOf(1)); };
    std::vector<Field> unordered = good;
    std::swap(unordered[1], unordered[2]);
    std::vector<Field> duplicate = good;
    // Tags must rise strictly, so an equal neighbour fails just as a smaller one does.
    duplicate[2].tag = duplicate[1].tag;
    std::vector<Field> undefinedType = good;
    undefinedType[1].type = 7;
    std::vector<Field> exifUndefined = good;
    exifUndefined.push_back({ 0xEA1C, 7, 2, 0 });
    // Alpha offset and byte count must come together, and alpha band presence is accepted only
    // beside them. The next four lists try the offset alone, the pair, all three and presence
    // alone.
    std::vector<Field> alphaOffsetOnly = good;
    alphaOffsetOnly.push_back({ 0xBCC2, 4, 1, 0 });
    std::vector<Field> alphaPair = good;
    alphaPair.insert(alphaPair.end(), { { 0xBCC2, 4, 1, 0 }, { 0xBCC3, 4, 1, 0 } });
    std::vector<Field> alphaAll = alphaPair;
    alphaAll.push_back({ 0xBCC5, 1, 1, 0 });
    std::vector<Field> alphaPresenceOnly = good;
    alphaPresenceOnly.push_back({ 0xBCC5, 1, 1, 0 });
    std::vector<Field> oddValueOffset = good;
    oddValueOffset[0].value += 1;
    std::vector<Field> valuePastEnd = good;
    valuePastEnd[0].value = 5000;
    std::vector<Field> hugeLongs = good;
    // (2^30 + 1) * 4 bytes is 2^32 + 4, which in 32 bits wraps to 4 and would look like a value
    // that fits. This must give the overflow error, -6.
    hugeLongs.push_back({ 0xBCC4 + 0x100, 4, (1u << 30) + 1, 16 });
    std::vector<Field> longsPastEnd = good;
    // 2^20 * 4 bytes is 4 MiB: no overflow, but far more than the file holds, hence -4 instead of
    // -6.
    longsPastEnd.push_back({ 0xBDC4, 4, 1u << 20, 16 });
    std::vector<Field> asciiDoubleNul = good;
    // Four characters fit in the value itself, low byte first. Two adjacent NULs are refused,
    // while a single one at the start or end passes.
    asciiDoubleNul.push_back({ 0xC000, 2, 4, 0x00004100 }); // "\0A\0\0"
    std::vector<Field> asciiOneNul = good;
    asciiOneNul.push_back({ 0xC000, 2, 4, 0x00424100 }); // "\0AB\0"
    std::vector<Field> unknownType = good;
    // Type 99 has no known element size, so neither the count nor the value may be checked as a
    // length or an offset; 12345 lies far past the end and the file still opens.
    unknownType.push_back({ 0xC000, 99, 1000, 12345 });

    Bytes truncatedEntry = with(good);
    // Cuts at byte 51, five bytes into the fourth entry. The identifier's offset, 74, is past the
    // end as well, so the expected -4 instead of -5 needs the IFD to be read before value offsets
    // are checked.
    truncatedEntry.resize(8 + 2 + 12 * 3 + 5);
    Bytes noNextOffset = with(good);
    // Cuts at byte 72, leaving two of the next offset's four bytes.
    noNextOffset.resize(8 + 2 + 12 * 5 + 2);

    // 'result' is what open() returns and 'stored' what error() says afterwards. They differ for a
    // foreign magic: open() answers -2 but no error is kept.
    struct Case {
        const char* name;
        Bytes bytes;
        int result;
        int stored;
    } cases[] = {
        { "good", with(good), 0, 0 },
        { "three bytes", { 'I', 'I', 0xBC }, -2, -2 },
        { "other magic", { 'M', 'M', 0, 42, 0, 0, 0, 8 }, -2, 0 },
        { "no first offset", { 'I', 'I', 0xBC, 0x01, 8, 0 }, -4, -4 },
        { "odd first offset", file(good, 9, guidOf(1)), -5, -5 },
        { "first offset past the end", { 'I', 'I', 0xBC, 0x01, 0x40, 0, 0, 0 }, -5, -5 },
        { "entry cut short", truncatedEntry, -4, -4 },
        { "next offset cut short", noNextOffset, -4, -4 },
        { "tags out of order", with(unordered), -5, -5 },
        { "tag twice", with(duplicate), -5, -5 },
        { "UNDEFINED on an image tag", with(undefinedType), -5, -5 },
        { "UNDEFINED on the EXIF tag", file(exifUndefined, 8, guidOf(1)), 0, 0 },
        { "alpha offset alone", file(alphaOffsetOnly, 8, guidOf(1)), -5, -5 },
        { "alpha offset and count", file(alphaPair, 8, guidOf(1)), 0, 0 },
        { "all three alpha tags", file(alphaAll, 8, guidOf(1)), 0, 0 },
        { "alpha presence alone", file(alphaPresenceOnly, 8, guidOf(1)), -5, -5 },
        { "odd value offset", file(oddValueOffset, 8, guidOf(1)), -5, -5 },
        { "value offset past the end", file(valuePastEnd, 8, guidOf(1)), -5, -5 },
        { "2^30 + 1 LONG values", file(hugeLongs, 8, guidOf(1)), -6, -6 },
        { "LONG values past the end", file(longsPastEnd, 8, guidOf(1)), -4, -4 },
        { "ASCII with two NULs in a row", file(asciiDoubleNul, 8, guidOf(1)), -5, -5 },
        { "ASCII with single NULs", file(asciiOneNul, 8, guidOf(1)), 0, 0 },
        { "unknown type kept as read", file(unknownType, 8, guidOf(1)), 0, 0 },
    };
    for (const Case& c : cases) {
        // 1 is no expected value, so a stored error that was not filled in would show.
        int stored = 1;
        EXPECT_EQ(openResult(c.bytes, &stored), c.result) << c.name;
        EXPECT_EQ(stored, c.stored) << c.name;
    }
}

// IFDs chain through their next offsets: 63 read, a 64th fails; a chain
// that loops ends the same way.
TEST(JxrContainer, IfdChainStopsAtSixtyThree)
{
    auto chain = [](int count, bool loop) {
        Bytes b { 'I', 'I', 0xBC, 0x01 };
        put32(b, 8);
        for (int i = 0; i < count; ++i) {
            // An IFD without entries takes 6 bytes, 2 for the count and 4 for the next offset. The
            // size is taken before these are added, so size + 6 is where the following IFD starts:
            // 14 for the first one at 8. The last points to 8 or to 0.
            uint32_t next = i + 1 < count ? uint32_t(b.size() + 6) : loop ? 8 : 0;
            put16(b, 0);
            put32(b, next);
        }
        return b;
    };
    JxrContainer ok;
    Bytes b63 = chain(63, false);
    ASSERT_EQ(ok.open(b63.data(), b63.size()), 0);
    EXPECT_EQ(ok.ifdCount(), 63);
    // An IFD without entries answers "missing" for each accessor.
    EXPECT_EQ(ok.alphaOffset(62), 0u);
    EXPECT_EQ(ok.imageBandPresence(62), 255);
    EXPECT_EQ(ok.error(), 0);
    // Width is required, so its absence sets an error. It has to be asked after the optional
    // fields, because the error would spoil their answers.
    EXPECT_EQ(ok.imageWidth(62), 0u);
    EXPECT_EQ(ok.error(), -5);

    Bytes b64 = chain(64, false);
    EXPECT_EQ(openResult(b64), -4);
    // Two IFDs pointing at each other hit the same limit as a long chain, so no separate loop
    // detection is needed for reading to end.
    Bytes looped = chain(2, true);
    EXPECT_EQ(openResult(looped), -4);
}

// The table of accessors: missing entries, wrong types or counts, a bad
// index; the first error sticks.
TEST(JxrContainer, AccessorsReportMissingAndBadEntries)
{
    std::vector<Field> fields = imageFields(3);
    // A LONG count of 2 and a band presence stored as SHORT both pass open(); type and count are
    // held against the tag when its accessor is called.
    fields.insert(fields.end(), { { 0xBCC2, 4, 1, 300 }, { 0xBCC3, 4, 2, 0 }, { 0xBCC4, 3, 1, 1 } });
    Bytes b = file(fields, 8, guidOf(0));
    b.resize(b.size() + 8, 0);
    {
        JxrContainer c;
        ASSERT_EQ(c.open(b.data(), b.size()), 0);
        EXPECT_EQ(c.alphaOffset(0), 300u);
        EXPECT_EQ(c.error(), 0);
        c.alphaByteCount(0); // count 2
        EXPECT_EQ(c.error(), -5);
        // Once an error is set, accessors answer their failure values.
        EXPECT_EQ(c.imageWidth(0), 0u);
        EXPECT_EQ(c.pixelFormat(0), JxrContainer::kUnknownPixelFormat);
        // ifdCount() returns the error code itself, so a caller must expect a negative count.
        EXPECT_EQ(c.ifdCount(), -5);
    }
    {
        // Each block opens a fresh container, since an error from the one before would hide the
        // next.
        JxrContainer c;
        ASSERT_EQ(c.open(b.data(), b.size()), 0);
        // The failure value is -5 cut to a byte, 256 - 5 = 0xFB, distinct from the 255 of a
        // missing entry.
        EXPECT_EQ(c.imageBandPresence(0), 0xFB); // a SHORT, not a BYTE
        EXPECT_EQ(c.error(), -5);
    }
    {
        JxrContainer c;
        ASSERT_EQ(c.open(b.data(), b.size()), 0);
        EXPECT_EQ(c.imageHeight(1), 0u);
        EXPECT_EQ(c.error(), -1);
    }
    {
        std::vector<Field> badFormat = imageFields();
        // 15 bytes instead of 16 at a valid offset: open() accepts the entry and pixelFormat()
        // refuses it.
        badFormat[0] = { 0xBC01, 1, 15, tailOffset(5) };
        Bytes f = file(badFormat, 8, guidOf(0));
        JxrContainer c;
        ASSERT_EQ(c.open(f.data(), f.size()), 0);
        EXPECT_EQ(c.pixelFormat(0), JxrContainer::kUnknownPixelFormat);
        EXPECT_EQ(c.error(), -5);
    }
}

// The writer's layout: header, one IFD in tag order, the identifier, the
// image data at 90 or 114, alpha after it at an even offset.
TEST(JxrContainer, WriterLayout)
{
    for (bool alpha : { false, true }) {
        JxrContainer w;
        ASSERT_EQ(w.beginWrite(), 0);
        ASSERT_EQ(w.beginIFD(), 0);
        ASSERT_EQ(w.setPixelFormat(alpha ? JxrContainer::kFormat32bppPBGRA : JxrContainer::kFormat24bppBGR), 0);
        ASSERT_EQ(w.setSize(640, 480), 0);
        // Must come before writeIFD(), because alpha adds two entries and so moves the start of
        // the image data.
        ASSERT_EQ(w.setAlpha(alpha), 0);
        ASSERT_EQ(w.writeIFD(), 0);
        size_t imageStart = alpha ? 114 : 90;
        EXPECT_EQ(w.position(), imageStart);
        const uint8_t image[5] = { 1, 2, 3, 4, 5 };
        ASSERT_EQ(w.write(image, 5), 0);
        ASSERT_EQ(w.finishWrite(), 0);
        // Five bytes end at an odd offset, so one is added and alpha can start at 120. The
        // recorded byte count includes it: 6, and likewise 4 for the three alpha bytes.
        EXPECT_EQ(w.position(), imageStart + 6); // rounded up to even
        if (alpha) {
            const uint8_t a[3] = { 9, 9, 9 };
            ASSERT_EQ(w.write(a, 3), 0);
            ASSERT_EQ(w.finishAlpha(), 0);
        } else {
            // Without setAlpha(true) there is no alpha entry to complete. The bytes already
            // written stay readable after this error.
            EXPECT_EQ(w.finishAlpha(), -5);
        }

        Bytes out(w.writtenData(), w.writtenData() + w.writtenSize());
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 8), (Bytes { 'I', 'I', 0xBC, 0x01, 8, 0, 0, 0 }));
        EXPECT_EQ(out[imageStart], 1);
        JxrContainer r;
        ASSERT_EQ(r.open(out.data(), out.size()), 0);
        EXPECT_EQ(r.ifdCount(), 1);
        EXPECT_EQ(r.pixelFormat(0), alpha ? 17 : 1);
        EXPECT_EQ(r.imageWidth(0), 640u);
        EXPECT_EQ(r.imageHeight(0), 480u);
        EXPECT_EQ(r.imageOffset(0), imageStart);
        EXPECT_EQ(r.imageByteCount(0), 6u);
        EXPECT_EQ(r.alphaOffset(0), alpha ? imageStart + 6 : 0);
        EXPECT_EQ(r.alphaByteCount(0), alpha ? 4u : 0u);
        EXPECT_EQ(r.error(), 0);
    }
}

TEST(JxrContainer, WriterRefusesASecondIfdAndAnEmptyImage)
{
    JxrContainer w;
    ASSERT_EQ(w.beginWrite(), 0);
    ASSERT_EQ(w.beginIFD(), 0);
    EXPECT_EQ(w.beginIFD(), -5);
    // The size itself is valid; it is refused because of the earlier failure.
    EXPECT_EQ(w.setSize(1, 1), -5); // the first error sticks

    JxrContainer empty;
    ASSERT_EQ(empty.beginWrite(), 0);
    ASSERT_EQ(empty.beginIFD(), 0);
    ASSERT_EQ(empty.setPixelFormat(1), 0);
    // The IFD can be written without a size. The error comes from finishWrite(), as no image byte
    // followed.
    ASSERT_EQ(empty.writeIFD(), 0);
    EXPECT_EQ(empty.finishWrite(), -5);

    JxrContainer badFormat;
    ASSERT_EQ(badFormat.beginWrite(), 0);
    EXPECT_EQ(badFormat.setPixelFormat(79), -5);
}

// Seeks from the start, the position and back from the end; negative
// results clamp to 0; reading stops at the end, writing past it grows the
// data with zeros.
TEST(JxrContainer, StreamSeeksAndGrows)
{
    Bytes data { 'I', 'I', 0xBC, 0x01, 0, 0, 0, 0, 7, 8 };
    JxrContainer r;
    // The result is not looked at: the stream calls work on the bytes whatever open() makes of an
    // IFD offset of 0.
    r.open(data.data(), data.size());
    struct Case {
        int64_t offset;
        int whence;
        // The seeks run in order on one reader, so relative ones start from the previous position:
        // 3 + 2 = 5, then 5 - 9 clamps to 0. Whence 2 subtracts the offset from the end, 10 - 2 =
        // 8, unlike fseek.
        size_t position;
    } reads[] = { { 3, 0, 3 }, { 2, 1, 5 }, { -9, 1, 0 }, { 2, 2, 8 }, { 20, 0, 10 }, { -1, 0, 0 }, { 11, 2, 0 } };
    for (const Case& c : reads)
        EXPECT_EQ(r.seek(c.offset, c.whence), c.position) << c.offset << " " << c.whence;
    r.seek(8, 0);
    uint8_t two[4] = {};
    // A request for more than is left is a short read, not an error.
    EXPECT_EQ(r.read(two, 4), 2u);
    EXPECT_EQ(two[1], 8);
    EXPECT_EQ(r.read(two, 4), 0u);

    JxrContainer w;
    ASSERT_EQ(w.beginWrite(), 0);
    EXPECT_EQ(w.size(), 8u);
    EXPECT_EQ(w.seek(100, 0), 100u);
    // The seek itself grows the data from the 8 header bytes to 100, before anything is written
    // there.
    EXPECT_EQ(w.size(), 100u);
    EXPECT_EQ(w.writtenData()[99], 0);
    ASSERT_EQ(w.write("ab", 2), 0);
    EXPECT_EQ(w.size(), 102u);
    EXPECT_EQ(w.seek(1, 2), 101u);
    // A large image grows the buffer past its first 64 KiB.
    std::vector<uint8_t> big(300000, 0x5A);
    // Writing starts at 101, over the last of the 102 bytes, so the new size is 101 + 300000 and
    // not 102 + 300000.
    ASSERT_EQ(w.write(big.data(), big.size()), 0);
    EXPECT_EQ(w.size(), 101u + big.size());
    EXPECT_EQ(w.writtenData()[w.size() - 1], 0x5A);
}
