// The object base, the byte buffer, the bit set and the wire encodings.

#include "net/realtime/rtmfp/base/RtmfpBitSet.h"
#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/base/RtmfpEncoding.h"

#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using RtmfpBitSets = RtmfpHeapTest;
using RtmfpByteBuffers = RtmfpHeapTest;
using RtmfpObjectBase = RtmfpHeapTest;
using RtmfpVlu = RtmfpHeapTest;

// Pins down reference counting, variable-length integers and the option records built on them, the
// growable byte buffer and the bit set, mostly by exact bytes, lengths and return values. Two
// small helpers turn a buffer or an encoded number into something that compares directly. The
// suite names are aliases of one fixture, so a heap is made before a test body and ended after it.
// Locals of the body are destroyed before that heap goes.
std::string hexOf(const RtmfpBuffer& b) { return std::string(reinterpret_cast<const char*>(b.data()), b.length()); }

// Starts at the longest possible encoding so vluEncode has room, then shrinks to the byte count it
// returns; 128 leaves two bytes.
std::vector<uint8_t> encoded(uint64_t v)
{
    std::vector<uint8_t> out(kVluMaxBytes);
    out.resize(size_t(vluEncode(v, out.data())));
    return out;
}

TEST_F(RtmfpObjectBase, CountsAndNullSafeForms)
{
    struct Probe : RtmfpObject {
        explicit Probe(bool& gone) : gone(gone) {}
        ~Probe() override { gone = true; }
        bool& gone;
    };
    bool gone = false;
    auto* p = new Probe(gone);
    // The maker holds the first reference. retain makes it 2, the first release drops it to 1 and
    // returns the object, and the second destroys it and returns null.
    EXPECT_EQ(p->referenceCount(), 1);
    p->retain();
    EXPECT_EQ(p->release(), p);
    EXPECT_FALSE(gone);
    EXPECT_EQ(p->release(), nullptr);
    EXPECT_TRUE(gone);
    rtmfpRetain(nullptr);
    EXPECT_EQ(rtmfpRelease(nullptr), nullptr);
    RtmfpObject a, b;
    // Declarators in one statement are initialised left to right, so a is created before b.
    EXPECT_LT(a.serial(), b.serial()) << "serials follow creation";
}

TEST_F(RtmfpVlu, EncodingsAndTheirEdges)
{
    EXPECT_EQ(encoded(0), (std::vector<uint8_t> { 0x00 }));
    EXPECT_EQ(encoded(127), (std::vector<uint8_t> { 0x7f }));
    // Seven bits go in a byte, highest group first, with the top bit set on every byte but the
    // last: 128 = 1 * 128 + 0 gives 0x81 0x00.
    EXPECT_EQ(encoded(128), (std::vector<uint8_t> { 0x81, 0x00 }));
    // 64 bits are nine groups of seven and one bit over, so there are ten bytes and the first
    // carries a single bit.
    EXPECT_EQ(encoded(UINT64_MAX), (std::vector<uint8_t> { 0x81, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f }));
    // A null output measures the length without writing.
    EXPECT_EQ(vluEncode(UINT64_MAX, nullptr), 10);

    const uint8_t open[] = { 0x80 };
    uint64_t v = 7;
    EXPECT_EQ(vluDecode(open, &v, open + 1), 0) << "a continuation byte at the end";
    EXPECT_EQ(vluDecode(nullptr, &v, nullptr), 0);
    EXPECT_EQ(vluDecode(open, &v, open), 0);
    std::vector<uint8_t> eleven(10, 0xff);
    eleven.push_back(0x7f);
    // The count returned covers the excess bytes too, so a reader can step over an oversized
    // number and stay in step with the data.
    EXPECT_EQ(vluDecode(eleven.data(), &v, eleven.data() + eleven.size()), 11);
    EXPECT_EQ(v, UINT64_MAX) << "past 64 bits the value saturates";
    uint32_t v32 = 0;
    const std::vector<uint8_t> big = encoded(uint64_t(1) << 40);
    // 2^40 needs 41 bits, hence six bytes; all six are consumed although the 32-bit result is
    // clamped.
    EXPECT_EQ(vluDecode32(big.data(), &v32, big.data() + big.size()), int(big.size()));
    EXPECT_EQ(v32, UINT32_MAX);

    const uint8_t five[] = { 0x05, 1, 2, 3, 4, 5 };
    uint32_t length = 0;
    EXPECT_EQ(vluDecodeLength(five, &length, five + 5), 0) << "four bytes follow a length of 5";
    // The result is the size of the length prefix, 1, and not of the five bytes it announces.
    EXPECT_EQ(vluDecodeLength(five, &length, five + 6), 1);
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(vluDecodeLength(five, &length, nullptr), 0) << "the end is required";

    RtmfpBuffer option;
    const uint8_t value[] = { 0xaa, 0xbb };
    ASSERT_TRUE(appendOption(300, value, 2, &option));
    // L = size of VLU(300) (2) + 2 = 4; type 300 = 0x82 0x2c.
    EXPECT_EQ(std::vector<uint8_t>(option.data(), option.data() + option.length()), (std::vector<uint8_t> { 0x04, 0x82, 0x2c, 0xaa, 0xbb }));
    RtmfpBuffer limited(nullptr, 3, RtmfpBuffer::kLimited);
    // Emptying the buffer keeps its limit of 3. The option needs a length byte, a type byte and
    // two value bytes.
    limited.setLength(0);
    EXPECT_FALSE(appendOption(1, value, 2, &limited)) << "4 bytes do not fit a limit of 3";
    EXPECT_EQ(limited.length(), 0u) << "a failed option is taken back";
}

