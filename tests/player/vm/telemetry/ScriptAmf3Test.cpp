// Script values as telemetry's AMF3 values, in a bound player: the bytes of
// a value are the bytes the VM's own serialiser writes (ByteArray.writeObject)
// wherever the two mappings agree; arrays split into dense and associative
// parts; an object met twice is one value and one object back; dictionary
// keys, dates, undefined, functions and display objects as telemetry sends
// and receives them.

#include "player/vm/telemetry/ScriptAmf3.h"
#include "services/telemetry/amf3/Amf3Array.h"
#include "services/telemetry/amf3/Amf3ByteArray.h"
#include "services/telemetry/amf3/Amf3Dictionary.h"
#include "services/telemetry/amf3/Amf3Kinds.h"
#include "services/telemetry/amf3/Amf3Object.h"
#include "services/telemetry/amf3/Amf3Tables.h"
#include "services/telemetry/amf3/Amf3Traits.h"
#include "scriptblocks/player/PlayerBlockIds.h"
#include "scriptblocks/player/ids/XMLDocumentIds.h"
#include "tests/player/vm/HostScript.h"

#include "vm/builtins/amf3/Amf3Types.h"
#include "vm/builtins/amf3/ObjectEncodingClass.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/builtins/date/DateObject.h"
#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/toplevel/Toplevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using namespace qorex;
using namespace services::telemetry;

// The dense values and the associative pairs of an array, read out.
std::vector<Amf3Value> denseOf(Amf3Array* array)
{
    std::vector<Amf3Value> out;
    // The dense cursor lives in the array itself, so it is put back to the start before the read,
    // whatever an earlier reader left, and again after it. Some tests hand the same node on to
    // fromAmf once it has been read here.
    array->rewindDense();
    Amf3Value v;
    while (array->readDense(v))
        out.push_back(v);
    array->rewindDense();
    return out;
}

// Walks the associative part with the array's own key cursor until nextKey answers null.
// readAssociativeValue takes no key: it reads the value of the key nextKey last stood on, so the
// two calls must stay paired and in this order.
std::vector<std::pair<std::string, Amf3Value>> namedOf(Amf3Array* array)
{
    std::vector<std::pair<std::string, Amf3Value>> out;
    while (const std::string* key = array->nextKey()) {
        // The name is copied at once, because nextKey only lends a pointer and the pair has to
        // outlive the next step of the cursor.
        std::string name = *key;
        Amf3Value v;
        array->readAssociativeValue(v);
        out.emplace_back(std::move(name), std::move(v));
    }
    return out;
}


