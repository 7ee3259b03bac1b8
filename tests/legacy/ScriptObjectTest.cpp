// The legacy object model: members in slot order with their attributes,
// compaction and the index table, the case and version rules, the prototype
// chain, native properties served by a handler for the object the read
// started on, arrays and array-like objects, special names, native method and
// listener calls, the native data's destructor, and a class made by
// natives whose handler is cut off when the class goes.

#include "legacy/objects/ClipEventNames.h"
#include "legacy/objects/MemberIndexTable.h"
#include "legacy/objects/ValueConversions.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/NativeClass.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace legacy {
namespace {

// Records every call; property getters answer "<id>:<this's tag member>".
class Recorder final : public NativeHandler {
public:
    struct Seen {
        int32_t id;
        ScriptObject* self;
        std::vector<std::string> args;
    };
    void call(NativeCall& call) override
    {
        Seen seen { call.id, call.thisObject, {} };
        for (const ScriptAtom& arg : call.args)
            seen.args.push_back(atomToCString(arg));
        calls.push_back(seen);
        const std::string tag = call.thisObject ? atomToCString(call.thisObject->getMember("tag")) : "none";
        call.result = call.heap.string(std::to_string(call.id) + ":" + tag);
    }
    std::vector<Seen> calls;
};

// The names of the members, in enumeration order.
std::vector<std::string> memberNames(const ScriptObject& object)
{
    std::vector<std::string> names;
    ScriptVariableIterator it(object);
    while (const ScriptVariable* slot = it.next())
        names.push_back(slot->name->text);
    return names;
}

TEST(ScriptObject, MembersKeepOrderAndAttributes)
{
    ScriptHeap heap;
    ScriptObject* o = heap.makeObject();
    o->setMemberByName("b", heap.number(1));
    o->setMemberByName("a", heap.number(2), ScriptObject::kReadOnly | ScriptObject::kDontDelete);
    o->setStringMemberByName("c", "three");
    EXPECT_EQ(memberNames(*o), (std::vector<std::string> { "b", "a", "c" }));
    EXPECT_EQ(atomToCString(o->getMember("c")), "three");

    // A read-only member keeps its value unless the store asks; an
    // undeletable one stays.
    EXPECT_EQ(o->setMemberByName("a", heap.number(9)), nullptr);
    EXPECT_EQ(o->getMember("a").numberValue(), 2);
    EXPECT_NE(o->setMemberByName("a", heap.number(9), ScriptObject::kWriteReadOnly), nullptr);
    EXPECT_EQ(o->getMember("a").numberValue(), 9);
    EXPECT_FALSE(o->deleteVariable("a"));
    EXPECT_TRUE(o->deleteVariable("b"));
    EXPECT_FALSE(o->deleteVariable("b"));
    EXPECT_FALSE(o->hasMember("b"));
    EXPECT_TRUE(o->getMember("b").isUndefined());
    // The hole is skipped; a store marked "removed by a store" loses it.
    EXPECT_EQ(memberNames(*o), (std::vector<std::string> { "a", "c" }));
    o->findVariable("c")->addFlags(ScriptVariable::kRemovedByStore);
    o->setMemberByName("c", heap.number(3));
    EXPECT_FALSE(o->findVariable("c")->flags() & ScriptVariable::kRemovedByStore);
    // Names must be non-empty names.
    EXPECT_EQ(o->setVariable(heap.string("c"), heap.number(1)), nullptr);
    EXPECT_EQ(o->setMemberByName("", heap.number(1)), nullptr);
}

TEST(ScriptObject, CapacityCompactionAndTheIndexTable)
{
    ScriptHeap heap;
    ScriptObject* small = heap.makeObject(0);
    EXPECT_EQ(small->slotCapacity(), 4u);
    EXPECT_EQ(small->memberIndex(), nullptr);
    ScriptObject* big = heap.makeObject(8);
    ASSERT_NE(big->memberIndex(), nullptr);
    EXPECT_EQ(big->memberIndex()->capacity(), 16u);

    // Four members fill the array; deleting two and adding one compacts it
    // in place, keeping creation order.
    for (const char* name : { "m0", "m1", "m2", "m3" })
        small->setMemberByName(name, heap.number(1));
    small->deleteVariable("m0");
    small->deleteVariable("m2");
    const ScriptVariable* before = small->slots();
    small->setMemberByName("m4", heap.number(1));
    EXPECT_EQ(small->slots(), before);
    EXPECT_EQ(small->slotCapacity(), 4u);
    EXPECT_EQ(memberNames(*small), (std::vector<std::string> { "m1", "m3", "m4" }));

    // An iterator ends when the array is replaced; a member made when more
    // than 8 slots are in use makes the index table, which then finds every
    // member.
    ScriptVariableIterator it(*small);
    ASSERT_NE(it.next(), nullptr);
    for (int i = 5; i < 9; ++i)
        small->setMemberByName("m" + std::to_string(i), heap.number(i));
    EXPECT_EQ(it.next(), nullptr);
    small->setMemberByName("m9", heap.number(9));
    EXPECT_EQ(small->slotCount(), 8u);
    EXPECT_EQ(small->memberIndex(), nullptr);
    small->setMemberByName("m10", heap.number(10));
    ASSERT_NE(small->memberIndex(), nullptr);
    for (int i = 1; i < 11; ++i) {
        if (i != 2) {
            EXPECT_NE(small->findVariable("m" + std::to_string(i)), nullptr) << i;
        }
    }
    EXPECT_EQ(memberNames(*small).front(), "m1");
    EXPECT_EQ(memberNames(*small).back(), "m10");
}

TEST(ScriptObject, NameCaseRules)
{
    ScriptHeap heap;
    ScriptObject* o = heap.makeObject();
    o->setMemberByName("foo", heap.number(1));
    ScriptObject* indexed = heap.makeObject(8);
    indexed->setMemberByName("foo", heap.number(2));
    for (bool caseSensitive : { true, false }) {
        heap.setCaseSensitive(caseSensitive);
        EXPECT_EQ(o->findVariable("FOO") != nullptr, !caseSensitive);
        EXPECT_EQ(indexed->findVariable("FOO") != nullptr, !caseSensitive);
        EXPECT_EQ(o->getMember("Foo").isUndefined(), caseSensitive);
    }
    // Case-insensitive, a store of FOO writes the member foo.
    o->setMemberByName("FOO", heap.number(5));
    heap.setCaseSensitive(true);
    EXPECT_EQ(o->getMember("foo").numberValue(), 5);
    EXPECT_EQ(o->findVariable("FOO"), nullptr);
}

TEST(ScriptObject, VersionBits)
{
    struct Case {
        uint16_t bit;
        int32_t version;
        bool objectModel;  // getProto's rule
        bool lookup;       // the player's case-insensitive lookup
    };
    const Case cases[] = {
        { ScriptVariable::kHiddenIn7, 5, false, false },
        { ScriptVariable::kHiddenIn7, 6, true, false },
        { ScriptVariable::kHiddenIn7, 7, false, false },
        { ScriptVariable::kHiddenIn7, 8, true, true },
        { ScriptVariable::kHiddenIn6, 6, false, false },
        { ScriptVariable::kHiddenIn6, 7, true, true },
        { ScriptVariable::kHiddenBelow6, 5, false, false },
        { ScriptVariable::kHiddenBelow6, 6, true, true },
        { ScriptVariable::kRemovedByStore, 5, true, true },
        { ScriptVariable::kRemovedByStore, 6, true, false },
        { ScriptVariable::kHiddenIn9, 10, true, true },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isVisibleToVersion(c.bit, c.version), c.objectModel) << c.bit << " v" << c.version;
        EXPECT_EQ(isVisibleToLookup(c.bit, c.version), c.lookup) << c.bit << " v" << c.version;
    }
    // Through an object: a prototype link with 0x1000 is followed by
    // version 6 and 8 only.
    ScriptHeap heap;
    ScriptObject* proto = heap.makeObject();
    proto->setStringMemberByName("inherited", "yes");
    ScriptObject* o = heap.makeObject();
    o->setProto(proto);
    o->findVariable("__proto__")->addFlags(ScriptVariable::kHiddenIn7);
    for (int32_t version : { 5, 6, 7, 8 }) {
        heap.setContentVersion(version);
        EXPECT_EQ(o->getProto() == proto, version == 6 || version == 8) << version;
    }
    // A store by version-7 content clears the bit unless it carries it.
    heap.setContentVersion(7);
    ScriptVariable* slot = o->setMemberByName("x", heap.number(1), ScriptVariable::kHiddenIn7);
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->flags() & ScriptVariable::kHiddenIn7);
    o->setMemberByName("x", heap.number(2));
    EXPECT_FALSE(o->findVariable("x")->flags() & ScriptVariable::kHiddenIn7);
}

