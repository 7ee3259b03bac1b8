// The AMF0 codec of legacy values on a heap with the built-in classes:
// the exact bytes of each kind of value, reading them back (sharing and
// cycles kept, typed objects by the registered classes, Dates and XML),
// the reference table past 65536 objects, the nesting cap both ways, and
// remote shared-object data and change events.

#include "tests/legacy/natives/LegacyWorld.h"

#include "legacy/amf0/Amf0Writer.h"
#include "legacy/natives/XMLNatives.h"
#include "legacy/objects/DateObject.h"
#include "tests/base/vmpi/ScopedTimeZone.h"
#include "tests/gc/collector/CollectorTestSupport.h"
#include "tests/net/realtime/rtmfp/crypto/HexText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace legacy::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Registry the tests hand to the codec as its class lookup. A name leads to a constructor when
// typed objects are read, and a constructor leads back to its name when they are written. The
// pointers are borrowed: the constructors live on a script heap that must outlast their use here.
struct Classes final : Amf0ClassLookup {
    ScriptObject* constructorFor(std::string_view name) const override
    {
        // The map has the default comparator, which finds by std::string alone, so the view is
        // copied into one first. An unknown name gives null, not an inserted entry as operator[]
        // would.
        auto found = byName.find(std::string(name));
        return found == byName.end() ? nullptr : found->second;
    }
    std::string registeredName(const ScriptObject* constructor) const override
    {
        // A linear search by value. A constructor stored under two names would report the one that
        // sorts first, since the map iterates in key order.
        for (const auto& [name, function] : byName)
            if (function == constructor)
                return name;
        // Empty text means the constructor is not registered, so a class must not be stored under
        // an empty name.
        return {};
    }
    std::map<std::string, ScriptObject*> byName;
};

// A native constructor that records what the new object held when it ran.
struct RecordingConstructor final : NativeHandler {
    void call(NativeCall& call) override
    {
        ++calls;
        // Reads member a at the moment of the call, which lets a test tell whether members were
        // stored before the constructor ran. A call without a this object records -1, the same as
        // the starting value, so calls has to be checked too.
        membersSeen = call.thisObject ? call.thisObject->getMember("a").numberValue() : -1;
    }
    int calls = 0;
    double membersSeen = -1;
};

// A World with one-shot encode and decode helpers. Each write or read builds its own codec, so the
// reference table starts empty and the first object met has index 0. Tests that need the table to
// carry over between values use Amf0Writer directly.
struct AmfWorld : World {
    // The content version changes how a typed object of an unregistered class is read, so the
    // typed-object test passes 8 and 7 instead of the default.
    explicit AmfWorld(int32_t version = 10)
        : World(version)
    {
    }
    // Checks that the stream did not fail but goes on to return the bytes, so a failed write can
    // show up a second time as a mismatch in the caller.
    Bytes write(ScriptAtom value, bool strictArrays = false, const Amf0ClassLookup* classes = nullptr)
    {
        Amf0Writer writer(heap, strictArrays, classes);
        writer.writeTopValue(value);
        EXPECT_FALSE(writer.stream().failed());
        return writer.stream().bytes();
    }
    ScriptAtom read(const Bytes& bytes, const Amf0ClassLookup* classes = nullptr, bool* failed = nullptr)
    {
        // The constructor taking a buffer makes the codec a reader: writeTopValue then fills value
        // from the bytes instead of encoding it. The buffer is the caller's and has to stay alive
        // through the read.
        Amf0Writer reader(bytes.data(), bytes.size(), heap, classes);
        ScriptAtom value;
        reader.writeTopValue(value);
        // Passing failed hands the verdict to the caller, for input meant to be cut short or
        // nested too deep. Without it a failed read is a test failure. Either way the value is
        // returned as far as it was read.
        if (failed)
            *failed = reader.stream().failed();
        else
            EXPECT_FALSE(reader.stream().failed());
        return value;
    }
    ScriptAtom array(std::vector<ScriptAtom> elements)
    {
        ScriptObject* a = make("Array");
        for (const ScriptAtom& e : elements)
            a->pushElement(e);
        return ScriptAtom::object(a);
    }
    ScriptObject* object() { return make("Object"); }
};

