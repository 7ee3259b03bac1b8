// Script values as AMF3 trees, in a bound player: the bytes of a value's
// tree are the bytes the VM's own serialiser writes (ByteArray.writeObject)
// wherever the two mappings agree; arrays split into dense and associative
// parts; an object met twice is one node and one object back; dictionary
// keys, dates, undefined, functions and display objects as telemetry sends
// and receives them.

#include "player/vm/telemetry/Amf3Tree.h"
#include "player/vm/telemetry/ScriptAmf3.h"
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

// writeDyn(object, output): what a dynamicPropertyWriter writes.
const std::string kWriterProgram = R"(
.method writeDyn
    .param *
    .param *
.method init
.body writeDyn max_stack=4 local_count=3 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal2
    pushstring "only"
    pushbyte 7
    callpropvoid "writeDynamicProperty", 2
    returnvoid
.body init max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    returnvoid
.script init
    .trait method "writeDyn" writeDyn
)";

class ScriptAmf3 : public ::testing::Test {
protected:
    void SetUp() override
    {
        bound.enter([&] { ASSERT_TRUE(bound.load(kHostProgram, true)); });
    }
    void inEntry(const std::function<void()>& f) { bound.enter(f); }

    PlayerToplevel* top() { return bound.toplevel(); }
    OxmCore* core() { return bound.core(); }
    ClassClosure* classOf(const char* name) { return atomPointer<ClassClosure>(bound.call("classOf", {run.text(name)})); }
    Atom make(const char* name, std::initializer_list<Atom> args = {})
    {
        ClassClosure* cls = classOf(name);
        Atom argv[4] = {cls->atom()};
        int32_t n = 0;
        for (Atom a : args)
            argv[++n] = a;
        return cls->construct(n, argv);
    }
    // Through the script function zolvo.net.registerClassAlias.
    void registerAlias(const char* alias, const char* className)
    {
        Atom function = bound.call("classOf", {run.text("zolvo.net.registerClassAlias")});
        Atom argv[3] = {kNullObjectAtom, text(alias), classOf(className)->atom()};
        atomPointer<OxmObject>(function)->call(2, argv);
    }
    Atom text(const char* s) { return core()->strings().internConstantString(s)->toAtom(); }
    Atom integer(int32_t v) { return core()->intToAtom(v); }
    ArrayObject* array(std::initializer_list<Atom> elements)
    {
        ArrayObject* made = newAmf3Array(top(), 0);
        uint32_t i = 0;
        for (Atom e : elements)
            made->setUintProperty(i++, e);
        return made;
    }
    OxmObject* object(std::initializer_list<std::pair<const char*, Atom>> members)
    {
        OxmObject* made = atomPointer<OxmObject>(make("Object"));
        for (const auto& [name, value] : members)
            made->setAtomProperty(text(name), value);
        return made;
    }
    Atom get(Atom target, const char* name) { return bound.call("get", {target, run.text(name)}); }

    // What ByteArray.writeObject writes for 'value'.
    std::vector<uint8_t> serialised(Atom value)
    {
        Atom bytes = make("zolvo.utils.ByteArray");
        run.call(bytes, "writeObject", {value});
        const ByteArrayBuffer& buffer = atomPointer<ByteArrayObject>(bytes)->array()->buffer();
        return std::vector<uint8_t>(buffer.getData(), buffer.getData() + buffer.getLength());
    }
    std::vector<uint8_t> treeBytes(Atom value, int32_t contentVersion = 32)
    {
        Amf3Tree tree;
        ToAmfTable table(top(), tree, contentVersion);
        std::vector<uint8_t> out;
        EXPECT_TRUE(writeAmf(out, top(), value, &table));
        return out;
    }
    Atom roundTrip(Atom value)
    {
        std::vector<uint8_t> bytes = treeBytes(value);
        Amf3Tree tree;
        std::string error;
        const Amf3Node* root = readAmf3Tree(bytes.data(), bytes.size(), tree, error);
        EXPECT_NE(root, nullptr) << error;
        return fromAmf(root, top());
    }

    PlayerFixture fixture;
    BoundPlayer bound {fixture};
    HostRun run {bound};
};

