/*
 * Checks the basic reads of StreamParser: tag headers, bit fields, bytes, variable-length
 * integers, strings, sound records and offset tables, and then how parsers share and give up a
 * buffer. Most tests attach a small array, read, and compare the value, the position and the
 * underrun flag together. The flag matters most, since a failed read often returns a plain 0 that
 * looks like data.
 */
#include "player/loading/parser/ExternalMemoryTally.h"
#include "player/loading/parser/StreamParser.h"
#include "render/bitmaps/core/RefCountedBuffer.h"

#include "base/vmpi/VMPIAlloc.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace coreplayer;

namespace {

struct Bytes {
    std::vector<uint8_t> data;
    Bytes(std::initializer_list<uint8_t> bytes) : data(bytes) { }
};

TEST(StreamParser, TagHeaders)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t start;
        int32_t available;
        // The tag code on success, -1 when more bytes are needed and -2 for a bad length or
        // position. On -1 the position goes back to the start of the header, so the call can be
        // repeated once more data has arrived.
        int32_t result;
        int32_t positionAfter;
        int32_t length;
    };
    const Case cases[] = {
        { "short tag", { 0x43, 0x00, 1, 2, 3 }, 0, 5, 1, 2, 3 },                  // code 1, length 3
        { "one byte available", { 0x43, 0x00, 1, 2, 3 }, 0, 1, -1, 0, -7 },
        { "body incomplete", { 0x43, 0x00, 1, 2, 3 }, 0, 4, -1, 0, -7 },
        { "long length incomplete", { 0x7f, 0x00, 4, 0, 0, 0 }, 0, 5, -1, 0, -7 },
        { "long length", { 0x7f, 0x00, 2, 0, 0, 0, 9, 9 }, 0, 8, 1, 6, 2 },
        { "long length top bit", { 0x7f, 0x10, 0, 0, 0, 0x80 }, 0, 6, -2, 6, -7 },
        { "long length 0xffffffff", { 0x7f, 0x10, 0xff, 0xff, 0xff, 0xff }, 0, 6, -2, 6, -7 },
        { "negative position", { 0x40, 0x00 }, -1, 2, -2, -1, -7 },
        { "position beyond data", { 0x40, 0x00 }, 3, 5, -2, 3, -7 },
        { "code 1023", { 0xc0, 0xff }, 0, 2, 1023, 2, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StreamParser p;
        p.attach(c.bytes.data(), c.start, int32_t(c.bytes.size()));
        // An unlikely value, so the cases that expect -7 show that the length is not written on
        // failure.
        int32_t length = -7;
        EXPECT_EQ(p.getTag(c.available, &length), c.result);
        EXPECT_EQ(p.position(), c.positionAfter);
        EXPECT_EQ(length, c.length);
        // A successful call also moves the end limit to the end of the tag body: for the short
        // tag, 2 + 3 = 5.
        if (c.result >= 0) {
            EXPECT_EQ(p.end(), c.positionAfter + c.length);
        }
    }
}

// Bits are fetched in groups of 32, so position() runs ahead of the bits actually used, and
// bitCount() tells how many are still buffered.
TEST(StreamParser, BitFieldEdgeCases)
{
    const uint8_t bits[] = { 0x80, 0x00, 0xab, 0xcd, 0xef, 0x12 };   // 10000 000...
    StreamParser p;
    p.attach(bits, 0, sizeof bits);
    EXPECT_EQ(p.getBits(0), 0u);
    EXPECT_EQ(p.getSBits(0), 0);
    EXPECT_EQ(p.bitCount(), 0);
    EXPECT_EQ(p.position(), 0);   // nothing was refilled
    // The bits 10000 read as a signed 5-bit number are -16.
    EXPECT_EQ(p.getSBits(5), -16);
    EXPECT_EQ(p.position(), 4);   // one 32-bit refill
    EXPECT_EQ(p.getUBits(8), 0u);
    // A zero-width field in the middle of the buffered bits takes nothing.
    EXPECT_EQ(p.getUBits(0), 0u);
    EXPECT_EQ(p.bitCount(), 19);
    EXPECT_EQ(p.getBits(11), 0xabu);   // 000 then the byte 0xab
    EXPECT_FALSE(p.underrun());

    // 13 bits of a refilled group leave 19: alignment gives 2 bytes back.
    StreamParser q;
    q.attach(bits, 0, sizeof bits);
    q.initBits();
    q.getBits(13);
    // Of the 19 bits left, two whole bytes go back, moving the position from 4 to 2. The 3 odd
    // bits stay in the count, but the next byte read starts at the position and ignores them.
    q.rewindBufferedBytes();
    EXPECT_EQ(q.bitCount(), 3);
    EXPECT_EQ(q.position(), 2);
    EXPECT_EQ(q.getByte(), 0xab);   // the third byte of the group

    // Bits across a refill: 28 then 8 take the last nibble and the next group's top.
    StreamParser r;
    r.attach(bits, 0, sizeof bits);
    // Takes seven hex digits, 8000abc, and leaves the digit d for the next read.
    EXPECT_EQ(r.getUBits(28), 0x8000abcu);
    EXPECT_EQ(r.getUBits(8), 0xdeu);
    // The second refill moves on by a full group although only two data bytes were left. That
    // alone is no underrun; a refill that starts past the data is, as getBool shows below.
    EXPECT_EQ(r.position(), 8);
    EXPECT_EQ(r.getUBits(28), 0xf120000u);   // bytes past the data read as 0
    EXPECT_FALSE(r.underrun());
    EXPECT_EQ(r.getBool(), 0u);   // no data left at the position: underrun
    EXPECT_TRUE(r.underrun());
}