TEST(Amf0Writer, BytesOfEachKindOfValue)
{
    // Has to be in force before the Date is written, because its zone field comes from the local
    // zone. One hour east gives ffc4, which as a signed 16-bit number is -60 minutes.
    base::test::ScopedTimeZone zone("Etc/GMT-1"); // one hour east of UTC
    AmfWorld w;
    ASSERT_TRUE(w.errors.empty());
    // An array of length 1 with a second, named member. The expected ECMA count is 1, the length,
    // although two members follow it.
    ScriptObject* withX = w.array({ w.heap.number(1) }).objectValue();
    withX->setMemberByName("x", w.heap.number(2));
    ScriptObject* date = makeDateObject(w.heap, 0);
    // The explicit length of 5 keeps the zero byte and the cd after it; built from the literal
    // alone, the string would already end at ab and the case would prove nothing about the codec.
    std::string zeroText("ab\0cd", 5);
    ScriptAtom withZero;
    withZero.setString(w.heap, zeroText);

    // Expected bytes are a marker followed by its payload. For the ECMA array 1, 2: 08, the count
    // 00000002, then per member a 16-bit name length, the name (30 is the digit 0) and the value,
    // and last an empty name 0000 with the end marker 09. The strict form has a count and bare
    // values, with no names and no end marker.
    struct Case {
        const char* what;
        ScriptAtom value;
        bool strictArrays;
        const char* hex;
    } cases[] = {
        { "integer", w.heap.number(1), false, "003ff0000000000000" },
        { "double", w.heap.number(-0.5), false, "00bfe0000000000000" },
        { "true", ScriptAtom::boolean(true), false, "0101" },
        { "false", ScriptAtom::boolean(false), false, "0100" },
        { "null", ScriptAtom::null(), false, "05" },
        { "undefined", ScriptAtom(), false, "06" },
        { "string", w.heap.string("hi"), false, "0200026869" },
        { "text cut at a zero", withZero, false, "0200026162" },
        { "strict array", w.array({ w.heap.number(1), w.heap.number(2) }), true,
            "0a00000002" "003ff0000000000000" "004000000000000000" },
        { "ECMA array", w.array({ w.heap.number(1), w.heap.number(2) }), false,
            "0800000002000130003ff0000000000000000131004000000000000000000009" },
        { "a member x forces an ECMA array", ScriptAtom::object(withX), true,
            "0800000001000130003ff0000000000000000178004000000000000000000009" },
        { "Date east of UTC", ScriptAtom::object(date), false, "0b0000000000000000ffc4" },
        // A function is a plain object; its own members are all hidden.
        { "function", ScriptAtom::object(w.at("Object")), false, "03000009" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(hexOf(w.write(c.value, c.strictArrays)), c.hex) << c.what;
}

TEST(Amf0Writer, StringLengthsAtTheLongStringBoundary)
{
    AmfWorld w;
    // 65535 is the largest length a 16-bit field holds, so that string takes marker 02 and a
    // 3-byte header. One byte more needs marker 0c with a 32-bit length, a 5-byte header.
    for (size_t length : { size_t(65535), size_t(65536) }) {
        const Bytes bytes = w.write(w.heap.string(std::string(length, 'q')));
        if (length < 65536) {
            ASSERT_EQ(bytes.size(), 3 + length);
            EXPECT_EQ(hexOf(Bytes(bytes.begin(), bytes.begin() + 3)), "02ffff");
        } else {
            ASSERT_EQ(bytes.size(), 5 + length);
            EXPECT_EQ(hexOf(Bytes(bytes.begin(), bytes.begin() + 5)), "0c00010000");
        }
        // Reading back compares the length alone; the header bytes were checked above.
        EXPECT_EQ(w.read(bytes).stringRep()->text.size(), length);
    }
}

TEST(Amf0Writer, SharedObjectsAreWrittenOnceAndAgainAfterAReset)
{
    AmfWorld w;
    ScriptObject* inner = w.object();
    inner->setMemberByName("v", w.heap.number(1));
    ScriptObject* outer = w.object();
    outer->setMemberByName("a", ScriptAtom::object(inner));
    outer->setMemberByName("b", ScriptAtom::object(inner));
    // Objects get table indices in the order they are first met: outer is 0 and inner is 1. So
    // member b becomes 070001 and self becomes 070000, although outer is not finished when self is
    // written.
    outer->setMemberByName("self", ScriptAtom::object(outer));
    const std::string innerHex = "03000176003ff0000000000000000009";
    EXPECT_EQ(hexOf(w.write(ScriptAtom::object(outer))),
        "03" "000161" + innerHex + "000162" "070001" "000473656c66" "070000" "000009");

    // One writer across three top values. The table survives from one value to the next, so the
    // second is the reference 070000; after resetReferences the object is unknown again and is
    // written in full.
    Amf0Writer writer(w.heap);
    ScriptAtom value = ScriptAtom::object(inner);
    writer.writeTopValue(value);
    writer.writeTopValue(value);
    writer.resetReferences();
    writer.writeTopValue(value);
    EXPECT_EQ(hexOf(writer.stream().bytes()), innerHex + "070000" + innerHex);

    // Read back: both members name one object, and the cycle is a cycle.
    ScriptObject* read = w.read(w.write(ScriptAtom::object(outer))).objectValue();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getMember("a").objectValue(), read->getMember("b").objectValue());
    // Holds only if the reader enters an object in its table before reading its members, as self
    // refers to an object still being read.
    EXPECT_EQ(read->getMember("self").objectValue(), read);
    EXPECT_EQ(read->getMember("a").objectValue()->getMember("v").numberValue(), 1);
}

TEST(Amf0Writer, OwnMembersHideInheritedOnesAndFunctionsAreLeftOut)
{
    AmfWorld w;
    ScriptObject* proto = w.object();
    proto->setMemberByName("p", w.heap.number(1));
    proto->setMemberByName("q", w.heap.number(2));
    ScriptObject* object = w.object();
    // Both objects have a q. The expected bytes hold the own value 3 (4008000000000000) and no
    // second q with the prototype's 2.
    object->setProto(proto);
    object->setMemberByName("q", w.heap.number(3));
    object->setMemberByName("f", ScriptAtom::object(w.at("Object")));
    object->setMemberByName("hidden", w.heap.number(4));
    object->findVariable("hidden")->addFlags(ScriptObject::kDontEnum);
    // q (own), then p (inherited); f, hidden and the prototype's own left out.
    EXPECT_EQ(hexOf(w.write(ScriptAtom::object(object))),
        "03" "000171" "004008000000000000" "000170" "003ff0000000000000" "000009");
}

TEST(Amf0Writer, ValuesReadBack)
{
    // A zone away from UTC gives the Date a non-zero zone field. The time must still come back as
    // exactly 1.5e12, so the field must not shift it.
    base::test::ScopedTimeZone zone("America/New_York");
    AmfWorld w;
    ScriptObject* object = w.object();
    object->setMemberByName("n", w.heap.number(2.5));
    object->setMemberByName("s", w.heap.string("\xc3\xa9t\xc3\xa9"));
    object->setMemberByName("list", w.array({ w.heap.number(1), w.heap.string("a"), ScriptAtom::boolean(true) }));
    object->setMemberByName("when", ScriptAtom::object(makeDateObject(w.heap, 1.5e12)));
    ScriptObject* xml = w.make("XML", { w.heap.string("<a x=\"1\"><b/></a>") });
    object->setMemberByName("doc", ScriptAtom::object(xml));

    // The flag changes the form of list, strict or ECMA, and both must read as an Array of length
    // 3. For the ECMA form this means the names 0, 1 and 2 become elements again.
    for (bool strict : { false, true }) {
        const Bytes bytes = w.write(ScriptAtom::object(object), strict);
        ScriptObject* read = w.read(bytes).objectValue();
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->getMember("n").numberValue(), 2.5);
        EXPECT_EQ(w.text(read->getMember("s")), "\xc3\xa9t\xc3\xa9");
        ScriptObject* list = read->getMember("list").objectValue();
        ASSERT_TRUE(list && list->isArray());
        EXPECT_EQ(list->getLength(), 3u);
        EXPECT_EQ(list->getElement(0).numberValue(), 1);
        EXPECT_EQ(w.text(list->getElement(1)), "a");
        EXPECT_TRUE(list->getElement(2).booleanValue() && list->getElement(2).isBoolean());
        EXPECT_EQ(dateTimeOf(read->getMember("when").objectValue()), 1.5e12);
        // The text comes from the parsed document, so the b element is spelled with a space before
        // its slash, unlike the source text above.
        EXPECT_EQ(xmlTextOf(w.heap, read->getMember("doc").objectValue()), "<a x=\"1\"><b /></a>");
        // A read object is an Object; a read Date and XML are of their classes.
        EXPECT_EQ(read->getProto(), w.at("Object")->getMember("prototype").objectValue());
        EXPECT_EQ(read->getMember("when").objectValue()->getProto(), w.at("Date")->getMember("prototype").objectValue());
        EXPECT_EQ(read->getMember("doc").objectValue()->getProto(), w.at("XML")->getMember("prototype").objectValue());
        // Written again, the same bytes.
        EXPECT_EQ(hexOf(w.write(ScriptAtom::object(read), strict)), hexOf(bytes));
    }
}