// Gives each test a fresh player with the host program loaded. The helpers build script values
// through HostRun or the core, and the two byte helpers, serialised and amfBytes, write one value
// by the two routes that the first test compares.
class ScriptAmf3 : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The ASSERT returns from the lambda only, but it still records a fatal failure, and gtest
        // does not run a test body after a fatal failure in SetUp.
        bound.enter([&] { ASSERT_TRUE(bound.load(kHostProgram, true)); });
    }
    // Script values are made and read inside an entry into the player, so each test body is one
    // lambda passed here. A failed ASSERT in it leaves the lambda, which is also the rest of the
    // test.
    void inEntry(const std::function<void()>& f) { bound.enter(f); }

    PlayerToplevel* top() { return bound.toplevel(); }
    OxmCore* core() { return bound.core(); }
    ClassClosure* classOf(const char* name) { return run.classOf(name); }
    Atom make(const char* name, std::initializer_list<Atom> args = {}) { return run.make(name, args); }
    void registerAlias(const char* alias, const char* className) { run.registerAlias(alias, className); }
    Atom text(const char* s) { return core()->strings().internConstantString(s)->toAtom(); }
    Atom integer(int32_t v) { return core()->intToAtom(v); }
    ArrayObject* array(std::initializer_list<Atom> elements) { return run.array(elements); }
    OxmObject* object(std::initializer_list<std::pair<const char*, Atom>> members) { return run.object(members); }
    // Reads a property by calling the host program's own "get" function, so the answer is what
    // script code would see. The name goes in as text even for an index: get(back, "3") reads
    // element 3.
    Atom get(Atom target, const char* name) { return bound.call("get", {target, run.text(name)}); }

    // What ByteArray.writeObject writes for 'value'.
    std::vector<uint8_t> serialised(Atom value)
    {
        // A new ByteArray for each call, so the buffer holds the bytes of this value alone from
        // offset 0 to its length.
        Atom bytes = make("zolvo.utils.ByteArray");
        run.call(bytes, "writeObject", {value});
        const ByteArrayBuffer& buffer = atomPointer<ByteArrayObject>(bytes)->array()->buffer();
        return std::vector<uint8_t>(buffer.getData(), buffer.getData() + buffer.getLength());
    }
    // The bytes telemetry writes for a value. The table is made anew for each call, so an object
    // met in an earlier call is never written as a reference here; only repeats within one value
    // are. A lower content version changes the mapping of dictionaries.
    std::vector<uint8_t> amfBytes(Atom value, int32_t contentVersion = 32)
    {
        ToAmfTable table(top(), contentVersion);
        std::vector<uint8_t> out;
        writeAmf(out, top(), value, &table);
        return out;
    }
    // Written, read back by telemetry's reader, made into script values.
    Atom roundTrip(Atom value)
    {
        // The second route back to script: unlike fromAmf on a node from toAmf, this one passes
        // through bytes, so sharing and cycles must survive as references in the stream.
        std::vector<uint8_t> bytes = amfBytes(value);
        Amf3OwnedContext context;
        auto* stream = new Amf3ByteArray(&context);
        // 'held' takes the stream on before it is used, so the stream lives until the end of this
        // method without an explicit delete.
        Amf3Value held = Amf3Value::object(stream);
        stream->write(bytes.data(), bytes.size());
        // Reading has to start at byte 0, where the write began.
        stream->setReadPosition(0);
        Amf3Value read;
        // An EXPECT, not an ASSERT, since this method returns a value and gtest's fatal checks
        // need a void function. The stream's own error text is added to the failure.
        EXPECT_TRUE(stream->readValue(read)) << stream->error();
        Atom back = fromAmf(read, top());
        // The script value is finished by now, so the telemetry value is let go first and then the
        // objects the reader's table gathered for references.
        read.reset();
        context.readerTables->clearObjects();
        return back;
    }

    // The order of these three matters: the bound player is built on the fixture and the runner on
    // the bound player. C++ constructs members in the order of declaration and destroys them in
    // reverse, so none outlives what it refers to.
    PlayerFixture fixture;
    BoundPlayer bound {fixture};
    HostRun run {bound};
};

TEST_F(ScriptAmf3, TheBytesOfAValueAreTheSerialisersWhereTheMappingsAgree)
{
    inEntry([&] {
        // Without an alias a Point would have no class name to travel under; the "sealed class by
        // alias" case depends on this registration.
        registerAlias("pt", "zolvo.geom.Point");
        Atom point = make("zolvo.geom.Point", {integer(3), core()->doubleToAtom(4.5)});
        Atom shared = object({{"a", integer(1)}, {"b", text("x")}})->atom();
        Atom bytes = make("zolvo.utils.ByteArray");
        run.call(bytes, "writeUTFBytes", {text("bytes")});
        // Three elements, of which the middle one stays as it was made. 1 << 30 is past the 29-bit
        // range of an AMF3 integer, so it shows that vector elements are written as full 32-bit
        // values. The vector is fixed so that this flag is compared too.
        IntVectorObject* ints = newIntVector(top(), 3);
        ints->setAt(0, -1);
        ints->setAt(2, 1 << 30);
        ints->setFixed(true);
        DoubleVectorObject* doubles = newDoubleVector(top(), 2);
        doubles->setAt(1, 0.25);
        Atom dictionary = make("zolvo.utils.Dictionary");
        // One integer key and one object key, so the comparison covers both kinds. The object is
        // the same 'shared' that other cases use.
        atomPointer<OxmObject>(dictionary)->setAtomProperty(integer(5), text("five"));
        atomPointer<OxmObject>(dictionary)->setAtomProperty(shared, integer(2));
        // Each row aims at one branch of the format. An AMF3 integer is a signed 29-bit value,
        // -268435456 to 268435455, so the integer row holds both ends, and the number row begins
        // with 268435456, the first value past the upper end. The string row repeats "abc" for the
        // string table and includes an empty and a non-ASCII string. The rows with 'shared' and
        // 'point' twice compare object and traits references.
        struct Case {
            const char* name;
            Atom value;
        } cases[] = {
            {"null", kNullObjectAtom},
            {"booleans", array({kTrueAtom, kFalseAtom})->atom()},
            {"integers at the 29-bit edges", array({integer(0), integer(-1), integer(268435455), integer(-268435456)})->atom()},
            {"numbers", array({core()->doubleToAtom(268435456.0), core()->doubleToAtom(1.5), core()->doubleToAtom(NAN)})->atom()},
            {"repeated strings", array({text("abc"), text(""), text("abc"), text("\xC3\xA9t\xC3\xA9")})->atom()},
            {"nested arrays", array({array({text("a")})->atom(), array({})->atom(), text("a")})->atom()},
            {"a dynamic object met twice", array({shared, shared})->atom()},
            {"a sealed class by alias", array({point, point})->atom()},
            {"a byte array", bytes},
            {"typed vectors", array({ints->atom(), doubles->atom()})->atom()},
            {"a date", make("Date", {core()->doubleToAtom(1.5e12)})},
            {"XML", make("XML", {text("<a x=\"1\"><b/>t</a>")})},
            {"a dictionary", dictionary},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Whole byte vectors are compared, so a difference in order, in a reference index or
            // in a length fails just as a wrong value does.
            EXPECT_EQ(amfBytes(c.value), serialised(c.value));
        }
    });
}