// A read that gets at least one byte is clipped without an underrun, so the caller must compare
// the returned count with what was asked for. A count of zero or less copies nothing and raises no
// flag.
TEST(StreamParser, ByteReadsAndUnderrun)
{
    const uint8_t data[] = { 1, 2, 3, 4, 5, 6 };
    struct Case { int32_t start, end, n, copied; bool underrun; };
    const Case cases[] = {
        { 0, 6, 4, 4, false }, { 4, 6, 4, 2, false },   // clipped to the end limit
        { 0, 6, 0, 0, false }, { 0, 6, -3, 0, false }, { 6, 6, 1, 0, true }, { -1, 6, 2, 0, true },
    };
    for (auto c : cases) {
        StreamParser p;
        p.attach(data, c.start, c.end);
        uint8_t out[8] = {};
        EXPECT_EQ(p.readBytes(out, c.n), c.copied) << c.start << " " << c.n;
        EXPECT_EQ(p.underrun(), c.underrun) << c.start << " " << c.n;
        if (c.copied) {
            EXPECT_EQ(std::memcmp(out, data + c.start, size_t(c.copied)), 0);
        }
    }
    StreamParser p;
    p.attach(data, 4, 6);
    EXPECT_EQ(p.getWord(), 0x0605);
    EXPECT_FALSE(p.underrun());
    EXPECT_EQ(p.getDWord(), 0u);
    EXPECT_TRUE(p.underrun());
    // Moving back makes reads valid again but does not clear the flag, so one check after a series
    // of reads is enough.
    p.setPosition(0);
    EXPECT_EQ(p.getDWord(), 0x04030201u);
    EXPECT_TRUE(p.underrun());   // sticky
}

// Each byte carries seven bits, lowest group first, and its top bit says that another follows:
// 0x80 0x01 is 1 << 7 = 128. The fifth byte ends the number even if its top bit is set, and only
// its low four bits fit, so 0xff there gives 0xf0000000.
TEST(StreamParser, EncodedU32StopsAtTheEndLimit)
{
    struct Case { std::vector<uint8_t> bytes; int32_t end; uint32_t value; int32_t position; bool underrun; };
    const Case cases[] = {
        { { 0x7f }, 1, 127, 1, false },
        { { 0x80, 0x01 }, 2, 128, 2, false },
        { { 0xff, 0xff, 0xff, 0xff, 0x0f }, 5, 0xffffffff, 5, false },
        { { 0x80, 0x80, 0x80, 0x80, 0xff, 0x7f }, 6, 0xf0000000, 5, false },   // five bytes at most
        { { 0x80, 0x80 }, 2, 0, 2, true },                                        // runs into the end
        { { 0x85, 0x01 }, 1, 0, 1, true },                                        // the end limit, not the data
        { {}, 0, 0, 0, true },
    };
    for (const Case& c : cases) {
        StreamParser p;
        p.attach(c.bytes.data(), 0, int32_t(c.bytes.size()));
        // In the sixth case the limit is below the data size. The result is then 0 and not the
        // partial value 5.
        p.setEnd(c.end);
        EXPECT_EQ(p.readEncodedU32(), c.value) << c.bytes.size();
        EXPECT_EQ(p.position(), c.position) << c.bytes.size();
        EXPECT_EQ(p.underrun(), c.underrun) << c.bytes.size();
    }
}