TEST_F(ScriptAmf3, TheBytesOfAValuesTreeAreTheSerialisersWhereTheMappingsAgree)
{
    inEntry([&] {
        registerAlias("pt", "zolvo.geom.Point");
        Atom point = make("zolvo.geom.Point", {integer(3), core()->doubleToAtom(4.5)});
        Atom shared = object({{"a", integer(1)}, {"b", text("x")}})->atom();
        Atom bytes = make("zolvo.utils.ByteArray");
        run.call(bytes, "writeUTFBytes", {text("bytes")});
        IntVectorObject* ints = newIntVector(top(), 3);
        ints->setAt(0, -1);
        ints->setAt(2, 1 << 30);
        ints->setFixed(true);
        DoubleVectorObject* doubles = newDoubleVector(top(), 2);
        doubles->setAt(1, 0.25);
        Atom dictionary = make("zolvo.utils.Dictionary");
        atomPointer<OxmObject>(dictionary)->setAtomProperty(integer(5), text("five"));
        atomPointer<OxmObject>(dictionary)->setAtomProperty(shared, integer(2));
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
            EXPECT_EQ(treeBytes(c.value), serialised(c.value));
        }
    });
}

TEST_F(ScriptAmf3, ArraysSplitIntoTheDenseRunAndTheNamedRest)
{
    inEntry([&] {
        ArrayObject* value = array({text("a"), text("b")});
        value->setUintProperty(3, text("d"));
        value->setAtomProperty(text("x"), integer(9));
        value->setAtomProperty(text("skip"), bound.globalProperty("echoArgs"));
        Amf3Tree tree;
        ToAmfTable table(top(), tree);
        const Amf3Node* node = toAmf(value->atom(), table);
        ASSERT_EQ(node->marker, 9);
        ASSERT_EQ(node->elements.size(), 2u);
        EXPECT_EQ(node->elements[1]->text, "b");
        ASSERT_EQ(node->named.size(), 2u);
        EXPECT_EQ(node->named[0].first, "3");
        EXPECT_EQ(node->named[0].second->text, "d");
        EXPECT_EQ(node->named[1].first, "x");
        EXPECT_EQ(node->named[1].second->integer, 9);

        Atom back = fromAmf(node, top());
        EXPECT_EQ(run.asText(get(back, "length")), "4");
        EXPECT_EQ(run.asText(get(back, "3")), "d");
        EXPECT_EQ(run.asText(get(back, "x")), "9");
        EXPECT_EQ(get(back, "2"), kUndefinedAtom);
    });
}

TEST_F(ScriptAmf3, FunctionsDisplayObjectsAndUndefinedGoOutAsNull)
{
    inEntry([&] {
        Atom clip = make("zolvo.display.MovieClip");
        Atom sprite = make("zolvo.display.Sprite");
        Atom value = array({clip, bound.globalProperty("echoArgs"), kUndefinedAtom, sprite, integer(1)})->atom();
        Amf3Tree tree;
        ToAmfTable table(top(), tree);
        const Amf3Node* node = toAmf(value, table);
        ASSERT_EQ(node->elements.size(), 5u);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(node->elements[i]->marker, 1) << i;
        EXPECT_EQ(node->elements[4]->marker, 4);
        EXPECT_EQ(toAmf(kUndefinedAtom, table)->marker, 1);
        EXPECT_EQ(fromAmf(tree.make(0), top()), kUndefinedAtom);
        EXPECT_EQ(fromAmf(tree.make(1), top()), kNullObjectAtom);
    });
}

TEST_F(ScriptAmf3, AnObjectMetTwiceIsOneNodeAndComesBackAsOneObject)
{
    inEntry([&] {
        OxmObject* shared = object({{"k", integer(1)}});
        shared->setAtomProperty(text("self"), shared->atom());
        Atom value = array({shared->atom(), shared->atom()})->atom();
        Amf3Tree tree;
        ToAmfTable table(top(), tree);
        const Amf3Node* node = toAmf(value, table);
        ASSERT_EQ(node->elements.size(), 2u);
        EXPECT_EQ(node->elements[0], node->elements[1]);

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
        atomPointer<OxmObject>(dictionary)->setAtomProperty(integer(5), text("five"));
        Amf3Tree tree;
        ToAmfTable table(top(), tree);
        const Amf3Node* node = toAmf(dictionary, table);
        ASSERT_EQ(node->marker, 17);
        ASSERT_EQ(node->entries.size(), 1u);
        EXPECT_EQ(node->entries[0].first->marker, 6);
        EXPECT_EQ(node->entries[0].first->text, "5");

        Atom back = fromAmf(node, top());
        EXPECT_TRUE(bound.call("classOf", {run.text("zolvo.utils.Dictionary")}) == top()->getPublicProperty(back, core()->strings().internConstantString("constructor")));
        EXPECT_EQ(run.asText(atomPointer<OxmObject>(back)->getAtomProperty(text("5"))), "five");
        OxmObject* received = atomPointer<OxmObject>(back);
        const int32_t first = received->nextNameIndex(0);
        ASSERT_GT(first, 0);
        EXPECT_EQ(received->nextNameIndex(first), 0);

        Amf3Tree old;
        ToAmfTable oldTable(top(), old, kDictionaryContentVersion);
        EXPECT_EQ(toAmf(dictionary, oldTable)->marker, 10);
    });
}