TEST(Amf0Writer, MarkersThatLeaveTheValueAlone)
{
    AmfWorld w;
    // Each input is read into a value that already holds kept, so a read that stores nothing can
    // be told from one that stores undefined. Unsupported markers and an index past the table do
    // not fail the stream, while input that ends too early does: 020009616263 announces 9 bytes
    // and has 3.
    struct Case {
        const char* what;
        const char* hex;
        bool fails;
        const char* text; // the value's text after the read
    } cases[] = {
        { "record set", "0e", false, "kept" },
        { "switch to AMF3 in the base codec", "11", false, "kept" },
        { "unknown marker", "12", false, "kept" },
        { "reference past the table", "070005", false, "kept" },
        { "movie clip reads as a string", "0400025f78", false, "_x" },
        { "any non-zero byte is true", "0107", false, "true" },
        { "number cut short", "003ff0", true, "kept" },
        { "string announcing more than there is", "020009616263", true, "kept" },
        { "object without its end", "0300016100", true, "" },
    };
    for (const Case& c : cases) {
        const Bytes bytes = hex(c.hex);
        Amf0Writer reader(bytes.data(), bytes.size(), w.heap);
        ScriptAtom value = w.heap.string("kept");
        reader.writeTopValue(value);
        EXPECT_EQ(reader.stream().failed(), c.fails) << c.what;
        // An empty text means the value is not checked. That is for the object cut off inside its
        // first member, where just the failure matters.
        if (*c.text) {
            EXPECT_EQ(w.text(value), c.text) << c.what;
        }
    }
}

