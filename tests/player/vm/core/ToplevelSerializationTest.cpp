// readObject and writeObject of the player toplevel over native sources and
// sinks: AMF3 byte forms, round trips, truncated sources and AMF0's absence.

#include "tests/player/vm/core/HeadlessCoreFixture.h"

#include "player/vm/serialization/NativeByteStreams.h"
#include "player/vm/serialization/ToplevelAdapters.h"
#include "vm/builtins/amf3/ObjectSerializer.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/coreservices/CoreStrings.h"

#include <vector>

namespace coreplayer::test {
namespace {

using namespace qorex;

// Gathers everything the toplevel writes into one byte vector, so a test can compare the whole
// encoded form at once.
class VectorSink final : public NativeByteSink {
public:
    // Appends, so a value that arrives in several calls still ends up as one run of bytes in call
    // order.
    void write(const void* bytes, uint32_t count) override
    {
        auto* p = static_cast<const uint8_t*>(bytes);
        data.insert(data.end(), p, p + count);
    }
    std::vector<uint8_t> data;
};

TEST(MemoryByteSource, AShortReadIsRefusedWhole)
{
    const uint8_t bytes[] = {1, 2, 3};
    MemoryByteSource source(bytes, sizeof bytes);
    uint8_t out[4] = {9, 9, 9, 9};
    ASSERT_TRUE(source.read(out, 2));
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(source.position(), 2u);
    // Two wanted, one left: nothing copied, nothing consumed, no zeros.
    EXPECT_FALSE(source.read(out, 2));
    // A partial copy would show here: the one byte left is 3, so out[0] would have changed from 1
    // to 3.
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(source.position(), 2u);
    EXPECT_EQ(source.remaining(), 1u);
    ASSERT_TRUE(source.read(out, 1));
    EXPECT_EQ(out[0], 3);
    // A read of zero bytes succeeds even with the source used up, so running out is an error only
    // when bytes are wanted.
    EXPECT_TRUE(source.read(out, 0));
    EXPECT_EQ(source.remaining(), 0u);
}

class ToplevelSerializationTest : public ::testing::Test {
protected:
    PlayerToplevel* toplevel() { return h.core.toplevelFor(h.movie); }
    // Each call starts with an empty sink, so the result holds this value's bytes alone. The
    // default encoding 3 is AMF3; the failure cases pass 0 or 1 instead.
    std::vector<uint8_t> write(Atom value, uint32_t encoding = 3)
    {
        VectorSink sink;
        toplevel()->writeObject(encoding, sink, value);
        return sink.data;
    }
    Atom read(const std::vector<uint8_t>& bytes, uint32_t encoding = 3)
    {
        MemoryByteSource source(bytes.data(), bytes.size());
        return toplevel()->readObject(encoding, source);
    }