// Sets an array with a hole and named members, checks both parts of its AMF3 form, then checks
// that the way back rebuilds the same array from them.
TEST_F(ScriptAmf3, ArraysSplitIntoTheDenseRunAndTheNamedRest)
{
    inEntry([&] {
        ArrayObject* value = array({text("a"), text("b")});
        // Indices 0 and 1 are filled and 3 is set, which leaves 2 empty. The dense run therefore
        // ends after two elements, and element 3 has to travel in the associative part under the
        // name "3".
        value->setUintProperty(3, text("d"));
        value->setAtomProperty(text("x"), integer(9));
        // A function under a name is left out altogether, which is why two pairs are expected
        // below and not three. In the dense part a function becomes null instead, because dropping
        // it would shift the elements after it.
        value->setAtomProperty(text("skip"), bound.globalProperty("echoArgs"));
        ToAmfTable table(top());
        const Amf3Value node = toAmf(value->atom(), table);
        ASSERT_EQ(node.kind(), amf3::kArray);
        const std::vector<Amf3Value> dense = denseOf(node.asArray());
        ASSERT_EQ(dense.size(), 2u);
        EXPECT_EQ(dense[1].asString(), "b");
        // The pairs are checked by position, so their order counts as well: the index past the
        // hole comes before the named member.
        const auto named = namedOf(node.asArray());
        ASSERT_EQ(named.size(), 2u);
        EXPECT_EQ(named[0].first, "3");
        EXPECT_EQ(named[0].second.asString(), "d");
        EXPECT_EQ(named[1].first, "x");
        EXPECT_EQ(named[1].second.asInt(), 9);

        Atom back = fromAmf(node, top());
        // The name "3" is taken as an index again on the way back, so the length is 3 + 1 = 4
        // though only two elements were dense.
        EXPECT_EQ(run.asText(get(back, "length")), "4");
        EXPECT_EQ(run.asText(get(back, "3")), "d");
        EXPECT_EQ(run.asText(get(back, "x")), "9");
        // The hole stays a hole: it reads undefined, not null.
        EXPECT_EQ(get(back, "2"), kUndefinedAtom);
    });
}

TEST_F(ScriptAmf3, FunctionsDisplayObjectsAndUndefinedGoOutAsNull)
{
    inEntry([&] {
        Atom clip = make("zolvo.display.MovieClip");
        Atom sprite = make("zolvo.display.Sprite");
        // Four values with no AMF3 form of their own here, then an integer. The integer must still
        // be found at position 4, so the nulls keep their places in the dense run.
        Atom value = array({clip, bound.globalProperty("echoArgs"), kUndefinedAtom, sprite, integer(1)})->atom();
        ToAmfTable table(top());
        const std::vector<Amf3Value> dense = denseOf(toAmf(value, table).asArray());
        ASSERT_EQ(dense.size(), 5u);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(dense[size_t(i)].kind(), amf3::kNull) << i;
        EXPECT_EQ(dense[4].kind(), amf3::kInteger);
        // Undefined is not symmetrical: it goes out as null, also on its own outside an array, yet
        // an undefined that is received stays undefined and does not turn into null.
        EXPECT_EQ(toAmf(kUndefinedAtom, table).kind(), amf3::kNull);
        EXPECT_EQ(fromAmf(Amf3Value::undefined(), top()), kUndefinedAtom);
        EXPECT_EQ(fromAmf(Amf3Value::null(), top()), kNullObjectAtom);
    });
}