TEST(Amf0Writer, TypedObjectsByTheRegisteredClasses)
{
    AmfWorld w(8);
    // Must outlive every read that can call it, since the native function made from it refers to
    // this handler.
    RecordingConstructor recorder;
    ScriptObject* point = w.heap.makeNativeFunction(&recorder, 0);
    ScriptObject* pointPrototype = w.object();
    point->setMemberByName("prototype", ScriptAtom::object(pointPrototype));
    Classes classes;
    classes.byName["Point"] = point;

    ScriptObject* instance = w.object();
    instance->setMemberByName("constructor", ScriptAtom::object(point));
    // Hidden from enumeration, the constructor member still selects the class when written but
    // does not appear among the members. In the bytes below, a is the sole member after the class
    // name.
    instance->findVariable("constructor")->addFlags(ScriptObject::kDontEnum);
    instance->setMemberByName("a", w.heap.number(7));
    const Bytes bytes = w.write(ScriptAtom::object(instance), false, &classes);
    EXPECT_EQ(hexOf(bytes), "10" "0005506f696e74" "000161" "00401c000000000000" "000009");
    // Without the class known the same object is a plain one.
    EXPECT_EQ(hexOf(w.write(ScriptAtom::object(instance))), "03" "000161" "00401c000000000000" "000009");

    // Read with the class registered: its constructor and prototype, and the
    // constructor runs once the members are stored.
    ScriptObject* read = w.read(bytes, &classes).objectValue();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getMember("constructor").objectValue(), point);
    EXPECT_EQ(read->getProto(), pointPrototype);
    EXPECT_EQ(recorder.calls, 1);
    // 7 shows that a was already stored when the constructor ran.
    EXPECT_EQ(recorder.membersSeen, 7);

    // Unregistered: an Object from version 8 on, a bare object before.
    Classes none;
    EXPECT_EQ(w.read(bytes, &none).objectValue()->getProto(), w.at("Object")->getMember("prototype").objectValue());
    // The same bytes on a version 7 heap: the members are read as usual, but the object gets no
    // prototype at all.
    AmfWorld w7(7);
    ScriptObject* bare = w7.read(bytes, &none).objectValue();
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getProto(), nullptr);
    EXPECT_EQ(bare->getMember("a").numberValue(), 7);
    // A typed object cut short runs no constructor.
    bool failed = false;
    // Dropping the last 3 bytes removes the empty name and end marker, so a is read in full but
    // the object never ends. The call count must stay at 1 from the earlier read.
    w.read(Bytes(bytes.begin(), bytes.end() - 3), &classes, &failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(recorder.calls, 1);
}