TEST_F(RtmfpByteBuffers, HexHashCompareAndGrowth)
{
    RtmfpBuffer b;
    EXPECT_EQ(b.data(), nullptr);
    // An odd number of digits cannot form whole bytes, so nothing is appended.
    EXPECT_FALSE(b.appendHexDecoded("abc"));
    EXPECT_EQ(b.length(), 0u);
    ASSERT_TRUE(b.appendHexDecoded("0aFf"));
    EXPECT_EQ(b.length(), 2u);
    EXPECT_EQ(b.data()[0], 0x0a);
    EXPECT_EQ(b.data()[1], 0xff);
    EXPECT_FALSE(b.appendHexDecoded("12g4"));
    EXPECT_EQ(b.length(), 2u) << "a bad digit restores the length";
    EXPECT_TRUE(b.appendHexDecoded(nullptr));

    RtmfpBuffer text;
    const uint8_t bytes[] = { 0x00, 0xff };
    ASSERT_TRUE(text.appendHex(bytes, 2));
    EXPECT_EQ(hexOf(text), "00ff");
    // A null source stands for zero bytes, so one of them adds "00".
    ASSERT_TRUE(text.appendHex(nullptr, 1));
    EXPECT_EQ(hexOf(text), "00ff00");

    const uint8_t minus128 = 0x80;
    // Bytes enter the hash as signed values: 0x80 is -128, which widens to 0xffffff80.
    EXPECT_EQ(hashBytes(&minus128, 1), 0xffffff80u);
    EXPECT_EQ(hashBytes(nullptr, 4), 0u);
    const uint8_t two[] = { 1, 2 };
    // The hash so far is multiplied by 65587 before the next byte is added: 1 * 65587 + 2.
    EXPECT_EQ(hashBytes(two, 2), 65587u + 2);

    RtmfpBuffer x(two, 2), shorter(two, 1);
    EXPECT_EQ(x.compare(two, 2), 0);
    // A prefix sorts before the longer buffer.
    EXPECT_EQ(shorter.compare(&x), -1);
    EXPECT_EQ(x.compare(&shorter), 1);
    // The cast picks the overload. A null buffer object compares as -1, while null bytes with a
    // length compare as 1.
    EXPECT_EQ(x.compare(static_cast<const RtmfpBuffer*>(nullptr)), -1);
    EXPECT_EQ(x.compare(nullptr, 3), 1);
    EXPECT_FALSE(x.equals(static_cast<const RtmfpBuffer*>(nullptr)));

    // Adopted memory is neither owned nor growable unless asked for.
    uint8_t outside[4] = { 9, 9, 9, 9 };
    RtmfpBuffer adopted;
    ASSERT_TRUE(adopted.init(outside, 4, RtmfpBuffer::kAdopt));
    EXPECT_EQ(adopted.data(), outside);
    EXPECT_TRUE(adopted.setLength(2));
    // Shrinking to 2 does not give up the other adopted bytes, so 4 is still within reach.
    EXPECT_TRUE(adopted.setLength(4));
    EXPECT_FALSE(adopted.setLength(5)) << "beyond the adopted bytes";
    EXPECT_FALSE(adopted.init(outside, 4, 0)) << "data is set already";
    RtmfpBuffer refused;
    EXPECT_FALSE(refused.init(nullptr, 4, RtmfpBuffer::kAdopt));

    RtmfpBuffer growing(two, 2);
    // The argument is the amount to add, not the new length: 2 + 3 = 5.
    ASSERT_TRUE(growing.grow(3));
    EXPECT_EQ(growing.length(), 5u);
    EXPECT_EQ(growing.data()[4], 0) << "grown bytes are zero";
}

TEST_F(RtmfpBitSets, ResizeClearsWhatItDrops)
{
    RtmfpBitSet bits(10);
    for (uint32_t i = 0; i < 10; ++i)
        ASSERT_TRUE(bits.set(true, i));
    EXPECT_FALSE(bits.set(true, 10));
    EXPECT_FALSE(bits.test(10));
    ASSERT_TRUE(bits.resize(3));
    EXPECT_EQ(bits.byteLength(), 1u);
    // Bits 3 to 9 were set before the shrink and must read as clear now. Bits 0 to 2 survive, and
    // as bit 0 is the lowest of its byte they make 1 + 2 + 4 = 0x07.
    ASSERT_TRUE(bits.resize(10));
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(bits.test(i), i < 3) << i;
    EXPECT_EQ(bits.data()[0], 0x07);
    const uint8_t raw[] = { 0x81 };
    RtmfpBitSet fromBytes(raw, 1);
    EXPECT_TRUE(fromBytes.test(0));
    EXPECT_TRUE(fromBytes.test(7));
    EXPECT_EQ(fromBytes.bitCount(), 8u);
    ASSERT_TRUE(fromBytes.resize(0));
    EXPECT_EQ(fromBytes.byteLength(), 0u);
}

}