TEST_F(ScriptAmf3, AnObjectMetTwiceIsOneValueAndComesBackAsOneObject)
{
    inEntry([&] {
        OxmObject* shared = object({{"k", integer(1)}});
        // The object holds itself. The conversion can only end if an object is entered in the
        // table before its members are visited, so this cycle guards that order as well as the
        // sharing.
        shared->setAtomProperty(text("self"), shared->atom());
        Atom value = array({shared->atom(), shared->atom()})->atom();
        ToAmfTable table(top());
        const Amf3Value node = toAmf(value, table);
        const std::vector<Amf3Value> dense = denseOf(node.asArray());
        ASSERT_EQ(dense.size(), 2u);
        // Identity is compared, not content. The check against null that follows is needed, since
        // two values that are not objects could answer null alike and pass.
        EXPECT_EQ(dense[0].asObject(), dense[1].asObject());
        EXPECT_NE(dense[0].asObject(), nullptr);

        // Both ways back are tried: straight from the node, and through written and read bytes. In
        // each, the two elements must be one script object, and its "self" must lead back to that
        // same object.
        for (Atom back : {fromAmf(node, top()), roundTrip(value)}) {
            Atom first = get(back, "0");
            ASSERT_TRUE(isObjectAtom(first));
            EXPECT_EQ(first, get(back, "1"));
            EXPECT_EQ(get(first, "self"), first);
            EXPECT_EQ(run.asText(get(first, "k")), "1");
        }
    });
}

TEST_F(ScriptAmf3, DictionaryKeysTravelAsStringsAndOldContentSendsAPlainObject)
{
    inEntry([&] {
        Atom dictionary = make("zolvo.utils.Dictionary");
        // The key is the integer 5, but the AMF3 dictionary holds the string "5". The value is
        // found again under the text key on the way back.
        atomPointer<OxmObject>(dictionary)->setAtomProperty(integer(5), text("five"));
        ToAmfTable table(top());
        const Amf3Value node = toAmf(dictionary, table);
        ASSERT_EQ(node.kind(), amf3::kDictionary);
        ASSERT_EQ(node.asDictionary()->entryCount(), 1u);
        EXPECT_TRUE(node.asDictionary()->has(Amf3Value::string("5")));

        Atom back = fromAmf(node, top());
        // The class is read through the object's "constructor" and compared with the class the
        // script itself names, so a plain object with the same entry would not pass.
        EXPECT_TRUE(bound.call("classOf", {run.text("zolvo.utils.Dictionary")}) == top()->getPublicProperty(back, core()->strings().internConstantString("constructor")));
        EXPECT_EQ(run.asText(atomPointer<OxmObject>(back)->getAtomProperty(text("5"))), "five");
        OxmObject* received = atomPointer<OxmObject>(back);
        // Enumeration starts from index 0, and an answer of 0 means the end. One positive index
        // followed by 0 proves that there is a single entry, so the key did not arrive in two
        // forms.
        const int32_t first = received->nextNameIndex(0);
        ASSERT_GT(first, 0);
        EXPECT_EQ(received->nextNameIndex(first), 0);

        // The limit itself still counts as old content: a table made with exactly
        // kDictionaryContentVersion sends the same dictionary as an object.
        ToAmfTable oldTable(top(), kDictionaryContentVersion);
        EXPECT_EQ(toAmf(dictionary, oldTable).kind(), amf3::kObject);
    });
}