TEST(ScriptObject, PrototypeChainAndNativeProperties)
{
    ScriptHeap heap;
    Recorder handler;
    ScriptObject* proto = heap.makeObject();
    ScriptObject* o = heap.makeObject();
    o->setProto(proto);
    o->setStringMemberByName("tag", "instance");
    proto->setStringMemberByName("inherited", "from proto");
    proto->addNativePropertyByName("width", &handler, 107);
    proto->addNativePropertyByName("postData", &handler, 309, 310);

    EXPECT_EQ(atomToCString(o->getMember("inherited")), "from proto");
    EXPECT_NE(o->findVariableByName("inherited"), nullptr);
    EXPECT_EQ(o->findVariable("inherited"), nullptr);
    // The getter runs for the object the read started on.
    EXPECT_EQ(atomToCString(o->getMember("width")), "107:instance");
    ASSERT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(handler.calls[0].self, o);
    EXPECT_TRUE(o->hasMember("width"));

    // An inherited property without a setter ignores stores; one with a
    // setter runs it with the value and this object; neither becomes an own
    // member.
    o->setMemberByName("width", heap.number(5));
    EXPECT_EQ(handler.calls.size(), 1u);
    o->setMemberByName("postData", heap.string("a=1"));
    ASSERT_EQ(handler.calls.size(), 2u);
    EXPECT_EQ(handler.calls[1].id, 310);
    EXPECT_EQ(handler.calls[1].self, o);
    EXPECT_EQ(handler.calls[1].args, std::vector<std::string> { "a=1" });
    EXPECT_EQ(o->findVariable("width"), nullptr);
    EXPECT_EQ(o->findVariable("postData"), nullptr);
    // The store option 0x200 skips the search: an own member is made.
    o->setMemberByName("postData", heap.string("own"), ScriptObject::kNoInheritedSetter);
    EXPECT_EQ(handler.calls.size(), 2u);
    EXPECT_EQ(atomToCString(o->findVariable("postData")->value), "own");

    // An own member hides the prototype's; a cycle of prototypes ends.
    o->setStringMemberByName("inherited", "own");
    EXPECT_EQ(atomToCString(o->getMember("inherited")), "own");
    EXPECT_FALSE(heap.actionsDisabled());
    proto->setProto(o);
    EXPECT_TRUE(o->getMember("missing").isUndefined());
    EXPECT_TRUE(heap.actionsDisabled());

    // Kind, native data and the prototype's flags word.
    ScriptObject* plain = heap.makeObject();
    EXPECT_TRUE(plain->isPlainObject());
    int payload = 0;
    plain->setNative(ScriptObject::kCameraKind, &payload);
    EXPECT_FALSE(plain->isPlainObject());
    EXPECT_EQ(plain->nativePayloadOf(ScriptObject::kCameraKind), &payload);
    EXPECT_EQ(plain->nativePayloadOf(ScriptObject::kMicrophoneKind), nullptr);
}

