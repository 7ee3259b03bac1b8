/*
 * Tests ByteArray by filling arrays through their buffer, calling the array's own methods and then
 * checking both the result and what a refused call left behind. Writing and reading share one
 * position, so cases that read back what they wrote rewind first. Errors are caught by
 * expectScriptError, which lets the same case go on to check that length, byte order or encoding
 * did not change. The later cases measure storage: they take a baseline first and compare
 * differences, since the counters are wider than one array. Those that force a collection skip the
 * stack scan, so whatever must survive is named by a GCRoot.
 */
#include "gc/policy/GCPolicyManager.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayStorage.h"

#include "gc/roots/GCRoot.h"

#include "tests/vm/builtins/bytes/ByteStreamTestSupport.h"
#include "tests/vm/core/oxmcore/CoreTestSupport.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/core/atoms/AtomNumbers.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

#include <functional>

namespace qorex::test {
namespace {

class ByteArrayTest : public CoreTest {
protected:
    // Makes a new string instead of an interned one, so names reach the methods as strings that
    // the caller has not interned.
    String* text(const char* latin1) { return core()->strings().newStringLatin1(latin1); }
};
QX_CORE_TEST_MODES(ByteArrayTest);

TEST_P(ByteArrayTest, BytesWrittenAndReadBackAsSigned)
{
    ByteArray* a = ByteArray::create(core());
    a->buffer().writeByte(200);
    a->buffer().writeByte(300);
    a->setPosition(0);
    // One byte is kept and then read as signed: 200 - 256 is -56, and 300 keeps its low 8 bits,
    // 300 - 256 = 44.
    EXPECT_EQ(a->buffer().readByte(), -56);
    EXPECT_EQ(a->buffer().readByte(), 44);

    ByteArray* gap = ByteArray::create(core());
    // A position past the end is allowed. The write at position 10 then makes the length 11.
    gap->setPosition(10);
    gap->buffer().writeByte(1);
    EXPECT_EQ(gap->length(), 11u);
}

TEST_P(ByteArrayTest, EndianNames)
{
    ByteArray* a = ByteArray::create(core());
    EXPECT_EQ(utf8Of(a->endian()), "bigEndian");
    a->setEndian(text("littleEndian"));
    EXPECT_EQ(utf8Of(a->endian()), "littleEndian");
    a->buffer().writeInt(1);
    EXPECT_EQ(bytesOf(a->buffer()), (std::vector<uint8_t> { 1, 0, 0, 0 }));

    // Names must match exactly, case included, and an empty name is refused like any unknown one.
    // Null is a separate case with its own error, 2007 in place of 2008.
    for (const char* bad : { "LITTLEENDIAN", "bigendian", "" })
        expectScriptError(core(), [&] { a->setEndian(text(bad)); }, BuiltinClassId::ArgumentError, 2008, { "type" }) << bad;
    expectScriptError(core(), [&] { a->setEndian(nullptr); }, BuiltinClassId::TypeError, 2007, { "endian" });
    EXPECT_EQ(utf8Of(a->endian()), "littleEndian");
}

TEST_P(ByteArrayTest, ObjectEncoding)
{
    ByteArray* a = ByteArray::create(core());
    EXPECT_EQ(a->objectEncoding(), 3u);
    a->setObjectEncoding(0);
    EXPECT_EQ(a->objectEncoding(), 0u);
    // The setter refuses 1, and the encoding set before stays. The same 1 passed to create is
    // taken as it is.
    expectScriptError(core(), [&] { a->setObjectEncoding(1); }, BuiltinClassId::ArgumentError, 2008, { "objectEncoding" });
    EXPECT_EQ(a->objectEncoding(), 0u);
    EXPECT_EQ(ByteArray::create(core(), 1)->objectEncoding(), 1u);   // a class default is not checked
}

TEST_P(ByteArrayTest, IndexAccess)
{
    ByteArray* a = ByteArray::create(core());
    a->setIndex(4, 0x1FF);
    EXPECT_EQ(a->length(), 5u);
    EXPECT_EQ(a->getIndex(4), core()->intToAtom(255));
    EXPECT_EQ(a->getIndex(0), core()->intToAtom(0));
    // Reading one past the last byte gives undefined, not an error, and does not extend the array.
    EXPECT_EQ(a->getIndex(5), kUndefinedAtom);
    EXPECT_TRUE(a->hasIndex(4));
    EXPECT_FALSE(a->hasIndex(5));
    // A negative name is a very large index.
    EXPECT_EQ(a->getIndex(uint32_t(-1)), kUndefinedAtom);
    // Holding this index would take a length of 4294967296, one more than a uint32_t can express.
    // The write fails before the length changes.
    expectScriptError(core(), [&] { a->setIndex(uint32_t(-1), 1); }, BuiltinClassId::MemoryError, 1000);
    EXPECT_EQ(a->length(), 5u);
}

TEST_P(ByteArrayTest, TextForm)
{
    struct Case {
        std::vector<uint8_t> bytes;
        const char* text;
    };
    // A mark picks the encoding and is left out of the text. With FE FF the pairs are big-endian:
    // 00 41 is A and 20 AC is the euro sign, three bytes in UTF-8. FF FE alone is read as two
    // Latin-1 characters, which become four UTF-8 bytes.
    const Case cases[] = {
        { { 0xFF, 0xFE, 0x41, 0x00 }, "A" },
        { { 0xFE, 0xFF, 0x00, 0x41, 0x20, 0xAC }, "A\xE2\x82\xAC" },
        { { 0xEF, 0xBB, 0xBF, 0x41 }, "A" },
        { { 0x41, 0x42 }, "AB" },
        { { 0xFF, 0xFE }, "\xC3\xBF\xC3\xBE" },   // two bytes never hold a mark
        { {}, "" },
    };
    for (const Case& c : cases) {
        ByteArray* a = ByteArray::create(core());
        putBytes(a->buffer(), c.bytes);
        a->setPosition(1);   // the whole array counts, not the rest
        EXPECT_EQ(utf8Of(a->toString()), c.text);
    }
}

TEST_P(ByteArrayTest, CompressionByName)
{
    ByteArray* a = ByteArray::create(core());
    putBytes(a->buffer(), std::vector<uint8_t>(1000, 'x'));
    // Each round starts from the bytes that the previous uncompress restored, so a bad round trip
    // would also upset the algorithms after it.
    for (const char* name : { "zlib", "deflate", "lzma" }) {
        a->compress(text(name));
        EXPECT_LT(a->length(), 1000u) << name;
        a->uncompress(text(name));
        EXPECT_EQ(bytesOf(a->buffer()), std::vector<uint8_t>(1000, 'x')) << name;
    }
    // Compressing and uncompressing refuse the same names with the same error, before touching the
    // content: the length is still 1000 at the end.
    for (const char* bad : { "ZLIB", "Deflate", "LZMA", "gzip", "" }) {
        expectScriptError(core(), [&] { a->compress(text(bad)); }, BuiltinClassId::IOError, 2058) << bad;
        expectScriptError(core(), [&] { a->uncompress(text(bad)); }, BuiltinClassId::IOError, 2058) << bad;
    }
    expectScriptError(core(), [&] { a->compress(nullptr); }, BuiltinClassId::TypeError, 2007, { "algorithm" });
    EXPECT_EQ(a->length(), 1000u);
}

TEST_P(ByteArrayTest, NullArgumentsAreNamed)
{
    ByteArray* a = ByteArray::create(core());
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    // Each row gives the parameter name that the error must carry. When both arguments of
    // writeMultiByte are null the error names the value, so the value is checked before the
    // character set.
    const Case cases[] = {
        { "bytes", [&] { a->readBytes(nullptr, 0, 0); } },
        { "bytes", [&] { a->writeBytes(nullptr, 0, 0); } },
        { "charSet", [&] { a->readMultiByte(0, nullptr); } },
        { "value", [&] { a->writeMultiByte(nullptr, nullptr); } },
        { "charSet", [&] { a->writeMultiByte(text("x"), nullptr); } },
        { "value", [&] { a->writeUTF(nullptr); } },
        { "value", [&] { a->writeUTFBytes(nullptr); } },
    };
    for (const Case& c : cases)
        expectScriptError(core(), c.call, BuiltinClassId::TypeError, 2007, { c.name }) << c.name;
}

TEST_P(ByteArrayTest, WriteBytesDefaultLengthIsTheRestOfTheSource)
{
    ByteArray* source = ByteArray::create(core());
    putBytes(source->buffer(), { 1, 2, 3, 4, 5 });
    ByteArray* a = ByteArray::create(core());
    // A length of 0 becomes the source's length minus the offset, here 5 - 2 = 3. With offset 10
    // that subtraction gives 4294967291, hence the RangeError below, whereas writeBytes on the
    // buffer itself clamps the offset and writes nothing.
    a->writeBytes(source, 2, 0);
    EXPECT_EQ(bytesOf(a->buffer()), (std::vector<uint8_t> { 3, 4, 5 }));
    // An offset past the source's end leaves a length that wraps: out of bounds.
    expectScriptError(core(), [&] { a->writeBytes(source, 10, 0); }, BuiltinClassId::RangeError, 2006);
    a->readBytes(source, 0, 0);   // nothing available: no change
    EXPECT_EQ(source->length(), 5u);
}

TEST_P(ByteArrayTest, ClearAndShareable)
{
    ByteArray* a = ByteArray::create(core());
    putBytes(a->buffer(), { 1, 2, 3 });
    // The count includes the whole 4096-byte block behind the three bytes; clear() gives the block
    // back and leaves the object's own size.
    EXPECT_EQ(a->bytesUsed(), sizeof(ByteArray) + 4096);
    a->clear();
    EXPECT_EQ(a->length(), 0u);
    EXPECT_EQ(a->position(), 0u);
    EXPECT_EQ(a->bytesUsed(), sizeof(ByteArray));

    {
        // While the lock lives, setShareable is refused for either value, even for the false that
        // the array already has. The block ends the lock so that the calls after it can succeed.
        ByteArrayLock lock(a->buffer(), false);
        expectScriptError(core(), [&] { a->setShareable(true); }, BuiltinClassId::ArgumentError, 3735);
        expectScriptError(core(), [&] { a->setShareable(false); }, BuiltinClassId::ArgumentError, 3735);
    }
    EXPECT_FALSE(a->shareable());
    a->setShareable(true);
    a->setShareable(false);
    EXPECT_TRUE(a->shareable());
}

TEST_P(ByteArrayTest, TheProcessCountsTheBytesArraysOwn)
{
    ByteArray* a = ByteArray::create(core());
    ByteArray* b = ByteArray::create(core());
    // Taken after the allocations, which may collect earlier tests' arrays.
    const uint64_t base = ByteArrayStorage::ownedBytesOfProcess();
    putBytes(a->buffer(), { 1, 2, 3 });
    EXPECT_EQ(ByteArrayStorage::ownedBytesOfProcess(), base + 4096);
    b->buffer().setLength(10000);
    // The capacity is asked for because growth may reserve more than the 10000 bytes requested;
    // the counter follows capacity, not length.
    const uint64_t grown = base + 4096 + b->buffer().getCapacity();
    EXPECT_EQ(ByteArrayStorage::ownedBytesOfProcess(), grown);
    a->clear();
    EXPECT_EQ(ByteArrayStorage::ownedBytesOfProcess(), grown - 4096);
    b->clear();
    EXPECT_EQ(ByteArrayStorage::ownedBytesOfProcess(), base);
}

TEST_P(ByteArrayTest, AtomicOperations)
{
    ByteArray* a = ByteArray::create(core());
    a->setLength(8);
    // The old value is returned in either case. The first call finds the expected 0 and stores -7;
    // the second expects 0, finds -7 and returns it without storing 1.
    EXPECT_EQ(a->atomicCompareAndSwapIntAt(4, 0, -7), 0);
    EXPECT_EQ(a->atomicCompareAndSwapIntAt(4, 0, 1), -7);
    expectScriptError(core(), [&] { a->atomicCompareAndSwapIntAt(-4, 0, 1); }, BuiltinClassId::RangeError, 1506);
    // The length works the same way: it equals the expected 8, so it becomes 2 and the old 8 is
    // returned.
    EXPECT_EQ(a->atomicCompareAndSwapLength(8, 2), 8);
    EXPECT_EQ(a->length(), 2u);
}

// Arrays survive collections while reachable and give their storage back when collected.
TEST_P(ByteArrayTest, CollectedArraysReleaseTheirStorage)
{
    int64_t before = gc()->policy().attachedBytes();
    // Fifty arrays with 100000 bytes each, about 5 MB, are dropped at once: no variable outlives
    // its round.
    for (int i = 0; i < 50; ++i) {
        ByteArray* a = ByteArray::create(core());
        a->setLength(100000);
    }
    ByteArray* kept[1] = { ByteArray::create(core()) };
    KKgc::GCRoot root(gc(), kept, sizeof kept);   // the one array the collector must keep
    putBytes(kept[0]->buffer(), { 9, 8, 7 });
    // With the stack left out, stale addresses of the dropped arrays cannot keep them alive, and
    // the root is what protects the kept one.
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    EXPECT_EQ(bytesOf(kept[0]->buffer()), (std::vector<uint8_t> { 9, 8, 7 }));
    // What remains above the baseline is the kept array's single block; any storage not given back
    // would show here.
    EXPECT_EQ(gc()->policy().attachedBytes(), before + 4096);
}

struct CountingView final : ByteArraySubscriber {
    // The view holds no references, so there is nothing to trace and no further call to ask for.
    bool gcTrace(KKgc::GC*, size_t) override { return false; }
    void bytesChanged(uint8_t*, uint32_t) override { ++calls; }
    int calls = 0;
};

// Subscribers are held weakly: a collected view no longer blocks shrinking.
TEST_P(ByteArrayTest, CollectedSubscribersAreDropped)
{
    ByteArray* kept[1] = { ByteArray::create(core()) };
    KKgc::GCRoot root(gc(), kept, sizeof kept);
    ByteArray* a = kept[0];
    a->setLength(4096);
    CountingView* live[1] = { new (gc(), KKgc::test::kNodeFlags) CountingView() };
    KKgc::GCRoot liveRoot(gc(), live, sizeof live);
    ASSERT_TRUE(a->buffer().addSubscriber(live[0]));
    // This second view has no root, so nothing but the subscription knows it when the collection
    // runs.
    ASSERT_TRUE(a->buffer().addSubscriber(new (gc(), KKgc::test::kNodeFlags) CountingView()));
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    a->setLength(8192);
    // The count covers every call since the view was made, from its subscription through the
    // growth to 8192, and not the growth alone.
    EXPECT_EQ(live[0]->calls, 2);
    // The live view has to leave first, because a subscriber blocks shrinking. After that only the
    // collected one could stand in the way.
    EXPECT_TRUE(a->buffer().removeSubscriber(live[0]));
    a->setLength(100);   // the collected view blocks nothing
    EXPECT_EQ(a->length(), 100u);
}

} // namespace
} // namespace qorex::test