TEST_F(ScriptAmf3, ReceivedValuesBecomeNewScriptValues)
{
    inEntry([&] {
        registerAlias("pt", "zolvo.geom.Point");
        auto date = [&](double time) { return Amf3Value::object(new Amf3Date(time)); };
        struct DateCase {
            double sent;
            double received;
        } dates[] = {{1e16, NAN}, {-8.7e15, NAN}, {INFINITY, NAN}, {-0.7, 0}, {1.9, 1}, {8.64e15, 8.64e15}};
        for (const DateCase& c : dates) {
            SCOPED_TRACE(c.sent);
            Atom back = fromAmf(date(c.sent), top());
            // The type is proved with a dynamic cast first, because the next line treats the atom
            // as a DateObject without checking.
            ASSERT_NE(dynamic_cast<DateObject*>(atomPointer<OxmObject>(back)), nullptr);
            const double time = atomPointer<DateObject>(back)->date().getTime();
            // NaN never equals itself, so an invalid date needs its own branch.
            if (std::isnan(c.received)) {
                EXPECT_TRUE(std::isnan(time));
            } else {
                EXPECT_EQ(time, c.received);
                // Cutting -0.7 could leave a negative zero, which compares equal to 0; only the
                // sign bit tells them apart.
                EXPECT_FALSE(std::signbit(time));
            }
        }

        // The traits are a local declared before the value that holds the object. Locals are
        // destroyed in reverse order, so the value goes first and the object does not outlast its
        // traits.
        Amf3AnonymousTraits pointTraits("pt", 2, false);
        pointTraits.addMemberName("x");
        pointTraits.addMemberName("y");
        auto* pointObject = new Amf3AnonymousObject(&pointTraits);
        Amf3Value point = Amf3Value::object(pointObject);
        // Sealed values are set by position, in the order the member names were added: 0 is "x"
        // and 1 is "y".
        pointObject->setSealedValue(0, Amf3Value::integer(3));
        pointObject->setSealedValue(1, Amf3Value::number(4.5));
        Atom made = fromAmf(point, top());
        EXPECT_TRUE(top()->toTraits(made) == classOf("zolvo.geom.Point")->ivtable()->traits());
        EXPECT_EQ(run.asText(made), "(x=3, y=4.5)");

        // An alias nobody registered is no error: the result is an instance of Object itself, and
        // sealed and dynamic members alike become ordinary properties of it.
        Amf3AnonymousTraits unknownTraits("no such alias", 1, true);
        unknownTraits.addMemberName("a");
        auto* unknownObject = new Amf3AnonymousObject(&unknownTraits);
        Amf3Value unknown = Amf3Value::object(unknownObject);
        unknownObject->setSealedValue(0, Amf3Value::string("sealed"));
        unknownObject->addDynamic("b", Amf3Value::boolean(true));
        Atom plain = fromAmf(unknown, top());
        EXPECT_TRUE(top()->toTraits(plain) == top()->getBuiltinClass(BuiltinClassId::Object)->ivtable()->traits());
        EXPECT_EQ(run.asText(get(plain, "a")), "sealed");
        EXPECT_EQ(get(plain, "b"), kTrueAtom);

        auto* intVector = new Amf3IntVector(2, true);
        (*intVector)[0] = 1;
        (*intVector)[1] = -2;
        Atom vector = fromAmf(Amf3Value::object(intVector), top());
        EXPECT_EQ(run.asText(vector), "1,-2");
        EXPECT_EQ(get(vector, "fixed"), kTrueAtom);

        // The text comes back with "<c />" for "<c/>", so it was parsed into a document and
        // written out again, not merely carried along as a string.
        Atom document = fromAmf(Amf3Value::object(new Amf3Xml("<r a=\"1\"><c/></r>", true)), top());
        EXPECT_TRUE(bound.isPlayerClass(document, qorex::scriptblocks::player::classes::XMLDocument::id));
        EXPECT_EQ(run.asText(document), "<r a=\"1\"><c /></r>");
    });
}

TEST_F(ScriptAmf3, ADynamicPropertyWriterDecidesTheDynamicMembers)
{
    inEntry([&] {
        ClassClosure* encoding = classOf("zolvo.net.ObjectEncoding");
        Atom value = object({{"a", integer(1)}, {"b", integer(2)}})->atom();
        Atom bytes = make("zolvo.utils.ByteArray");
        OxmObject* writer = object({});
        // Set past the setter's interface check: the writer is a plain object.
        static_cast<ObjectEncodingClass*>(encoding)->set_dynamicPropertyWriter(writer);
        // A second program is loaded into the same player to supply "writeDyn". The writer gets
        // that function as its writeDynamicProperties only after it was installed, which is enough
        // because it is looked up when a value is written.
        ASSERT_TRUE(bound.load(kWriteOnlySevenProgram));
        writer->setAtomProperty(text("writeDynamicProperties"), bound.globalProperty("writeDyn"));
        ToAmfTable table(top());
        const Amf3Value node = toAmf(value, table);
        auto* object = dynamic_cast<Amf3AnonymousObject*>(node.asObject());
        ASSERT_NE(object, nullptr);
        // The value has members a and b, but the writer alone decides what goes out: neither
        // appears, and the single member is the "only" = 7 it wrote.
        ASSERT_EQ(object->dynamicCount(), 1u);
        EXPECT_EQ(object->dynamicName(0), "only");
        EXPECT_EQ(object->dynamicValue(0).asInt(), 7);
        // The VM's own serialiser is called directly on the native object here. Both serialisers
        // must consult the same writer for the bytes to be equal.
        atomPointer<ByteArrayObject>(bytes)->writeObject(value);
        const ByteArrayBuffer& buffer = atomPointer<ByteArrayObject>(bytes)->array()->buffer();
        EXPECT_EQ(amfBytes(value), std::vector<uint8_t>(buffer.getData(), buffer.getData() + buffer.getLength()));
    });
}

} // namespace
} // namespace coreplayer::test