TEST(ScriptObject, NativePropertiesInstalledOncePerPrototype)
{
    ScriptHeap heap;
    Recorder handler;
    ScriptObject* proto = heap.makeObject();
    ScriptObject* a = heap.makeObject();
    ScriptObject* b = heap.makeObject();
    a->setProto(proto);
    b->setProto(proto);
    const char* const names[] = { "x", "y" };
    EXPECT_TRUE(a->addNativeProperties(names, &handler, 1));
    EXPECT_FALSE(b->addNativeProperties(names, &handler, 1));
    EXPECT_FALSE(heap.makeObject()->addNativeProperties(names, &handler, 1));
    b->setStringMemberByName("tag", "b");
    EXPECT_EQ(atomToCString(b->getMember("x")), "1:b");
    EXPECT_EQ(atomToCString(b->getMember("y")), "3:b");
    b->setMemberByName("y", heap.number(1));
    EXPECT_EQ(handler.calls.back().id, 4);
}

TEST(ScriptObject, ArraysAndArrayLikeObjects)
{
    ScriptHeap heap;
    ScriptObject* array = heap.makeArray();
    EXPECT_EQ(array->kind(), ScriptObject::kArrayKind);
    EXPECT_EQ(array->getLength(), 0u);
    // "length" is a hidden member.
    EXPECT_EQ(memberNames(*array), std::vector<std::string> { "length" });
    EXPECT_EQ(array->findVariable("length")->flags(), ScriptObject::kHidden);

    array->setMemberByName("5", heap.number(5));
    EXPECT_EQ(array->getLength(), 6u);
    for (int i = 0; i < 5; ++i)
        array->setElement(uint32_t(i), heap.number(i));
    EXPECT_EQ(array->getLength(), 6u);
    array->setMemberByName("length", heap.number(2));
    EXPECT_EQ(array->getLength(), 2u);
    for (int i = 2; i < 6; ++i)
        EXPECT_EQ(array->findVariable(std::to_string(i)), nullptr) << i;
    EXPECT_EQ(array->getElement(1).numberValue(), 1);
    EXPECT_TRUE(array->getElement(2).isUndefined());

    // Names that are no indexes stay plain members; version 6 reads a
    // leading number, version 7 does not.
    array->setMemberByName("-1", heap.string("minus"));
    array->setMemberByName("3xyz", heap.string("v7"));
    EXPECT_EQ(array->getLength(), 2u);
    heap.setContentVersion(6);
    array->setMemberByName("4xyz", heap.string("v6"));
    EXPECT_EQ(array->getLength(), 5u);
    heap.setContentVersion(7);

    // Push and pop; setElement moves an element to the end of the order.
    array->pushElement(heap.string("pushed"));
    EXPECT_EQ(array->getLength(), 6u);
    EXPECT_EQ(atomToCString(array->popElement()), "pushed");
    EXPECT_EQ(array->getLength(), 5u);
    array->setElement(0, heap.string("again"));
    EXPECT_EQ(memberNames(*array).back(), "0");

    // Huge lengths: set to 2^32 - 1 and back to 0, by the members there are.
    array->setMemberByName("length", heap.number(4294967295.0));
    array->setMemberByName("length", heap.number(0));
    EXPECT_EQ(array->getLength(), 0u);
    EXPECT_EQ(array->findVariable("0"), nullptr);
    EXPECT_EQ(array->findVariable("1"), nullptr);
    EXPECT_NE(array->findVariable("-1"), nullptr);

    // A plain object is array-like through "length" and its index members.
    ScriptObject* like = heap.makeObject();
    like->setMemberByName("length", heap.number(2));
    like->setMemberByName("1", heap.string("one"));
    EXPECT_EQ(like->getLength(), 2u);
    EXPECT_EQ(atomToCString(like->getElement(1)), "one");
    like->pushElement(heap.string("two"));
    EXPECT_EQ(like->getLength(), 3u);
    EXPECT_EQ(atomToCString(like->popElement()), "two");
    EXPECT_EQ(like->getLength(), 3u);
    like->setMemberByName("length", heap.string("many"));
    EXPECT_EQ(like->getLength(), 0u);
}