TEST(Amf0Writer, ReferencesPastTheSixteenBitIndexWriteTheObjectAgain)
{
    AmfWorld w;
    constexpr uint32_t kObjects = 70000;
    ScriptObject* list = w.make("Array");
    std::vector<ScriptObject*> made;
    for (uint32_t i = 0; i < kObjects; ++i) {
        ScriptObject* o = w.object();
        o->setMemberByName("i", w.heap.number(i));
        made.push_back(o);
        list->pushElement(ScriptAtom::object(o));
    }
    // A second pass over the same objects, so element kObjects + i repeats element i. Those whose
    // index fits in 16 bits are written as references, the later ones in full again.
    for (uint32_t i = 0; i < kObjects; ++i)
        list->pushElement(ScriptAtom::object(made[i]));
    const Bytes bytes = w.write(ScriptAtom::object(list), true);
    ScriptObject* read = w.read(bytes).objectValue();
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->getLength(), 2 * kObjects);
    // Mismatches are counted and checked once, so a broken table gives one failure and not tens of
    // thousands.
    uint32_t wrong = 0;
    for (uint32_t i = 0; i < kObjects; ++i) {
        ScriptObject* first = read->getElement(i).objectValue();
        ScriptObject* second = read->getElement(kObjects + i).objectValue();
        if (!first || !second || first->getMember("i").numberValue() != i || second->getMember("i").numberValue() != i)
            ++wrong;
        // Below the limit the second meeting is the same object.
        if (i + 1 < Amf0Writer::kReferableObjects && first != second)
            ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
}

TEST(Amf0Writer, NestingIsCappedBothWays)
{
    AmfWorld w;
    // 10^5 objects, each the only member of the one before.
    Bytes deep;
    // Each round opens an object and its member a, whose value is the next object. The null below
    // ends the chain, and the second loop closes every object, so the input is well formed and
    // fails for its depth alone.
    for (int i = 0; i < 100000; ++i)
        deep.insert(deep.end(), { 0x03, 0x00, 0x01, 'a' });
    deep.push_back(0x05);
    for (int i = 0; i < 100000; ++i)
        deep.insert(deep.end(), { 0x00, 0x00, 0x09 });
    bool failed = false;
    w.read(deep, nullptr, &failed);
    EXPECT_TRUE(failed);
    // One level inside the cap reads.
    Bytes fits;
    // Strict arrays of one element each, exactly kMaxNesting deep. They need no end markers, so
    // the null completes them all.
    for (int i = 0; i < Amf0Writer::kMaxNesting; ++i)
        fits.insert(fits.end(), { 0x0a, 0x00, 0x00, 0x00, 0x01 });
    fits.push_back(0x05);
    w.read(fits, nullptr, &failed);
    EXPECT_FALSE(failed);

    ScriptObject* top = w.object();
    ScriptObject* at = top;
    for (int i = 0; i < 100000; ++i) {
        ScriptObject* next = w.object();
        at->setMemberByName("a", ScriptAtom::object(next));
        at = next;
    }
    Amf0Writer writer(w.heap);
    ScriptAtom value = ScriptAtom::object(top);
    writer.writeTopValue(value);
    // Hitting the cap while writing is reported through this flag. The bytes stay readable: the
    // read below expects no stream failure.
    EXPECT_TRUE(writer.nestingCapped());
    const Bytes written = writer.stream().bytes();
    int levels = 0;
    // Follows member a until it no longer holds an object. The count must equal the cap exactly,
    // so neither one level too few nor one too many is written.
    for (ScriptObject* o = w.read(written).objectValue(); o; o = o->getMember("a").objectValue())
        ++levels;
    EXPECT_EQ(levels, Amf0Writer::kMaxNesting);
}