TEST(StreamParser, StringsInPlaceAndCopied)
{
    const char data[] = "ab\0cd";   // 6 bytes with the final NUL
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
    StreamParser p;
    p.attach(bytes, 0, 5);   // "ab\0cd" without the final NUL
    const char* first = p.readString();
    // Compares addresses, not text: readString returns a pointer into the attached buffer, so it
    // is usable only as long as that buffer lives.
    EXPECT_EQ(first, data);
    EXPECT_EQ(p.position(), 3);
    const char* second = p.readString();
    // The pointer is returned even though no NUL was found within the limit, so the caller has to
    // look at underrun() before using it as a C string.
    EXPECT_EQ(second, data + 3);
    EXPECT_EQ(p.position(), 5);
    EXPECT_TRUE(p.underrun());   // no NUL before the data ended
    EXPECT_EQ(p.readStringChecked(), nullptr);

    StreamParser q;
    q.attach(bytes, 3, 5);
    // The copy gets its own terminator, so it is a valid string even after an underrun. The caller
    // owns it and releases it with VMPI_free.
    char* copy = q.readStringCopyChecked();
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "cd");   // what was there
    EXPECT_TRUE(q.underrun());
    VMPI_free(copy);

    StreamParser r;
    r.attach(bytes, 0, 6);
    copy = r.readStringCopy();
    EXPECT_STREQ(copy, "ab");
    VMPI_free(copy);
    r.skipString();
    EXPECT_EQ(r.position(), 6);
    EXPECT_FALSE(r.underrun());
    r.skipString();
    EXPECT_TRUE(r.underrun());

    StreamParser s;
    s.attach(bytes, -2, 6);
    s.skipStringFrom(false);
    EXPECT_TRUE(s.underrun());
    // A negative position is refused and left as it was.
    EXPECT_EQ(s.position(), -2);
}

// Ten points are announced and reported in envelopeCount, and all ten are consumed, but only eight
// are kept. Code that walks the envelope must stop at eight whatever the count says.
TEST(StreamParser, SoundInfoKeepsEightEnvelopePoints)
{
    std::vector<uint8_t> data { 0x2f, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 10 };   // flags 2, every field
    for (int i = 0; i < 10; ++i) {
        // A point takes 8 bytes: a 32-bit position and two 16-bit levels. Point 7 therefore reads
        // back as 7, 14 and 21.
        for (uint8_t b : { uint8_t(i), uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(i * 2), uint8_t(0), uint8_t(i * 3), uint8_t(0) })
            data.push_back(b);
    }
    data.push_back(0xee);
    StreamParser p;
    p.attach(data.data(), 0, int32_t(data.size()));
    SoundInfo info;
    p.readSoundInfo(&info);
    EXPECT_EQ(info.flags, 2);
    EXPECT_EQ(info.inPoint, 1u);
    EXPECT_EQ(info.outPoint, 2u);
    EXPECT_EQ(info.loopCount, 3);
    EXPECT_EQ(info.envelopeCount, 10);
    EXPECT_EQ(info.envelope[7].position, 7u);
    EXPECT_EQ(info.envelope[7].leftLevel, 14);
    EXPECT_EQ(info.envelope[7].rightLevel, 21);
    EXPECT_EQ(p.position(), int32_t(data.size()) - 1);   // after all ten points
    EXPECT_FALSE(p.underrun());

    StreamParser skip;
    skip.attach(data.data(), 0, int32_t(data.size()));
    // With a null target the record is only skipped, and the position must end where the full read
    // ended.
    skip.readSoundInfo(nullptr);
    EXPECT_EQ(skip.position(), int32_t(data.size()) - 1);

    // Skipping a record that announces more points than the data holds is an underrun.
    const uint8_t truncated[] = { 0x08, 10, 1, 2, 3, 4, 5, 6, 7, 8 };
    StreamParser shortSkip;
    shortSkip.attach(truncated, 0, sizeof truncated);
    shortSkip.readSoundInfo(nullptr);
    // The skip moves by the announced size, 10 * 8 bytes after the two leading ones, so the
    // position ends beyond the ten bytes of data and only the flag tells of it.
    EXPECT_EQ(shortSkip.position(), 2 + 80);
    EXPECT_TRUE(shortSkip.underrun());

    const uint8_t noCount[] = { 0x08 };
    StreamParser shortInfo;
    shortInfo.attach(noCount, 0, 1);
    // 'info' still holds the count 10 from the first read, so the 0 below shows that a missing
    // count does not leave the old one in place.
    shortInfo.readSoundInfo(&info);
    EXPECT_EQ(info.envelopeCount, 0);
    EXPECT_TRUE(shortInfo.underrun());
}