// The elements 0 to length - 1 as text ("u" for undefined).
std::string elementsOf(ScriptObject& array)
{
    std::string text;
    for (uint32_t i = 0; i < array.getLength(); ++i) {
        const ScriptAtom element = array.getElement(i);
        text += element.isUndefined() ? std::string("u") : atomToCString(element);
    }
    return text;
}

TEST(ScriptObject, MoveAndShiftElements)
{
    // With and without the index table (a capacity of 8 makes it at once).
    for (uint32_t capacity : { 0u, 32u }) {
        ScriptHeap heap;
        ScriptObject* array = heap.makeObject(capacity);
        array->setKind(ScriptObject::kArrayKind);
        array->setLength(0, true);
        for (int i = 0; i < 4; ++i)
            array->pushElement(heap.number(i));
        EXPECT_EQ(elementsOf(*array), "0123");
        array->shiftElements(-1);
        EXPECT_EQ(elementsOf(*array), "123") << capacity;
        array->shiftElements(2);
        EXPECT_EQ(elementsOf(*array), "uu123") << capacity;
        array->moveElement(4, 0);
        EXPECT_EQ(elementsOf(*array), "3u123") << capacity;
        EXPECT_EQ(memberNames(*array).back(), "0");
        // Moving from an absent element stores undefined.
        array->moveElement(99, 2);
        EXPECT_EQ(elementsOf(*array), "3uu23") << capacity;
        array->shiftElements(-9);
        EXPECT_EQ(array->getLength(), 0u);
        EXPECT_EQ(memberNames(*array), std::vector<std::string> { "length" });
    }
}