TEST(Amf0Writer, SharedObjectDataAndChangeEvents)
{
    AmfWorld w;
    ScriptObject* data = w.object();
    data->setMemberByName("a", w.heap.number(1));
    data->setMemberByName("b", w.heap.string("x"));
    data->setMemberByName("gone", ScriptAtom::null());
    // The three members cover the cases: a is changed, gone is changed and null, and b is changed
    // but already sent, so it has nothing left to send.
    data->findVariable("a")->addFlags(ScriptVariable::kSharedChanged);
    data->findVariable("gone")->addFlags(ScriptVariable::kSharedChanged);
    data->findVariable("b")->addFlags(ScriptVariable::kSharedChanged | ScriptVariable::kSharedSent);

    Amf0SharedObject so { data, 7, 0, false };
    Amf0Writer writer(w.heap);
    EXPECT_TRUE(writer.writeSharedObjectData(so, true));
    // The version 7 comes first, then each member as name, value and one byte of shared bits: 01
    // for changed, 03 for changed and sent.
    EXPECT_EQ(hexOf(writer.stream().bytes()),
        "00000007" "000161" "003ff0000000000000" "01" "000162" "02000178" "03" "0004676f6e65" "05" "01");

    Amf0Writer changes(w.heap);
    // Writing the full data did not mark anything sent, so a and gone are still pending here. Each
    // event is a marker, a 32-bit length and a body: for a, 12 bytes (2 + 1 for the name, 9 for
    // the number); for gone, 6 bytes, as a null member goes out under marker 0a by name alone.
    EXPECT_TRUE(changes.writeSharedObjectChanges(so, true));
    EXPECT_EQ(hexOf(changes.stream().bytes()),
        "03" "0000000c" "000161" "003ff0000000000000" "0a" "00000006" "0004676f6e65");
    // Each is marked sent: nothing is left to send.
    Amf0Writer again(w.heap);
    EXPECT_FALSE(again.writeSharedObjectChanges(so));
    EXPECT_EQ(again.stream().position(), 0u);

    const Bytes bytes = writer.stream().bytes();
    ScriptObject* target = w.object();
    // Starts with version 0 and no changes seen, so the checks below can pass only through what
    // the reader stores.
    Amf0SharedObject in { target, 0, 0, false };
    Amf0Writer reader(bytes.data(), bytes.size(), w.heap);
    reader.readSharedObjectData(in, bytes.size());
    EXPECT_FALSE(reader.stream().failed());
    EXPECT_EQ(in.version, 7u);
    EXPECT_TRUE(in.changesCameIn);
    EXPECT_EQ(target->getMember("a").numberValue(), 1);
    EXPECT_EQ(w.text(target->getMember("b")), "x");
    // Any shared bit read marks the stored member changed (bit 0 alone).
    for (const char* name : { "a", "b", "gone" })
        EXPECT_EQ(target->findVariable(name)->attributes & (ScriptVariable::kSharedChanged | ScriptVariable::kSharedSent),
            ScriptVariable::kSharedChanged)
            << name;

    // With bit 2 of the flags, members carry no bits and set nothing.
    so.flags = Amf0SharedObject::kNoMemberBits;
    Amf0Writer plain(w.heap);
    plain.writeSharedObjectData(so);
    const Bytes plainBytes = plain.stream().bytes();
    // Offset 16 is the byte after the first member: 4 for the version, 3 for the name a, 9 for its
    // number. The byte is still written with this flag, as zero, so the layout does not change.
    EXPECT_EQ(plainBytes[4 + 3 + 9], 0);
    Amf0SharedObject quiet { w.object(), 0, Amf0SharedObject::kNoMemberBits, false };
    Amf0Writer quietReader(plainBytes.data(), plainBytes.size(), w.heap);
    quietReader.readSharedObjectData(quiet, plainBytes.size());
    EXPECT_FALSE(quiet.changesCameIn);
}

// On a heap that collects (at every allocation in the greedy mode), what a
// read makes is held by the objects it is stored in: once the codec is
// gone, a collection that does not scan the stack leaves the graph rooted
// in one place whole (shared, nested objects, Dates, XML documents).
class Amf0OnACollector : public ::testing::TestWithParam<uint32_t> {};

