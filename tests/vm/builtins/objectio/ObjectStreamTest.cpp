// Script classes taking part in AMF3 through the real builtin block: an
// externalizable class and a dynamic-property writer of a probe block
// (compiled bodies reaching the streams late-bound), the stream classes'
// refused construction and their members outside a serialisation call,
// and a weak Dictionary key dropped by a collection.

#include "tests/vm/builtins/objectio/ObjectStreamFixture.h"
#include "tests/gc/rc/RCTestSupport.h"
#include "vm/builtins/dictionary/DictionaryObject.h"
#include "vm/builtins/objectio/ObjectStreamClasses.h"
#include "vm/builtins/amf3/Amf3Types.h"
#include "vm/builtins/xml/XMLObject.h"
#include "vm/core/strings/String.h"

#include <cmath>
#include <vector>

namespace qorex::test {
namespace {

// "p.Pair" writes a flag, its two members with writeObject and a double;
// with the flag set it switches the output to little-endian first.
TEST_P(ObjectStreamTest, ExternalizableClassSharesTheEnclosingValuesTablesAndSettings)
{
    ClassClosure* pair = makeClass(ids::classes::Pair::id);
    toplevel()->registerClassAlias(core()->internConstantString("p.Pair"), pair);
    Atom shared = newObject();
    Atom p = construct(pair, {});
    set(p, "left", shared);
    set(p, "right", shared);
    set(p, "littleEndian", kTrueAtom);
    set(p, "weight", num(2.5));
    const Atom elements[] = {p, num(1.5)};
    Atom value = toplevel()->newArray(elements, 2)->atom();

    const Bytes bytes = written(value);
    const Bytes expected = {
        0x09, 0x05, 0x01,                                  // dense array of 2
        0x0A, 0x07, 0x0D, 'p', '.', 'P', 'a', 'i', 'r',    // externalizable traits, alias
        0x01,                                              // writeBoolean(true)
        0x0A, 0x0B, 0x01, 0x01,                            // writeObject(shared): anonymous, no properties
        0x0A, 0x04,                                        // writeObject(shared) again: reference 2
        0, 0, 0, 0, 0, 0, 0x04, 0x40,                      // writeDouble(2.5), little-endian
        0x05, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F,                // 1.5 of the enclosing array: little-endian too
    };
    EXPECT_EQ(bytes, expected);

    Atom back = readBack(bytes);
    Atom q = get(back, "0");
    ASSERT_TRUE(pair->isType(q));
    EXPECT_EQ(numberAtomValue(get(q, "weight")), 2.5);
    EXPECT_EQ(get(q, "littleEndian"), kTrueAtom);
    ASSERT_TRUE(isObjectAtom(get(q, "left")));
    EXPECT_NE(get(q, "left"), shared);
    EXPECT_EQ(get(q, "left"), get(q, "right"));   // readObject resolved the reference
    EXPECT_EQ(numberAtomValue(get(back, "1")), 1.5);

}

TEST_P(ObjectStreamTest, DynamicPropertyWriterChoosesThePropertiesWritten)
{
    ClassClosure* writer = makeClass(ids::classes::KeepWriter::id);
    Atom encoding = builtinClass(BuiltinClassId::ObjectEncoding)->atom();
    set(encoding, "dynamicPropertyWriter", construct(writer, {}));
    Atom o = newObject();
    set(o, "keep", makeIntegerAtom(1));
    set(o, "drop", makeIntegerAtom(2));
    const Bytes bytes = written(o);
    const Bytes expected = {0x0A, 0x0B, 0x01,                                // anonymous dynamic traits
                            0x09, 'k', 'e', 'e', 'p', 0x04, 0x01,            // keep = 1
                            0x0B, 'a', 'd', 'd', 'e', 'd', 0x03, 0x01};      // added = true, end
    EXPECT_EQ(bytes, expected);
    set(encoding, "dynamicPropertyWriter", kNullObjectAtom);
    Atom back = readBack(bytes);
    EXPECT_EQ(get(back, "keep"), makeIntegerAtom(1));
    EXPECT_EQ(get(back, "added"), kTrueAtom);
    EXPECT_EQ(get(back, "drop"), kUndefinedAtom);
    // Without the writer every dynamic property is written again.
    EXPECT_EQ(get(readBack(written(o)), "drop"), makeIntegerAtom(2));
}

TEST_P(ObjectStreamTest, StreamClassesCannotBeConstructed)
{
    for (BuiltinClassId id : {BuiltinClassId::ObjectInput, BuiltinClassId::ObjectOutput,
                              BuiltinClassId::DynamicPropertyOutput, BuiltinClassId::ObjectEncoding}) {
        SCOPED_TRACE(int(id));
        expectScriptError(core(), [&] { construct(id, {}); }, BuiltinClassId::ArgumentError, 2012);
    }
}

// A stream object kept past its serialisation call has no stream.
TEST_P(ObjectStreamTest, StreamMembersOutsideASerialisationRaise2037)
{
    Atom input = ObjectInputObject::create(builtinClass(BuiltinClassId::ObjectInput), nullptr)->atom();
    Atom output = ObjectOutputObject::create(builtinClass(BuiltinClassId::ObjectOutput), nullptr)->atom();
    struct Case {
        Atom* receiver;
        const char* member;
        std::vector<Atom> args;   // empty and not a call: a getter
        bool isCall;
    };
    const Case cases[] = {
        {&input, "readInt", {}, true},        {&input, "readObject", {}, true},
        {&input, "bytesAvailable", {}, false}, {&input, "objectEncoding", {}, false},
        {&output, "writeInt", {makeIntegerAtom(1)}, true}, {&output, "writeObject", {kNullObjectAtom}, true},
        {&output, "endian", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        expectScriptError(core(), [&] {
            if (c.isCall)
                callMethod(*c.receiver, c.member, std::span<const Atom>(c.args));
            else
                get(*c.receiver, c.member);
        }, BuiltinClassId::Error, 2037);
    }
    // Without a stream, writeDynamicProperty does nothing.
    Atom dynamicOutput =
        DynamicPropertyOutputObject::create(builtinClass(BuiltinClassId::DynamicPropertyOutput), nullptr)->atom();
    EXPECT_EQ(call(dynamicOutput, "writeDynamicProperty", {str("a"), makeIntegerAtom(1)}), kUndefinedAtom);
}

TEST_P(ObjectStreamTest, CollectedWeakKeysAreNotWritten)
{
    Atom dictionary = construct(BuiltinClassId::Dictionary, {kTrueAtom});
    m_rooted[7] = atomPointer<OxmObject>(dictionary);
    auto* weak = atomPointer<DictionaryObject>(dictionary);
    weak->setAtomProperty(str("s"), makeIntegerAtom(2));
    KKgc::test::runHidden([&] {
        for (int i = 0; i < 8; ++i)
            weak->setAtomProperty(construct(BuiltinClassId::Object, {}), makeIntegerAtom(i));
        return uintptr_t(0);
    });
    for (int round = 0; round < 2; ++round) {
        core()->gc()->collect();
        core()->gc()->zeroCountTable().reap(true);
    }
    EXPECT_EQ(written(dictionary), (Bytes{0x11, 0x03, 0x01, 0x06, 0x03, 's', 0x04, 0x02}));
}

// Typed vectors keep their marker, fixed flag and elements at the limits of
// their element types; XML travels as its XML text under marker 11.
TEST_P(ObjectStreamTest, VectorsAndXMLRoundTripUnderTheirMarkers)
{
    IntVectorObject* ints = newIntVector(toplevel(), 3);
    ints->setAt(0, INT32_MIN);
    ints->setAt(1, -1);
    ints->setAt(2, INT32_MAX);
    ints->setFixed(true);
    UIntVectorObject* uints = newUIntVector(toplevel(), 2);
    uints->setAt(1, UINT32_MAX);
    DoubleVectorObject* doubles = newDoubleVector(toplevel(), 2);
    doubles->setAt(0, -0.0);
    doubles->setAt(1, 1e300);
    struct Case {
        Atom value;
        uint8_t marker;
    };
    const Case cases[] = {{ints->atom(), 0x0D}, {uints->atom(), 0x0E}, {doubles->atom(), 0x0F}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.marker));
        const Bytes bytes = written(c.value);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes[0], c.marker);
        Atom back = readBack(bytes);
        ASSERT_TRUE(isObjectAtom(back));
        auto* in = atomPointer<OxmObject>(c.value);
        auto* out = atomPointer<OxmObject>(back);
        EXPECT_EQ(vectorMarkerOf(out), c.marker);
        ASSERT_EQ(out->getLengthProperty(), in->getLengthProperty());
        for (uint32_t i = 0; i < in->getLengthProperty(); ++i) {
            double a = numberAtomValue(in->getUintProperty(i)), b = numberAtomValue(out->getUintProperty(i));
            EXPECT_EQ(a, b) << i;
            EXPECT_EQ(std::signbit(a), std::signbit(b)) << i;
        }
        EXPECT_EQ(written(back), bytes);   // the fixed flag came back too
    }

    Atom xml = construct(BuiltinClassId::XML, {str("<a b=\"1\"><c>t</c></a>")});
    const Bytes bytes = written(xml);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes[0], 0x0B);
    XMLObject* back = XMLObject::fromAtom(readBack(bytes));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(utf8Of(back->toXMLString()), utf8Of(XMLObject::fromAtom(xml)->toXMLString()));
}

QX_CORE_TEST_MODES(ObjectStreamTest);

} // namespace
} // namespace qorex::test