TEST(ScriptObject, SpecialNames)
{
    ScriptHeap heap;
    Recorder handler;
    ScriptObject* o = heap.makeObject();
    ScriptObject* proto = heap.makeObject();
    o->setMemberByName("__proto__", ScriptAtom::object(proto));
    EXPECT_EQ(o->protoCache(), proto);
    o->setMemberByName("__proto__", heap.number(1));
    EXPECT_EQ(o->protoCache(), nullptr);

    const ScriptAtom function = ScriptAtom::object(heap.makeNativeFunction(&handler, 1));
    o->setMemberByName("__resolve", function);
    EXPECT_TRUE(o->flags() & ScriptObject::kHasResolve);
    o->deleteVariable("__resolve");
    EXPECT_FALSE(o->flags() & ScriptObject::kHasResolve);

    // Handler names set and clear their event bit; "OnLoad" lacks the
    // lowercase "on" and "onChanged" is no clip event.
    o->setMemberByName("onEnterFrame", function);
    o->setMemberByName("onConstruct", function);
    o->setMemberByName("OnLoad", function);
    o->setMemberByName("onChanged", function);
    EXPECT_EQ(o->eventMask(), (1u << 1) | (1u << 18));
    EXPECT_TRUE(heap.clipEventMasksDirty());
    o->deleteVariable("onChanged");
    o->deleteVariable("onEnterFrame");
    EXPECT_EQ(o->eventMask(), 1u << 18);
    EXPECT_EQ(clipEventIndexForName("ONLOAD"), 0);
    EXPECT_EQ(clipEventIndexForName("onChanged"), -1);
}

// A clip's handler bits come from the object and its prototypes, then its
// character type keeps some: a button takes no mouse-down handler, a sprite
// does; a prototype cycle ends at the limit and disables actions.
TEST(ScriptObject, CombinedHandlerBitsAndWhatACharacterTypeKeeps)
{
    ScriptHeap heap;
    Recorder handler;
    const ScriptAtom function = ScriptAtom::object(heap.makeNativeFunction(&handler, 1));
    ScriptObject* clip = heap.makeObject();
    ScriptObject* proto = heap.makeObject();
    clip->setProto(proto);
    clip->setMemberByName("onMouseDown", function);
    proto->setMemberByName("onPress", function);
    proto->setMemberByName("onConstruct", function);
    const uint32_t mouseDown = 1u << 4, press = 1u << 10, construct = 1u << 18;
    EXPECT_EQ(clip->combinedEventMask(), mouseDown | press | construct);
    EXPECT_EQ(proto->combinedEventMask(), press | construct);

    struct Case {
        int32_t characterType;
        uint32_t kept;
    };
    for (const Case& c : { Case { 6, mouseDown | press | construct }, { 97, mouseDown | press | construct }, { 2, press }, { 9, press },
             { -1, mouseDown | press | construct } })
        EXPECT_EQ(clipEventMaskForCharacter(clip->combinedEventMask(), c.characterType), c.kept) << c.characterType;
    // A button keeps key down and key up, a text field does not.
    EXPECT_EQ(clipEventMaskForCharacter(0xC0, 2), 0xC0u);
    EXPECT_EQ(clipEventMaskForCharacter(0xC0, 9), 0u);

    EXPECT_FALSE(heap.actionsDisabled());
    proto->setProto(clip);
    EXPECT_EQ(clip->combinedEventMask(), mouseDown | press | construct);
    EXPECT_TRUE(heap.actionsDisabled());
}