// Builds one message by hand, reads it into a graph held by a single root, collects, then walks
// the graph. An object the reader failed to store properly would be gone or damaged by then.
TEST_P(Amf0OnACollector, ReadGraphsAreHeldByTheirStores)
{
    KKgc::GCConfig config;
    config.mode = GetParam();
    KKgc::test::TestCollector collector(config);
    {
        // Declared in an inner scope so that the heap and everything on it are destroyed before
        // the collector they live in.
        ScriptHeap heap(*collector.get());
        heap.setContentVersion(10);
        heap.setCaseSensitive(true);
        DirectCallPath path;
        base::FastRandomState random;
        LegacyNatives natives(path, random);
        ASSERT_TRUE(natives.makeGlobalObjects(heap).empty());

        // 40 children, each an Array of an Object shared with the next
        // child, a Date and an XML document.
        std::string hexText = "03";
        for (int i = 0; i < 40; ++i) {
            char name[8];
            std::snprintf(name, sizeof name, "c%02d", i);
            hexText += "0003" + ::hexOf(reinterpret_cast<const uint8_t*>(name), 3);
            hexText += "0a00000003";
            // The table: the top object, then per pair of children the
            // first's Array and Object and the second's Array.
            char reference[8];
            // Index 0 is the top object. For i = 1 the table holds c00's Array at 1 and its Object
            // at 2, giving 2; c01's Array is 3, c02's Array 4 and its Object 5, so i = 3 gives 5.
            // Dates and XML documents take no index here; if they did, every reference after the
            // first child would be off.
            std::snprintf(reference, sizeof reference, "07%04x", 3 * (i / 2) + 2);
            // An even child spells out the Object with v = 2, and the odd child after it refers
            // back to that Object.
            hexText += i % 2 ? std::string(reference) : "03000176" "00" "4000000000000000" "000009";
            hexText += "0b" "4271f71fb04cb000" "0000";
            hexText += "0f00000004" "3c612f3e";
        }
        hexText += "000009";
        const Bytes bytes = hex(hexText);
        // Declared outside the block below so that it outlives the reader and is the one thing
        // holding the graph during the collection.
        ScriptObjectRoot kept;
        {
            Amf0Writer reader(bytes.data(), bytes.size(), heap);
            ScriptAtom value;
            reader.writeTopValue(value, true);
            ASSERT_FALSE(reader.stream().failed());
            kept = value.objectValue();
        }
        KKgc::test::clearStackBelow();
        collector->collect(KKgc::CollectOptions::kSkipStackScan);
        ASSERT_NE(kept.get(), nullptr);
        for (int i = 0; i < 40; ++i) {
            char name[8];
            std::snprintf(name, sizeof name, "c%02d", i);
            ScriptObject* child = kept->getMember(name).objectValue();
            ASSERT_TRUE(child && child->isArray()) << name;
            ScriptObject* shared = child->getElement(0).objectValue();
            ASSERT_NE(shared, nullptr) << name;
            EXPECT_EQ(shared->getMember("v").numberValue(), 2) << name;
            if (i % 2) {
                // Rebuilds the name of the child before, with two digits: for i = 13 it is c12.
                // Pointer equality shows that sharing survived the collection, not just equal
                // contents.
                EXPECT_EQ(shared, kept->getMember(std::string("c") + char('0' + (i - 1) / 10) + char('0' + (i - 1) % 10))
                                      .objectValue()->getElement(0).objectValue())
                    << name;
            }
            EXPECT_EQ(dateTimeOf(child->getElement(1).objectValue()), 1234567890123.0) << name;
            EXPECT_EQ(xmlTextOf(heap, child->getElement(2).objectValue()), "<a />") << name;
        }
        kept.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, Amf0OnACollector,
    ::testing::Values(KKgc::GCConfig::kModeIncremental, KKgc::GCConfig::kModeGreedy),
    [](const ::testing::TestParamInfo<uint32_t>& info) {
        // Names the runs by mode instead of by index, so a failure reads as Greedy or Incremental.
        // GoogleTest accepts letters, digits and underscores here, and the names must differ.
        return info.param == KKgc::GCConfig::kModeGreedy ? "Greedy" : "Incremental";
    });

} // namespace
} // namespace legacy::test