    std::unique_ptr<HeadlessCore> m_core = std::make_unique<HeadlessCore>();
    // Bound to what m_core owns, so it must stay declared after m_core: members are initialized in
    // declaration order.
    HeadlessCore& h = *m_core;
};

TEST_F(ToplevelSerializationTest, ValuesWriteTheirAmf3FormsAndReadBack)
{
    struct Case {
        const char* what;
        Atom value;
        std::vector<uint8_t> bytes;
    };
    OxmCore& c = h.core;
    String* ab = c.strings().newStringUTF8("ab");
    // AMF3 integers have 29 bits, signed. -1 fills them all, giving FF FF FF FF, and 2^28 - 1 is
    // the largest that fits, even when it comes from a double. 2^28 needs marker 05 and eight
    // big-endian bytes. A string's length is shifted left with the low bit set for an inline
    // string: "ab" gives 2 * 2 + 1 = 5.
    const Case kCases[] = {
        {"1", c.intToAtom(1), {0x04, 0x01}},
        {"-1", c.intToAtom(-1), {0x04, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"2^28 - 1", c.doubleToAtom(268435455), {0x04, 0xBF, 0xFF, 0xFF, 0xFF}},
        {"2^28", c.doubleToAtom(268435456), {0x05, 0x41, 0xB0, 0, 0, 0, 0, 0, 0}},
        {"1.5", c.doubleToAtom(1.5), {0x05, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0}},
        {"\"ab\"", ab->toAtom(), {0x06, 0x05, 0x61, 0x62}},
        {"\"\"", c.strings().emptyString()->toAtom(), {0x06, 0x01}},
        {"true", kTrueAtom, {0x03}},
        {"null", kNullObjectAtom, {0x01}},
    };
    for (const Case& k : kCases) {
        EXPECT_EQ(write(k.value), k.bytes) << k.what;
        // Reads the expected bytes, not the written ones, so matching mistakes in writer and
        // reader can't cancel out.
        EXPECT_EQ(c.strictEquals(read(k.bytes), k.value), kTrueAtom) << k.what;
    }
}

TEST_F(ToplevelSerializationTest, AnArrayWithANamedPropertyRoundTrips)
{
    OxmCore& c = h.core;
    PlayerToplevel* t = toplevel();
    Atom items[2] = {c.intToAtom(1), c.intToAtom(2)};
    OxmObject* array = t->newArray(items, 2);
    t->setPublicProperty(array->atom(), c.strings().internStringLatin1("a"), c.intToAtom(3));
    // Marker 09, then the dense count 2 as 2 * 2 + 1 = 5. The named part comes first: 03 61 is
    // "a", 04 03 its value 3, and 01, the empty name, ends it. The dense items 1 and 2 follow.
    const std::vector<uint8_t> expected = {0x09, 0x05, 0x03, 0x61, 0x04, 0x03, 0x01, 0x04, 0x01, 0x04, 0x02};
    EXPECT_EQ(write(array->atom()), expected);
    Atom back = read(expected);
    ASSERT_NE(t->arrayOrNull(back), nullptr);
    ArrayObject* copy = t->arrayOrNull(back);
    // The named property doesn't count towards the length.
    EXPECT_EQ(copy->getLength(), 2u);
    EXPECT_EQ(c.atomToInt32(copy->getUintProperty(1)), 2);
    EXPECT_EQ(c.atomToInt32(t->getPublicProperty(back, c.strings().internStringLatin1("a"))), 3);
}

TEST_F(ToplevelSerializationTest, FailuresRaiseTheirErrors)
{
    OxmCore& c = h.core;
    PlayerToplevel* t = toplevel();
    std::vector<uint8_t> cut = write(c.doubleToAtom(1.5));
    // Leaves marker 05 with seven of the double's eight bytes.
    cut.pop_back();
    std::vector<uint8_t> text = write(c.strings().newStringUTF8("abc")->toAtom());
    // The header still announces three characters but only two follow; the read must raise, not
    // return "ab".
    text.pop_back();
    const RaiseCase kCases[] = {
        {"double cut short", [&] { read(cut); }, BuiltinClassId::EOFError, 2030},
        {"string cut short", [&] { read(text); }, BuiltinClassId::EOFError, 2030},
        {"empty source", [&] { read({}); }, BuiltinClassId::EOFError, 2030},
        {"AMF0 read", [&] { read({0x00}, 0); }, BuiltinClassId::Error, 1001},
        {"AMF0 write", [&] { write(kTrueAtom, 0); }, BuiltinClassId::Error, 1001},
        {"AMF0 encoding 1", [&] { write(kTrueAtom, 1); }, BuiltinClassId::Error, 1001},
        {"null property name", [&] {
             // Drives the serializer directly, because write() takes a value and has no way to
             // pass a property name.
             VectorSink sink;
             ToplevelWriteAdapter adapter(&c, sink);
             ObjectSerializer writer(t, adapter);
             writer.writeDynamicProperty(nullptr, kTrueAtom);
         }, BuiltinClassId::TypeError, 2007},
    };
    expectRaises(&c, kCases);
    // Index 6 is the null property name case, so a case inserted before it must move this index
    // too. The call runs a second time here, which works because it builds its own sink and
    // writer.
    Raised named = raisedBy(&c, kCases[6].call);
    ASSERT_NE(named.exception, nullptr);
    EXPECT_EQ(utf8(named.exception->errorArgument(0)), "name");
}

} // namespace
} // namespace coreplayer::test
