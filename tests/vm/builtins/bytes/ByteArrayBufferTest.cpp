/*
 * Checks a growable byte array through its public calls: how capacity grows, how length and
 * position move together, and what stays untouched when a request is refused. Most tests build a
 * fresh buffer on the fixture's core, while the last makes its own collector with a small heap.
 * Refusals are matched as script errors by class and number, often followed by a look at the
 * length, the bytes or the array's address. Later tests turn to how the storage is held: borrowed
 * copy-on-write bytes, a record shared by two buffers, subscribers that follow the array, and a
 * native lock.
 */
#include "vm/builtins/bytes/ByteArrayBuffer.h"

#include "base/vmpi/VMPIMemory.h"
#include "tests/vm/core/oxmcore/CoreTestSupport.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/builtins/bytes/ByteArrayLimits.h"

#include <cstring>
#include <functional>
#include <vector>

namespace qorex {
namespace {

using test::CoreTest;

class ByteArrayBufferTest : public CoreTest { };
QX_CORE_TEST_MODES(ByteArrayBufferTest);

// Writes at the current position and leaves it after the last byte, so on a new buffer six bytes
// give position 6.
void writeBytes(ByteArrayBuffer& b, std::initializer_list<uint8_t> bytes)
{
    std::vector<uint8_t> v(bytes);
    b.write(v.data(), uint32_t(v.size()));
}

TEST_P(ByteArrayBufferTest, CapacityFollowsTheGrowthRules)
{
    {   // An exact length on an empty array; one written byte; doubling past 5000.
        ByteArrayBuffer exact(core());
        exact.setLengthWithGrowth(10);
        EXPECT_EQ(exact.getCapacity(), 10u);
        ByteArrayBuffer written(core());
        written.writeByte(1);
        EXPECT_EQ(written.getCapacity(), 4096u);
        ByteArrayBuffer doubled(core());
        doubled.setLengthWithGrowth(5000);
        ASSERT_EQ(doubled.getCapacity(), 5000u);
        // Position 5000 is the end of a full array, so the next byte forces growth: capacity
        // doubles to 10000 while the length rises by one.
        doubled.setPosition(5000);
        doubled.writeByte(1);
        EXPECT_EQ(doubled.getCapacity(), 10000u);
        EXPECT_EQ(doubled.getLength(), 5001u);
    }
    {   // Large lengths through the setter go in 24 MiB steps and may shrink.
        ByteArrayBuffer large(core());
        // One byte over a step takes two steps: 0x1800000 + 1 rounds up to 0x3000000. Length 10
        // then shrinks the capacity to one step, not to 10 bytes, and asking again changes
        // nothing.
        large.setLengthWithGrowth(kByteArrayLargeLengthStep + 1);
        EXPECT_EQ(large.getCapacity(), 0x3000000u);
        large.setLengthWithGrowth(10);
        EXPECT_EQ(large.getCapacity(), 0x1800000u);
        large.setLengthWithGrowth(10);
        EXPECT_EQ(large.getCapacity(), 0x1800000u);
        EXPECT_EQ(large.getLength(), 10u);
    }
    {   // A plain setLength never shrinks the capacity.
        ByteArrayBuffer plain(core());
        plain.setLength(kByteArrayLargeLengthStep + 1);
        uint32_t capacity = plain.getCapacity();
        plain.setLength(10);
        EXPECT_EQ(plain.getCapacity(), capacity);
    }
}

TEST_P(ByteArrayBufferTest, LengthAndPosition)
{
    ByteArrayBuffer b(core());
    writeBytes(b, { 1, 2, 3, 4, 5, 6 });
    EXPECT_EQ(b.getPosition(), 6u);
    b.setLength(3);
    EXPECT_EQ(b.getPosition(), 3u);   // moved back to the new length
    // Shrinking keeps the bytes beyond the length; growing shows them again.
    b.setLength(6);
    EXPECT_EQ(std::memcmp(b.getData(), "\1\2\3\4\5\6", 6), 0);
    // Never-written bytes are zero.
    b.setLength(100);
    EXPECT_EQ(b.getData()[99], 0);

    // A position beyond the length: nothing available, reads raise EOFError.
    b.setPosition(200);
    // The length is 100 here, so 100 - 200 must give 0 and not wrap to a huge unsigned count.
    EXPECT_EQ(b.bytesAvailable(), 0u);
    expectScriptError(core(), [&] { b.readByte(); }, BuiltinClassId::EOFError, 2030);
    EXPECT_EQ(b.getPosition(), 200u);
    // Writing there extends the array with a zero gap.
    b.writeByte(9);
    // The byte lands at index 200, which makes the length 201; indexes 100 to 199 are the gap.
    EXPECT_EQ(b.getLength(), 201u);
    EXPECT_EQ(b.getData()[150], 0);
    EXPECT_EQ(b.getData()[200], 9);
}

TEST_P(ByteArrayBufferTest, OversizedRequestsRaiseMemoryErrorAndChangeNothing)
{
    ByteArrayBuffer b(core());
    writeBytes(b, { 7, 8, 9 });
    // Kept to show that a refused call did not move the array. The cases share this one buffer, so
    // each starts from what the one before left.
    const uint8_t* array = b.getData();
    struct Case {
        const char* what;
        std::function<void()> call;
    };
    // Several cases aim at 32-bit wrap-around. Index 0xFFFFFFFF needs a length that wraps to 0,
    // 0xFFFFFFF0 + 0x20 wraps to 0x10, and four bytes written at 0xFFFFFFFE would end at 2.
    // Without a check of the sum, each would pass for a small request.
    const Case cases[] = {
        { "length setter at the limit", [&] { b.setLengthWithGrowth(kByteArrayCapacityLimit); } },
        { "length setter near 4 GiB", [&] { b.setLengthWithGrowth(0xFFFFD000u); } },
        { "ensureCapacity", [&] { b.ensureCapacity(0xFFFFE000u); } },
        { "index 0xFFFFFFFF", [&] { b.byteForWrite(0xFFFFFFFFu); } },
        { "index beyond the limit", [&] { b.byteForWrite(kByteArrayCapacityLimit); } },
        { "setLengthFrom overflow", [&] { b.setLengthFrom(0xFFFFFFF0u, 0x20); } },
        { "write whose end overflows", [&] {
             // The position stays here after the refusal, which is why the checks below do not
             // look at it. A case added after this one would start from this position.
             b.setPosition(0xFFFFFFFEu);
             b.writeInt(1);
         } },
    };
    for (const Case& c : cases) {
        expectScriptError(core(), c.call, BuiltinClassId::MemoryError, 1000) << c.what;
        EXPECT_EQ(b.getLength(), 3u) << c.what;
        EXPECT_EQ(b.getCapacity(), 4096u) << c.what;
        EXPECT_EQ(b.getData(), array) << c.what;
    }
}

// A large array comes as fresh zero pages: nothing is touched until written.
TEST_P(ByteArrayBufferTest, LargeArraysAreNotFilled)
{
    constexpr uint32_t kBytes = 256u << 20;
    ByteArrayBuffer b(core());
    b.setLengthWithGrowth(kBytes);
    ASSERT_EQ(b.getLength(), kBytes);
    // Reading one byte touches one page at most, so the resident size stays far below the 8 MiB
    // bound; filling the 256 MiB would break it.
    EXPECT_EQ(b.getData()[kBytes - 1], 0);
    EXPECT_LT(VMPI_residentBytesInRange(b.getData(), kBytes), size_t(8) << 20);
}

TEST_P(ByteArrayBufferTest, CopyOnWriteBytesAreCopiedBeforeTheFirstChange)
{
    uint8_t owned[] = { 1, 2, 3, 4 };
    struct Case {
        const char* what;
        std::function<void(ByteArrayBuffer&)> change;
    };
    const Case cases[] = {
        { "write", [](ByteArrayBuffer& b) { b.writeByte(0x55); } },
        { "growth", [](ByteArrayBuffer& b) { b.setLength(8000); } },
        { "writable data", [](ByteArrayBuffer& b) { b.getWritableData()[0] = 0x55; } },
    };
    for (const Case& c : cases) {
        ByteArrayBuffer b(core());
        // The buffer points at the test's own array and has no storage of its own yet, hence 0
        // bytes used.
        b.setCopyOnWriteData(nullptr, owned, sizeof owned);
        EXPECT_TRUE(b.isCopyOnWrite());
        EXPECT_EQ(b.storageBytesUsed(), 0u);
        c.change(b);
        EXPECT_FALSE(b.isCopyOnWrite()) << c.what;
        EXPECT_NE(b.getData(), owned) << c.what;
        // No case changes index 1, so a 2 there shows that the old bytes came across. Index 0 of
        // the source must still be 1, even after 0x55 was stored through the writable pointer.
        EXPECT_EQ(b.getData()[1], 2) << c.what;
        EXPECT_EQ(owned[0], 1) << c.what;
    }
}

TEST_P(ByteArrayBufferTest, CopyConstructionCopiesOrSharesTheRecord)
{
    ByteArrayBuffer original(core());
    writeBytes(original, { 1, 2, 3 });
    // Differs from the order a new buffer starts with, so that Big in the copy shows that byte
    // order, like position, is not taken over.
    original.setEndian(Endian::Little);
    ByteArrayBuffer copy(core(), original);
    EXPECT_NE(copy.storage().get(), original.storage().get());
    EXPECT_EQ(copy.getCapacity(), original.getCapacity());
    EXPECT_EQ(std::memcmp(copy.getData(), original.getData(), 3), 0);
    EXPECT_EQ(copy.getPosition(), 0u);
    EXPECT_EQ(copy.endian(), Endian::Big);

    original.setShareable(true);
    original.setShareable(false);   // ignored once shareable
    EXPECT_TRUE(original.isShareable());
    ByteArrayBuffer shared(core(), original);
    EXPECT_EQ(shared.storage().get(), original.storage().get());
    // The two holders are original and shared; the earlier copy has a record of its own and does
    // not count.
    EXPECT_EQ(original.storage()->refCount(), 2);
}

TEST_P(ByteArrayBufferTest, CompareAndSwapInt)
{
    ByteArrayBuffer b(core());
    b.setLength(8);
    b.setEndian(Endian::Big);   // ignored: processor order
    b.writeInt(0);
    EXPECT_EQ(b.compareAndSwapInt(4, 0, 0x01020304), 0);
    // Processor order puts the low byte of 0x01020304 first on a little-endian machine; in Big
    // order this byte would be 0x01.
    EXPECT_EQ(b.getData()[4], 0x04);
    EXPECT_EQ(b.compareAndSwapInt(4, 5, 9), 0x01020304);   // no swap: the word read
    EXPECT_EQ(b.getData()[4], 0x04);
    // Offset 2 is not a multiple of four, 8 lies just past the last word, and 0xFFFFFFFC + 4 wraps
    // to 0 in 32 bits.
    for (uint32_t offset : { 2u, 8u, 0xFFFFFFFCu })
        expectScriptError(core(), [&] { b.compareAndSwapInt(offset, 0, 1); }, BuiltinClassId::RangeError, 1506) << offset;
    ByteArrayBuffer seven(core());
    // Offset 4 is aligned, but its word would end at 8, one byte past this length. Below, a length
    // of 4 just fits the word at 0.
    seven.setLength(7);
    expectScriptError(core(), [&] { seven.compareAndSwapInt(4, 0, 1); }, BuiltinClassId::RangeError, 1506);
    ByteArrayBuffer four(core());
    four.setLength(4);
    EXPECT_EQ(four.compareAndSwapInt(0, 0, 7), 0);
}

TEST_P(ByteArrayBufferTest, CompareAndSwapLength)
{
    ByteArrayBuffer b(core());
    b.setLength(16);
    // The result is the length found, swapped or not. Getting 16 where 15 was expected tells the
    // caller that nothing changed.
    EXPECT_EQ(b.compareAndSwapLength(15, 100), 16u);
    EXPECT_EQ(b.getLength(), 16u);
    EXPECT_EQ(b.compareAndSwapLength(16, 100), 16u);
    EXPECT_EQ(b.getLength(), 100u);
}

// Keeps the latest notification and a count of them. The tests compare lastArray with getData()
// and do not read through it.
struct RecordingView final : ByteArraySubscriber {
    bool gcTrace(KKgc::GC*, size_t) override { return false; }
    void bytesChanged(uint8_t* array, uint32_t length) override
    {
        lastArray = array;
        lastLength = length;
        ++calls;
    }
    uint8_t* lastArray = nullptr;
    uint32_t lastLength = 0;
    int calls = 0;
};

TEST_P(ByteArrayBufferTest, SubscribersHearOfMovesAndBlockShrinking)
{
    auto* view = new (gc(), KKgc::test::kNodeFlags) RecordingView();
    ByteArrayBuffer b(core());
    // One byte too short for a subscriber. At 1024 the view is accepted and told of the array at
    // once, before any change to it.
    b.setLength(1023);
    EXPECT_FALSE(b.addSubscriber(view));
    b.setLength(1024);
    ASSERT_TRUE(b.addSubscriber(view));
    EXPECT_EQ(view->calls, 1);
    EXPECT_EQ(view->lastLength, 1024u);

    // While a subscriber is attached, the three attempts to shrink fail and the length stays. They
    // share the number 1506, but compareAndSwapLength raises Error where the others raise
    // RangeError.
    expectScriptError(core(), [&] { b.clear(); }, BuiltinClassId::RangeError, 1506);
    expectScriptError(core(), [&] { b.setLength(100); }, BuiltinClassId::RangeError, 1506);
    expectScriptError(core(), [&] { b.compareAndSwapLength(1024, 100); }, BuiltinClassId::Error, 1506);
    EXPECT_EQ(b.getLength(), 1024u);

    b.setLength(2048);
    EXPECT_EQ(view->calls, 2);
    EXPECT_EQ(view->lastLength, 2048u);
    EXPECT_EQ(view->lastArray, b.getData());

    EXPECT_TRUE(b.removeSubscriber(view));
    EXPECT_FALSE(b.removeSubscriber(view));
    // With the subscriber gone, the same call that failed above succeeds and gives up the array.
    b.clear();
    EXPECT_EQ(b.getCapacity(), 0u);
    EXPECT_EQ(b.getData(), nullptr);
}

TEST_P(ByteArrayBufferTest, WriteFromItsOwnBytesWhileGrowing)
{
    ByteArrayBuffer b(core());
    std::vector<uint8_t> bytes(4096);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    b.write(bytes.data(), uint32_t(bytes.size()));
    ASSERT_EQ(b.getCapacity(), 4096u);
    // The source lies in the array that the write replaces.
    b.writeBytes(b, 0, 0);
    // The zero count passed above took the whole source, 4096 bytes, and doubled the length. As
    // the capacity was full, the bytes had to survive the replacement of the array they were read
    // from.
    ASSERT_EQ(b.getLength(), 8192u);
    EXPECT_EQ(std::memcmp(b.getData() + 4096, bytes.data(), 4096), 0);
}

TEST_P(ByteArrayBufferTest, NativeLockRefusesShareableArrays)
{
    ByteArrayBuffer b(core());
    {
        ByteArrayLock lock(b, true);
        EXPECT_TRUE(b.isNativeLocked());
    }
    EXPECT_FALSE(b.isNativeLocked());
    b.setShareable(true);
    // The constructor throws, so no destructor runs to undo anything; the buffer must not be left
    // marked as locked.
    expectScriptError(core(), [&] { ByteArrayLock lock(b, true); }, BuiltinClassId::ArgumentError, 3735);
    EXPECT_FALSE(b.isNativeLocked());
}

// A heap with a hard limit refuses the allocation: a script error, not the
// out-of-memory abort, and the array keeps what it had.
TEST(ByteArrayBufferLimits, AFailedAllocationRaisesMemoryError)
{
    KKgc::GCHeapConfig heapConfig = KKgc::test::collectorHeapConfig();
    heapConfig.hardLimitPages = 4096;   // 16 MiB
    KKgc::test::TestCollector collector(KKgc::GCConfig(), heapConfig);
    OxmCore core(collector.get());
    {
        ByteArrayBuffer b(&core);
        b.writeByte(5);
        // Asks for 64 MiB from a heap capped at 16 MiB. The written byte and the length of 1 must
        // survive the refusal.
        expectScriptError(&core, [&] { b.setLengthWithGrowth(64u << 20); }, BuiltinClassId::MemoryError, 1000);
        EXPECT_EQ(b.getLength(), 1u);
        EXPECT_EQ(b.getData()[0], 5);
        b.setLength(8192);   // the heap still serves what fits
        EXPECT_EQ(b.getLength(), 8192u);
    }
}

} // namespace
} // namespace qorex