TEST(StreamParser, OffsetTables)
{
    // At position 2: two u16 offsets (4 and 6) into an 8-byte span starting there.
    const uint8_t data[] = { 0, 0, 4, 0, 6, 0, 0xaa, 0, 0xbb, 0 };
    // Offsets count from the position, here 2, and must land before the end limit: 2 + 6 = 8
    // passes with an end of 10 and fails with 8. Flag 0x08 makes the entries 32 bits wide. An
    // empty table passes even where no bytes are left.
    struct Case { uint32_t count, flags; int32_t end; int result; };
    const Case cases[] = {
        { 2, 0, 10, 1 }, { 0, 0, 2, 1 },
        { 2, 0, 8, 0 },            // offset 6 lands on the end limit
        { 3, 0, 10, 0 },           // the third entry (0xaa) points past the data
        { 2, 0x08, 10, 0 },        // as u32 entries: 0x00060004
        { 5, 0, 10, 0 },           // the table itself runs past the end
    };
    for (auto c : cases) {
        StreamParser p;
        p.attach(data, 2, c.end);
        EXPECT_EQ(p.checkOffsetTable(c.count, c.flags), c.result) << c.count << " " << c.end;
        EXPECT_EQ(p.underrun(), c.result == 0);
        // The check only looks ahead, so the table can still be read from its start.
        EXPECT_EQ(p.position(), 2);
    }
}

TEST(StreamParser, SharedHoldersAndOwnedData)
{
    // Comes from VMPI_alloc because the parser takes it over, and because it is released with
    // VMPI_free once handed back.
    uint8_t* owned = static_cast<uint8_t*>(VMPI_alloc(16));
    std::memset(owned, 7, 16);
    StreamParser a;
    a.attachOwned(owned, 16);
    {
        StreamParser b;
        b.attachShared(a, 4, 100);
        EXPECT_EQ(b.end(), 16);   // clamped to the data
        EXPECT_EQ(b.buffer(), a.buffer());
        EXPECT_EQ(a.buffer()->refCount, 2);
        // Only a sole holder may take the data out; otherwise the other parsers would be left
        // pointing at memory they no longer control.
        EXPECT_EQ(a.detachOwnedData(), nullptr);   // shared: not given away
        EXPECT_EQ(b.getByte(), 7);
        StreamParser open;
        // An end of -1 means up to the end of the data, which the shared buffer knows to be 16.
        open.attachShared(a, 0, -1);
        EXPECT_EQ(open.end(), 16);
    }
    // Leaving the scope released both other holders, so the data can now be detached.
    EXPECT_EQ(a.buffer()->refCount, 1);
    uint8_t* back = a.detachOwnedData();
    EXPECT_EQ(back, owned);
    EXPECT_EQ(a.buffer(), nullptr);
    VMPI_free(back);

    StreamParser shared;
    ExternalMemoryTally::share(shared, a);
    EXPECT_EQ(shared.buffer(), nullptr);   // a gave its data away: nothing to share

    StreamParser empty;
    // Without a collector the parser still gets a buffer of length 0, so reading gives 0 and an
    // underrun.
    ExternalMemoryTally::attachCollector(empty, nullptr);
    ASSERT_NE(empty.buffer(), nullptr);
    EXPECT_EQ(empty.length(), 0);
    EXPECT_EQ(empty.getByte(), 0);
    EXPECT_TRUE(empty.underrun());

    const uint8_t text[] = { 'x', 0 };
    StreamParser open;
    // A raw pointer carries no size, so here -1 sets the open constants instead of a real end.
    open.attach(text, 0, -1);
    EXPECT_EQ(open.length(), StreamParser::kOpenLength);
    EXPECT_EQ(open.end(), StreamParser::kOpenEnd);
}

} // namespace
