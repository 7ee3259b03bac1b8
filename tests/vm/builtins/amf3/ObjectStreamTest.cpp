// Script classes taking part in AMF3 through the real builtin block: an
// externalizable class and a dynamic-property writer of a probe block
// (compiled bodies reaching the streams late-bound), the stream classes'
// refused construction and their members outside a serialisation call,
// a weak Dictionary key dropped by a collection, and the round trips of
// XMLList, object vectors, weak-key dictionaries and shared references.

#include "gc/collector/ZeroCountTable.h"
#include "scriptblocks/amf3probe/ids/KeepWriterIds.h"
#include "scriptblocks/amf3probe/ids/PairIds.h"
#include "tests/gc/rc/RCTestSupport.h"
#include "tests/vm/builtins/amf3/ObjectStreamFixture.h"
#include "vm/builtins/amf3/Amf3Types.h"
#include "vm/builtins/amf3/ObjectStreamClasses.h"
#include "vm/builtins/dictionary/DictionaryObject.h"
#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/builtins/vector/VectorClass.h"
#include "vm/builtins/xml/XMLListObject.h"
#include "vm/builtins/xml/XMLObject.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

#include <cmath>
#include <string>
#include <vector>

namespace qorex::test {
namespace {

// "p.Pair" writes a flag, its two members with writeObject and a double;
// with the flag set it switches the output to little-endian first.
TEST_P(ObjectStreamTest, ExternalizableClassSharesTheEnclosingValuesTablesAndSettings)
{
    ClassClosure* pair = makeClass(ids::classes::Pair::id);
    toplevel()->registerClassAlias(core()->strings().internConstantString("p.Pair"), pair);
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

// A String value's text; anything else is not text.
std::string textOf(Atom value) { return isStringAtom(value) ? utf8Of(atomPointer<String>(value)) : "(not a String)"; }

// Bytes of 'text' after its U29 (length << 1 | 1), as XML text travels.
void appendInlineText(Bytes& bytes, const std::string& text)
{
    bytes.push_back(uint8_t(text.size() << 1 | 1));   // texts here are below 64 bytes
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// An XMLList is no XML value: it travels as an anonymous dynamic object
// whose index names hold its elements, each under marker 11.
TEST_P(ObjectStreamTest, XMLListTravelsAsAnObjectOfItsElements)
{
    struct Case {
        const char* source;
        uint32_t length;
    };
    const Case cases[] = {{"", 0}, {"<a x=\"1\">t</a>", 1}, {"<a x=\"1\">t</a><b><c/></b>", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Atom list = construct(BuiltinClassId::XMLList, {str(c.source)});
        XMLListObject* items = XMLListObject::fromAtom(list);
        ASSERT_NE(items, nullptr);
        const uint32_t length = items->count();
        ASSERT_EQ(length, c.length);
        std::vector<std::string> elements;
        Bytes expected = {0x0A, 0x0B, 0x01};   // anonymous dynamic traits
        for (uint32_t i = 0; i < length; ++i) {
            elements.push_back(utf8Of(items->_getAt(i)->toXMLString()));
            appendInlineText(expected, std::to_string(i));
            expected.push_back(0x0B);
            appendInlineText(expected, elements.back());
        }
        expected.push_back(0x01);
        const Bytes bytes = written(list);
        EXPECT_EQ(bytes, expected);

        Atom back = readBack(bytes);
        ASSERT_TRUE(isObjectAtom(back));
        EXPECT_EQ(atomPointer<OxmObject>(back)->traits(), builtinClass(BuiltinClassId::Object)->ivtable()->traits());
        for (uint32_t i = 0; i < length; ++i) {
            XMLObject* element = XMLObject::fromAtom(get(back, std::to_string(i).c_str()));
            ASSERT_NE(element, nullptr) << i;
            EXPECT_EQ(utf8Of(element->toXMLString()), elements[i]);
        }
        EXPECT_EQ(get(back, std::to_string(length).c_str()), kUndefinedAtom);
    }
}

// Elements of an object vector share the object and traits tables with the
// rest of the value; Vector.<*> travels as Vector.<Object>.
TEST_P(ObjectStreamTest, ObjectVectorElementsKeepTheirReferences)
{
    auto* vectors = static_cast<VectorClass*>(builtinClass(BuiltinClassId::Vector));
    ClassClosure* objectClass = builtinClass(BuiltinClassId::Object);
    Atom first = newObject();
    set(first, "n", makeIntegerAtom(1));
    Atom second = newObject();
    set(second, "n", makeIntegerAtom(2));
    const Bytes expected = {
        0x09, 0x05, 0x01,                                  // dense array of 2
        0x0A, 0x0B, 0x01, 0x03, 'n', 0x04, 0x01, 0x01,     // first: object 1, traits 0, string 0
        0x10, 0x07, 0x00, 0x01,                            // vector of 3, not fixed, element alias ""
        0x0A, 0x02,                                        // first again: reference 1
        0x0A, 0x01, 0x00, 0x04, 0x02, 0x01,                // second: traits 0, name "n" by reference
        0x0A, 0x02,                                        // first
    };
    for (ClassClosure* elementClass : {objectClass, static_cast<ClassClosure*>(nullptr)}) {
        SCOPED_TRACE(elementClass ? "Vector.<Object>" : "Vector.<*>");
        OxmObject* vector = vectors->newVector(elementClass, 3);
        vector->setUintProperty(0, first);
        vector->setUintProperty(1, second);
        vector->setUintProperty(2, first);
        const Atom elements[] = {first, vector->atom()};
        const Bytes bytes = written(toplevel()->newArray(elements, 2)->atom());
        EXPECT_EQ(bytes, expected);

        Atom back = readBack(bytes);
        auto* out = ObjectVectorObject::fromAtom(get(back, "1"));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->elementType(), objectClass->ivtable()->traits());
        EXPECT_FALSE(out->isFixed());
        ASSERT_EQ(out->length(), 3u);
        Atom a = out->getAt(0), b = out->getAt(1);
        EXPECT_EQ(a, get(back, "0"));
        EXPECT_EQ(out->getAt(2), a);
        EXPECT_NE(b, a);
        ASSERT_TRUE(isObjectAtom(a) && isObjectAtom(b));
        EXPECT_EQ(get(a, "n"), makeIntegerAtom(1));
        EXPECT_EQ(get(b, "n"), makeIntegerAtom(2));
    }
}

// The weak flag travels; a key object that the value also holds elsewhere
// reads back as that same object and still finds its entry.
TEST_P(ObjectStreamTest, WeakKeyDictionaryRoundTrips)
{
    Atom key = newObject();
    set(key, "n", makeIntegerAtom(7));
    Atom dictionary = construct(BuiltinClassId::Dictionary, {kTrueAtom});
    auto* weak = atomPointer<DictionaryObject>(dictionary);
    weak->setAtomProperty(key, str("object"));
    weak->setAtomProperty(str("s"), makeIntegerAtom(2));
    weak->setAtomProperty(makeIntegerAtom(5), str("five"));
    const Atom elements[] = {dictionary, key};
    Atom back = readBack(written(toplevel()->newArray(elements, 2)->atom()));
    m_rooted[7] = atomPointer<OxmObject>(back);
    core()->gc()->collect();
    core()->gc()->zeroCountTable().reap(true);

    auto* out = dynamic_cast<DictionaryObject*>(atomPointer<OxmObject>(get(back, "0")));
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->hasWeakKeys());
    Atom keyBack = get(back, "1");
    ASSERT_TRUE(isObjectAtom(keyBack));
    EXPECT_NE(keyBack, key);
    EXPECT_EQ(get(keyBack, "n"), makeIntegerAtom(7));
    EXPECT_EQ(textOf(out->getAtomProperty(keyBack)), "object");
    EXPECT_EQ(out->getAtomProperty(str("s")), makeIntegerAtom(2));
    EXPECT_EQ(textOf(out->getAtomProperty(str("5"))), "five");   // integer keys travel as their digits
    uint32_t entries = 0;
    for (int32_t index = out->nextNameIndex(0); index > 0; index = out->nextNameIndex(index))
        entries += isNullOrUndefinedAtom(out->nextName(index)) ? 0 : 1;
    EXPECT_EQ(entries, 3u);
}

// One value's string, object and traits tables: a string used as a name
// and as a value is one entry; an object met twice reads back as one object.
TEST_P(ObjectStreamTest, ReferenceTablesSpanTheWholeValue)
{
    Atom tagged = newObject();
    set(tagged, "tag", str("tag"));
    Atom other = newObject();
    set(other, "tag", makeIntegerAtom(1));
    const Atom elements[] = {tagged, str("tag"), tagged, other};
    const Bytes bytes = written(toplevel()->newArray(elements, 4)->atom());
    const Bytes expected = {
        0x09, 0x09, 0x01,                                    // dense array of 4
        0x0A, 0x0B, 0x01, 0x07, 't', 'a', 'g', 0x06, 0x00, 0x01,   // tagged: name "tag", value by reference
        0x06, 0x00,                                          // "tag": reference 0
        0x0A, 0x02,                                          // tagged: object reference 1
        0x0A, 0x01, 0x00, 0x04, 0x01, 0x01,                  // other: traits 0, name by reference
    };
    EXPECT_EQ(bytes, expected);

    Atom back = readBack(bytes);
    Atom first = get(back, "0");
    ASSERT_TRUE(isObjectAtom(first));
    EXPECT_EQ(get(back, "2"), first);
    EXPECT_NE(get(back, "3"), first);
    EXPECT_EQ(textOf(get(first, "tag")), "tag");
    EXPECT_EQ(textOf(get(back, "1")), "tag");
    EXPECT_EQ(get(get(back, "3"), "tag"), makeIntegerAtom(1));
    EXPECT_EQ(written(back), bytes);
}

QX_CORE_TEST_MODES(ObjectStreamTest);

} // namespace
} // namespace qorex::test
