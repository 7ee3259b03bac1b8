// The legacy object model: members with their flags and change bits, the
// prototype chain, native properties served by a handler for the object
// the read started on, arrays and array-like objects, native method and
// listener calls, the native data's destructor, and a class made by
// natives whose handler is cut off when the class goes.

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

TEST(ScriptObject, MembersKeepOrderFlagsAndChangeBits)
{
    ScriptHeap heap;
    ScriptObject* o = heap.makeObject();
    o->setMemberByName("b", heap.number(1));
    o->setMemberByName("a", heap.number(2), ScriptObject::kReadOnly | ScriptObject::kDontDelete);
    o->setStringMemberByName("c", "three");
    ASSERT_EQ(o->members().size(), 3u);
    EXPECT_EQ(o->members()[0].name, "b");
    EXPECT_EQ(o->members()[1].name, "a");
    EXPECT_EQ(o->members()[2].name, "c");
    EXPECT_EQ(atomToCString(o->getMember("c")), "three");

    // A read-only member keeps its value; an undeletable one stays.
    o->setMemberByName("a", heap.number(9));
    EXPECT_EQ(o->getMember("a").numberValue(), 2);
    EXPECT_FALSE(o->deleteVariable("a"));
    EXPECT_TRUE(o->deleteVariable("b"));
    EXPECT_FALSE(o->deleteVariable("b"));
    EXPECT_FALSE(o->hasMember("b"));
    EXPECT_TRUE(o->getMember("b").isUndefined());

    // A store marks the member changed and not yet sent.
    ScriptObject::Member* c = o->findVariable("c");
    ASSERT_NE(c, nullptr);
    c->flags = (c->flags & ~ScriptObject::kChanged) | ScriptObject::kSent;
    o->setMemberByName("c", heap.number(3));
    EXPECT_TRUE(c->flags & ScriptObject::kChanged);
    EXPECT_FALSE(c->flags & ScriptObject::kSent);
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
    EXPECT_EQ(o->findVariableByName("width"), nullptr);

    // A property without a setter ignores stores; one with a setter runs it
    // with the value; neither becomes a member.
    o->setMemberByName("width", heap.number(5));
    EXPECT_EQ(handler.calls.size(), 1u);
    o->setMemberByName("postData", heap.string("a=1"));
    ASSERT_EQ(handler.calls.size(), 2u);
    EXPECT_EQ(handler.calls[1].id, 310);
    EXPECT_EQ(handler.calls[1].args, std::vector<std::string> { "a=1" });
    EXPECT_EQ(o->findVariable("width"), nullptr);
    EXPECT_EQ(o->findVariable("postData"), nullptr);

    // An own member hides the prototype's; a cycle of prototypes ends.
    o->setStringMemberByName("inherited", "own");
    EXPECT_EQ(atomToCString(o->getMember("inherited")), "own");
    proto->setProto(o);
    EXPECT_TRUE(o->getMember("missing").isUndefined());
    EXPECT_FALSE(o->hasMember("missing"));

    // Kind, native data and the prototype's flags word.
    EXPECT_TRUE(o->isPlainObject());
    int payload = 0;
    o->setNative(ScriptObject::kCameraKind, &payload);
    EXPECT_FALSE(o->isPlainObject());
    EXPECT_EQ(o->nativePayloadOf(ScriptObject::kCameraKind), &payload);
    EXPECT_EQ(o->nativePayloadOf(ScriptObject::kMicrophoneKind), nullptr);
    proto->setFlags(proto->flags() | 4);
    EXPECT_EQ(o->getProto()->flags(), 4u);
}

TEST(ScriptObject, ArraysAndArrayLikeObjects)
{
    ScriptHeap heap;
    ScriptObject* array = heap.makeArray();
    array->pushElement(heap.string("zero"));
    array->setMemberByName("2", heap.number(2));
    EXPECT_EQ(array->getLength(), 3u);
    EXPECT_EQ(array->getMember("length").numberValue(), 3);
    EXPECT_TRUE(array->getElement(1).isUndefined());
    EXPECT_EQ(atomToCString(array->getMember("0")), "zero");
    // Names that are not indices are plain members.
    array->setMemberByName("-1", heap.string("gone"));
    array->setMemberByName("01", heap.string("not an index"));
    EXPECT_EQ(array->getLength(), 3u);
    EXPECT_EQ(atomToCString(array->getMember("-1")), "gone");
    array->setMemberByName("length", heap.number(1));
    EXPECT_EQ(array->getLength(), 1u);
    EXPECT_TRUE(array->getMember("2").isUndefined());
    // A store or a length far past the end asks no memory for the gap.
    array->setElement(4000000000u, heap.number(7));
    EXPECT_EQ(array->getLength(), 1u);
    EXPECT_EQ(array->getElement(4000000000u).numberValue(), 7);
    array->setMemberByName("length", heap.number(4e9));
    EXPECT_EQ(array->getLength(), 1u);
    array->setMemberByName("length", heap.number(-1));
    EXPECT_EQ(array->getLength(), 1u);

    // A plain object is array-like through "length" and its index members.
    ScriptObject* like = heap.makeObject();
    like->setMemberByName("length", heap.number(2));
    like->setMemberByName("1", heap.string("one"));
    EXPECT_EQ(like->getLength(), 2u);
    EXPECT_EQ(atomToCString(like->getElement(1)), "one");
    like->setMemberByName("length", heap.string("many"));
    EXPECT_EQ(like->getLength(), 0u);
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