TEST(NativeCalls, MethodsListenersAndGlobalFunctions)
{
    ScriptHeap heap;
    Recorder handler;
    ScriptObject* o = heap.makeObject();
    o->setStringMemberByName("tag", "target");
    o->setMemberByName("onSelect", ScriptAtom::object(heap.makeNativeFunction(&handler, 42)));
    o->setStringMemberByName("notAFunction", "x");

    ScriptAtom result;
    const ScriptAtom args[] = { heap.number(1.5), heap.string("b") };
    EXPECT_TRUE(callMethod(o, "onSelect", args, result));
    EXPECT_EQ(atomToCString(result), "42:target");
    ASSERT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(handler.calls[0].self, o);
    EXPECT_EQ(handler.calls[0].args, (std::vector<std::string> { "1.5", "b" }));

    result = heap.number(1);
    EXPECT_FALSE(callMethod(o, "notAFunction", {}, result));
    EXPECT_TRUE(result.isUndefined());
    EXPECT_FALSE(callMethod(o, "missing", {}, result));
    EXPECT_FALSE(callMethod(nullptr, "onSelect", {}, result));
    EXPECT_TRUE(callListener(o, "onSelect"));
    EXPECT_FALSE(callListener(o, "onCancel"));
    EXPECT_EQ(handler.calls.size(), 2u);

    heap.global()->setMemberByName("Maker", ScriptAtom::object(heap.makeNativeFunction(&handler, 7)));
    EXPECT_TRUE(callGlobalFunctionByName(heap, "Maker", o));
    EXPECT_EQ(handler.calls.back().id, 7);
    EXPECT_EQ(handler.calls.back().self, o);
    EXPECT_FALSE(callGlobalFunctionByName(heap, "Nothing", o));
}

TEST(NativeCalls, NativeDataDestructorRunsWhenTheHeapGoes)
{
    std::vector<int*> freed;
    static std::vector<int*>* sink = nullptr;
    sink = &freed;
    int payload = 0;
    {
        ScriptHeap heap;
        ScriptObject* o = heap.makeObject();
        o->setNativeData(&payload);
        o->setNativeDataDestructor([](ScriptObject*, void* data) { sink->push_back(static_cast<int*>(data)); });
        EXPECT_TRUE(freed.empty());
    }
    EXPECT_EQ(freed, std::vector<int*> { &payload });
}

TEST(NativeClass, ConstructorPrototypeStaticsAndCutOff)
{
    ScriptHeap heap;
    Recorder handler;
    auto cls = std::make_unique<NativeClass>(heap, handler, "Thing", -1);
    const NativeClass::Member methods[] = { { "doIt", 0 }, { "undo", 1 } };
    const NativeClass::Member properties[] = { { "width", 100 } };
    cls->addMethods(methods);
    cls->addStaticMethod({ "get", 200 });
    cls->addStaticProperty({ "names", 201 });

    ScriptObject* constructor = heap.global()->getMember("Thing").objectValue();
    ASSERT_EQ(constructor, cls->constructor());
    EXPECT_EQ(constructor->getMember("prototype").objectValue(), cls->prototype());
    ScriptObject* o = heap.makeObject();
    o->setProto(cls->prototype());
    o->setStringMemberByName("tag", "o");
    EXPECT_TRUE(cls->addPrototypeProperties(o->getProto(), properties, 4));
    EXPECT_FALSE(cls->addPrototypeProperties(o->getProto(), properties, 4));

    ScriptAtom result;
    EXPECT_TRUE(callMethod(o, "undo", {}, result));
    EXPECT_EQ(atomToCString(result), "1:o");
    EXPECT_TRUE(callMethod(constructor, "get", {}, result));
    // Statics run with the constructor as this.
    EXPECT_EQ(atomToCString(result), "200:undefined");
    EXPECT_EQ(handler.calls.back().self, constructor);
    EXPECT_EQ(atomToCString(constructor->getMember("names")), "201:undefined");
    EXPECT_EQ(atomToCString(o->getMember("width")), "100:o");
    const size_t calls = handler.calls.size();

    // Once the class is gone its functions and properties call nothing.
    cls.reset();
    EXPECT_FALSE(callMethod(o, "doIt", {}, result));
    EXPECT_TRUE(o->getMember("width").isUndefined());
    EXPECT_TRUE(constructor->getMember("names").isUndefined());
    EXPECT_EQ(handler.calls.size(), calls);
}

TEST(NativeClass, TheHeapMayGoFirst)
{
    Recorder handler;
    auto heap = std::make_unique<ScriptHeap>();
    NativeClass cls(*heap, handler, "Thing", -1);
    cls.addStaticMethod({ "get", 200 });
    const NativeClass::Member properties[] = { { "width", 100 } };
    cls.addPrototypeProperties(cls.prototype(), properties, 4);
    heap.reset();
    EXPECT_EQ(cls.constructor(), nullptr);
    EXPECT_TRUE(handler.calls.empty());
    // The class's destructor touches nothing of the heap (checked by the
    // sanitizer builds).
}

} // namespace
} // namespace legacy
