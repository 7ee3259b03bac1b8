// The little-endian message buffer: byte order, the zero-terminated texts,
// draining from the front, growth and its failure.

#include "legacy/formats/ByteBuffer.h"

#include "base/BufferLimits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using legacy::ByteBuffer;
using Bytes = std::vector<uint8_t>;

// Copies the bytes in use, not the whole capacity, so the result stays valid when the buffer later
// grows or is drained.
Bytes contents(const ByteBuffer& b)
{
    return Bytes(b.data(), b.data() + b.length());
}

TEST(ByteBuffer, WritesAppendLowByteFirst)
{
    ByteBuffer b;
    EXPECT_EQ(b.capacity(), ByteBuffer::kInitialCapacity);
    b.writeU8(0x01);
    b.writeU16LE(0x1234);
    b.writeU32LE(0xA1B2C3D4);
    b.writeBytes("xy", 2);
    b.writeCString("ab");
    // A null text is written as an empty one: the terminator alone, which is the last zero
    // expected below.
    b.writeCString(nullptr);
    EXPECT_EQ(contents(b), (Bytes { 0x01, 0x34, 0x12, 0xD4, 0xC3, 0xB2, 0xA1, 'x', 'y', 'a', 'b', 0, 0 }));
}

// Surrogate pairs join into one four-byte sequence, and a lone surrogate becomes U+FFFD (EF BF
// BD). That unit is built by number because a literal cannot name it.
TEST(ByteBuffer, Utf16TextsAsUtf8WithATerminator)
{
    struct Case {
        std::u16string text;
        Bytes expected;
    } cases[] = {
        { u"", { 0 } },
        { u"A\u00e9", { 'A', 0xC3, 0xA9, 0 } },
        { u"\U0001F600", { 0xF0, 0x9F, 0x98, 0x80, 0 } },
        { std::u16string(1, char16_t(0xD800)) + u"x", { 0xEF, 0xBF, 0xBD, 'x', 0 } },
    };
    for (const Case& c : cases) {
        ByteBuffer b;
        b.writeUtf16String(c.text);
        EXPECT_EQ(contents(b), c.expected) << c.expected.size();
    }
}

TEST(ByteBuffer, ConsumeDrainsTheFront)
{
    ByteBuffer b;
    b.writeBytes("abcdef", 6);
    b.consume(2);
    EXPECT_EQ(contents(b), (Bytes { 'c', 'd', 'e', 'f' }));
    b.consume(4);
    EXPECT_EQ(b.length(), 0u);
    b.writeU8('z');
    // Asking for more than is held empties the buffer; the length must not wrap below zero.
    b.consume(10);
    EXPECT_EQ(b.length(), 0u);
}

// The new capacity is the bytes to add, plus twice the length held, plus 8192. The first write has
// length 0 and gives 1025 + 8192 = 9217, which the second fills exactly. One more byte then gives
// 1 + 18434 + 8192 = 26627.
TEST(ByteBuffer, GrowsByTwiceTheLengthAndKeepsTheBytes)
{
    ByteBuffer b;
    const Bytes first(1025, 0x11);
    b.writeBytes(first.data(), first.size());
    EXPECT_EQ(b.capacity(), 1025u + 8192u);
    b.writeBytes(Bytes(8192, 0x22).data(), 8192);
    EXPECT_EQ(b.capacity(), 1025u + 8192u);
    b.writeU8(0x33);
    EXPECT_EQ(b.capacity(), 1u + 2 * (1025u + 8192u) + 8192u);
    EXPECT_EQ(b.data()[0], 0x11);
    EXPECT_EQ(b.data()[1025], 0x22);
    EXPECT_EQ(b.data()[b.length() - 1], 0x33);

    const uint64_t limit = base::kMaxBufferBytes;
    // The formula's result is capped at the limit, but a need beyond it gives 0.
    EXPECT_EQ(ByteBuffer::grownCapacity(limit - 8, 8), limit);
    EXPECT_EQ(ByteBuffer::grownCapacity(limit - 8, 9), 0u);
    EXPECT_EQ(ByteBuffer::grownCapacity(0, limit + 1), 0u);
}

TEST(ByteBuffer, FailedGrowthDropsWritesUntilCleared)
{
    ByteBuffer b;
    b.writeBytes("ab", 2);
    // Two bytes are already held, so the whole limit on top of them is too much.
    EXPECT_FALSE(b.reserve(base::kMaxBufferBytes));
    EXPECT_TRUE(b.failed());
    b.writeCString("cd");
    b.writeU32LE(5);
    EXPECT_EQ(contents(b), (Bytes { 'a', 'b' }));
    // Clearing zeroes the whole storage and takes writes again.
    b.clear();
    EXPECT_FALSE(b.failed());
    EXPECT_EQ(b.length(), 0u);
    EXPECT_EQ(Bytes(b.data(), b.data() + b.capacity()), Bytes(b.capacity(), 0));
    b.writeU8(7);
    EXPECT_EQ(contents(b), (Bytes { 7 }));
}

} // namespace
} // namespace coreplayer::test
