// The big-endian tag stream: its growth, the sticky failure of reads past
// the end and of growth past the buffer limit, tag framing both ways, and
// the first-string read of a data message.

#include "legacy/formats/Amf0Stream.h"

#include "base/BufferLimits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using legacy::Amf0Stream;
using legacy::Amf0StringKind;
using Bytes = std::vector<uint8_t>;

// Growth runs in stages: nothing if the need already fits, 256 from empty, doubling for small
// buffers (65536 to 131072), then steps of 65536 (131072 to 196608). The limit caps the result, so
// limit - 30000 plus 65536 becomes limit, while limit - 100000 plus 65536 is limit - 34464 and
// stands. A result of 0 means the need cannot be met.
TEST(Amf0Stream, GrowthRule)
{
    const uint64_t limit = base::kMaxBufferBytes;
    struct Case {
        uint64_t capacity, needed, expected;
    } cases[] = {
        { 0, 1, 256 },
        { 256, 257, 512 },
        { 65536, 65537, 131072 },
        { 131072, 131073, 196608 },
        { 256, 256, 256 },
        // Still short after the step: what is needed and 1024 more.
        { 100, 5000, 6024 },
        { 131072, 400000, 401024 },
        // Never past the limit, and nothing at all for a need beyond it.
        { limit - 10, limit, limit },
        { limit - 30000, limit - 29000, limit },
        { limit - 100000, limit - 99000, limit - 34464 },
        { 0, limit + 1, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Amf0Stream::grownCapacity(c.capacity, c.needed), c.expected) << c.capacity << " for " << c.needed;
}

TEST(Amf0Stream, WritingGrowsThroughTheSteps)
{
    Amf0Stream s;
    EXPECT_EQ(s.limit(), 0u);
    s.writeU8(1);
    EXPECT_EQ(s.limit(), 256u);
    // With the one byte already written, 255 more fill the 256 exactly. A full buffer must not
    // grow; only the 257th byte takes it to 512.
    const Bytes chunk(255, 0xAB);
    s.writeBytes(chunk.data(), chunk.size());
    EXPECT_EQ(s.limit(), 256u);
    s.writeU8(2);
    EXPECT_EQ(s.limit(), 512u);
    // Doubling from 512 lands on 131072 exactly, so the loop ends with a full buffer and the next
    // byte shows the first fixed step of 65536.
    while (s.position() < 131072)
        s.writeU8(3);
    EXPECT_EQ(s.limit(), 131072u);
    s.writeU8(4);
    EXPECT_EQ(s.limit(), 196608u);
    // The bytes survive every move.
    const Bytes bytes = s.bytes();
    // 131072 bytes from before the last growth and the one that caused it. The indexes checked
    // below sit on the seams: 255 ends the chunk, 256 is the byte that forced the second growth.
    ASSERT_EQ(bytes.size(), 131073u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[255], 0xAB);
    EXPECT_EQ(bytes[256], 2);
    EXPECT_EQ(bytes.back(), 4);
    EXPECT_FALSE(s.failed());
}

TEST(Amf0Stream, GrowthPastTheLimitFailsForGood)
{
    Amf0Stream s;
    s.writeU16(0x0102);
    // The amount is counted from the position: with two bytes written, a reserve of the whole
    // limit needs limit + 2 and is refused.
    EXPECT_FALSE(s.reserve(base::kMaxBufferBytes));
    EXPECT_TRUE(s.failed());
    // Later writes drop their bytes; what was there stays.
    s.writeU32(7);
    s.writeString("abc", Amf0StringKind::Short);
    EXPECT_EQ(s.bytes(), (Bytes { 1, 2 }));
    // One byte would fit in the storage already there, so this refusal comes from the failure flag
    // alone.
    EXPECT_FALSE(s.reserve(1));

    Amf0Stream huge;
    EXPECT_FALSE(huge.reserve(UINT64_MAX));
    EXPECT_TRUE(huge.failed());
}

TEST(Amf0Stream, WritesAreBigEndian)
{
    Amf0Stream s;
    s.writeU8(0x7F);
    s.writeU16(0x1234);
    s.writeU32(0xA1B2C3D4);
    // 1.5 is 0x3FF8000000000000, sent high byte first as 3F F8 and six zeros.
    s.writeDouble(1.5);
    // The kind sets the width of the length before the text: two bytes for Short, four for Long.
    // There is no terminator, so an empty Short string is just two zero bytes.
    s.writeString("hi", Amf0StringKind::Short);
    s.writeString("yo", Amf0StringKind::Long);
    s.writeString("", Amf0StringKind::Short);
    EXPECT_EQ(s.bytes(), (Bytes { 0x7F, 0x12, 0x34, 0xA1, 0xB2, 0xC3, 0xD4, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0, 0, 2, 'h', 'i', 0, 0,
                             0, 2, 'y', 'o', 0, 0 }));
    EXPECT_FALSE(s.failed());

    // A text too long for a u16 length is refused, not cut.
    Amf0Stream longText;
    // One more than 65535, the largest length a u16 holds. The check comes before any output, so
    // the position stays 0 and no stray length is left behind.
    longText.writeString(std::string(65536, 'x'), Amf0StringKind::Short);
    EXPECT_TRUE(longText.failed());
    EXPECT_EQ(longText.position(), 0u);
    Amf0Stream fits;
    fits.writeString(std::string(65536, 'x'), Amf0StringKind::Long);
    EXPECT_FALSE(fits.failed());
    // Four length bytes and 65536 of text.
    EXPECT_EQ(fits.position(), 65540u);
}

TEST(Amf0Stream, ReadsRoundTripAndFailStickily)
{
    Amf0Stream w;
    w.writeU8(9);
    w.writeU16(0xBEEF);
    w.writeU32(123456789);
    w.writeDouble(-0.1);
    w.writeString("name", Amf0StringKind::Short);
    // The explicit count keeps the zero inside the text; built from the bare literal, the string
    // would end at "a". Reading back must go by the length as well.
    w.writeString(std::string("a\0b", 3), Amf0StringKind::Long);
    w.writeString("", Amf0StringKind::Short);
    const Bytes bytes = w.bytes();

    Amf0Stream r(bytes.data(), bytes.size());
    EXPECT_EQ(r.readU8(), 9);
    EXPECT_EQ(r.readU16(), 0xBEEF);
    EXPECT_EQ(r.readU32(), 123456789u);
    // Exact comparison is right here: the eight bytes carry the bit pattern, so nothing is rounded
    // on the way.
    EXPECT_EQ(r.readDouble(), -0.1);
    EXPECT_EQ(r.readString(Amf0StringKind::Short), "name");
    EXPECT_EQ(r.readString(Amf0StringKind::Long), std::string("a\0b", 3));
    EXPECT_EQ(r.readString(Amf0StringKind::Short), "");
    EXPECT_FALSE(r.failed());
    EXPECT_EQ(r.remaining(), 0u);

    // A u32 with two bytes left: 0, the flag, the position past the end.
    const uint8_t two[] = { 0xAA, 0xBB };
    Amf0Stream cut(two, sizeof two);
    EXPECT_EQ(cut.readU32(), 0u);
    EXPECT_TRUE(cut.failed());
    // The position moves by the full width of the read even though only two bytes were there.
    EXPECT_EQ(cut.position(), 4u);
    EXPECT_EQ(cut.readU8(), 0);
    EXPECT_EQ(cut.readU16(), 0);
    EXPECT_TRUE(cut.failed());

    // Once failed, even bytes that are there are not read.
    const uint8_t three[] = { 0, 9, 'x', 'y', 'z' };
    // The length says 9 but three bytes follow, so the result is empty and not the partial "xyz".
    Amf0Stream over(three, sizeof three);
    EXPECT_EQ(over.readString(Amf0StringKind::Short), "");
    EXPECT_TRUE(over.failed());
    Amf0Stream again(three, sizeof three);
    // Skipping six of five bytes fails the stream just as a read past the end does.
    again.skip(6);
    EXPECT_TRUE(again.failed());
    EXPECT_EQ(again.readU8(), 0);

    // A long string announcing 4 GiB allocates nothing and fails.
    const uint8_t announced[] = { 0xFF, 0xFF, 0xFF, 0xFF, 'a' };
    Amf0Stream lying(announced, sizeof announced);
    EXPECT_EQ(lying.readString(Amf0StringKind::Long), "");
    EXPECT_TRUE(lying.failed());

    // A reading stream takes no writes.
    Amf0Stream reader(two, sizeof two);
    reader.writeU8(1);
    EXPECT_TRUE(reader.failed());
}

// The first two header bytes hold the code shifted left by six, with the body length in the low
// six bits. All six bits set (0x3F) announce a long tag, whose length follows as a u32. Code 2
// gives 0x80 + 0x3F = 0x00BF, and code 5 with 62 bytes gives 0x140 + 0x3E = 0x017E. The highest
// code is 1023, which fills the ten bits left.
TEST(Amf0Stream, TagsAreFramedAndReadBack)
{
    struct Case {
        uint16_t code;
        bool longTag;
        size_t body;
        Bytes header;
    } cases[] = {
        { 2, true, 10, { 0x00, 0xBF, 0, 0, 0, 0x0A } },
        { 1023, true, 0, { 0xFF, 0xFF, 0, 0, 0, 0 } },
        { 3, true, 70000, { 0x00, 0xFF, 0, 0x01, 0x11, 0x70 } },
        { 5, false, 0, { 0x01, 0x40 } },
        { 5, false, 62, { 0x01, 0x7E } },
    };
    for (const Case& c : cases) {
        Amf0Stream w;
        // A byte before the tag puts the header at offset 1, so a length filled in at a fixed
        // offset 0 would show. The byte after it shows that writing goes on behind the body once
        // the tag is closed.
        w.writeU8(0xEE);
        w.beginTag(c.code, c.longTag);
        const Bytes body(c.body, 0x5A);
        w.writeBytes(body.data(), body.size());
        w.endTag();
        w.writeU8(0xEF);
        ASSERT_FALSE(w.failed()) << c.code;
        const Bytes bytes = w.bytes();
        ASSERT_EQ(bytes.size(), 2 + c.header.size() + c.body);
        EXPECT_EQ(Bytes(bytes.begin() + 1, bytes.begin() + 1 + c.header.size()), c.header) << c.code;
        EXPECT_EQ(bytes.back(), 0xEF);

        Amf0Stream r(bytes.data() + 1, bytes.size() - 1);
        // A start value no case expects, so that a length of 0 must really have been stored.
        uint32_t length = 99;
        EXPECT_EQ(r.readTagHeader(length), c.code);
        EXPECT_EQ(length, c.body);
        EXPECT_EQ(r.remaining(), c.body + 1);
    }
}

TEST(Amf0Stream, TagMisuseAndCutHeadersFail)
{
    // A short tag cannot hold 63 bytes.
    Amf0Stream tooLong;
    tooLong.beginTag(4, false);
    // 63 is the value that marks a long tag, which leaves 62 as the longest short body. The length
    // is known only at endTag, so the failure appears there.
    const Bytes body(63, 1);
    tooLong.writeBytes(body.data(), body.size());
    tooLong.endTag();
    EXPECT_TRUE(tooLong.failed());

    Amf0Stream nested;
    nested.beginTag(1, true);
    // Only one tag can be open at a time; a second begin before the end fails the stream.
    nested.beginTag(2, true);
    EXPECT_TRUE(nested.failed());

    Amf0Stream unopened;
    unopened.endTag();
    EXPECT_TRUE(unopened.failed());

    // No bytes, half of the code, and a long header with three of its four length bytes. Each
    // gives -1, which no ten-bit code can equal, and sets the length to 0 so that the caller's old
    // value is not taken for a size.
    struct Case {
        Bytes bytes;
    } cut[] = { { {} }, { { 0x00 } }, { { 0x00, 0xBF, 0, 0, 0 } } };
    for (const Case& c : cut) {
        Amf0Stream r(c.bytes.data(), c.bytes.size());
        uint32_t length = 5;
        EXPECT_EQ(r.readTagHeader(length), -1) << c.bytes.size();
        EXPECT_EQ(length, 0u);
        EXPECT_TRUE(r.failed());
    }
}

// The first byte is the type: 0x02 for a string with a u16 length, 0x0C for one with a u32 length.
// What follows the string is ignored, as with the 0x08 array after "onMetaData". An empty string
// is a result of its own, distinct from nullopt, and a string cut short gives nullopt and not its
// first part.
TEST(Amf0Stream, FirstStringOfAMessage)
{
    struct Case {
        Bytes bytes;
        std::optional<std::string> expected;
    } cases[] = {
        { { 0x02, 0, 10, 'o', 'n', 'M', 'e', 't', 'a', 'D', 'a', 't', 'a', 0x08, 0, 0, 0, 0 }, "onMetaData" },
        { { 0x0C, 0, 0, 0, 3, 'a', 'b', 'c' }, "abc" },
        { { 0x02, 0, 0 }, "" },
        // A number, an object, nothing: no string.
        { { 0x00, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0 }, std::nullopt },
        { { 0x03, 0, 0, 9 }, std::nullopt },
        { {}, std::nullopt },
        // Cut short.
        { { 0x02, 0, 5, 'a', 'b' }, std::nullopt },
        { { 0x0C, 0, 0 }, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(legacy::firstAmf0String(c.bytes.data(), c.bytes.size()), c.expected) << c.bytes.size();
}

} // namespace
} // namespace coreplayer::test