TEST_F(ScriptAmf3, ReceivedNodesBecomeNewScriptValues)
{
    inEntry([&] {
        registerAlias("pt", "zolvo.geom.Point");
        Amf3Tree tree;
        auto date = [&](double time) {
            Amf3Node* node = tree.make(8);
            node->number = time;
            return node;
        };
        struct DateCase {
            double sent;
            double received;
        } dates[] = {{1e16, NAN}, {-8.7e15, NAN}, {INFINITY, NAN}, {-0.7, 0}, {1.9, 1}, {8.64e15, 8.64e15}};
        for (const DateCase& c : dates) {
            SCOPED_TRACE(c.sent);
            Atom back = fromAmf(date(c.sent), top());
            ASSERT_NE(dynamic_cast<DateObject*>(atomPointer<OxmObject>(back)), nullptr);
            const double time = atomPointer<DateObject>(back)->date().getTime();
            if (std::isnan(c.received)) {
                EXPECT_TRUE(std::isnan(time));
            } else {
                EXPECT_EQ(time, c.received);
                EXPECT_FALSE(std::signbit(time));
            }
        }

        Amf3Node* point = tree.make(10);
        point->traits = {"pt", {"x", "y"}, false};
        point->elements = {tree.makeInteger(3), tree.makeDouble(4.5)};
        Atom made = fromAmf(point, top());
        EXPECT_TRUE(top()->toTraits(made) == classOf("zolvo.geom.Point")->ivtable()->traits());
        EXPECT_EQ(run.asText(made), "(x=3, y=4.5)");

        Amf3Node* unknown = tree.make(10);
        unknown->traits = {"no such alias", {"a"}, true};
        unknown->elements = {tree.makeString("sealed")};
        unknown->named = {{"b", tree.make(3)}};
        Atom plain = fromAmf(unknown, top());
        EXPECT_TRUE(top()->toTraits(plain) == top()->getBuiltinClass(BuiltinClassId::Object)->ivtable()->traits());
        EXPECT_EQ(run.asText(get(plain, "a")), "sealed");
        EXPECT_EQ(get(plain, "b"), kTrueAtom);

        Amf3Node* ints = tree.make(13);
        ints->ints = {1, -2};
        ints->flag = true;
        Atom vector = fromAmf(ints, top());
        EXPECT_EQ(run.asText(vector), "1,-2");
        EXPECT_EQ(get(vector, "fixed"), kTrueAtom);

        Amf3Node* doc = tree.make(7);
        doc->text = "<r a=\"1\"><c/></r>";
        Atom document = fromAmf(doc, top());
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
        ASSERT_TRUE(bound.load(kWriterProgram));
        writer->setAtomProperty(text("writeDynamicProperties"), bound.globalProperty("writeDyn"));
        Amf3Tree tree;
        ToAmfTable table(top(), tree);
        const Amf3Node* node = toAmf(value, table);
        ASSERT_EQ(node->named.size(), 1u);
        EXPECT_EQ(node->named[0].first, "only");
        EXPECT_EQ(node->named[0].second->integer, 7);
        atomPointer<ByteArrayObject>(bytes)->writeObject(value);
        const ByteArrayBuffer& buffer = atomPointer<ByteArrayObject>(bytes)->array()->buffer();
        EXPECT_EQ(treeBytes(value), std::vector<uint8_t>(buffer.getData(), buffer.getData() + buffer.getLength()));
    });
}

} // namespace
} // namespace coreplayer::test
