// The objects every set of global objects gets from the player's side:
// System.capabilities with its query run once, NetConnection and
// SharedObject; and the global objects of a second security context made
// on an object of their own while the first stays `_global`.

#include "tests/legacy/natives/LegacyWorld.h"

#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/NativeClass.h"
#include "legacy/objects/ScriptVariable.h"
#include "tests/gc/collector/CollectorTestSupport.h"

#include <memory>

namespace legacy::test {
namespace {

// A capabilities query that writes what it was called on and how often.
class CountingQuery final : public NativeHandler {
public:
    void call(NativeCall& call) override
    {
        ++calls;
        if (call.thisObject) {
            call.thisObject->setStringMemberByName("os", "test os");
            // The defaults are there before the query runs.
            sawDefault = call.thisObject->getMember("screenDPI").numberValue() == 72;
        }
        call.result = call.heap.number(1);
    }
    int calls = 0;
    bool sawDefault = false;
};

struct QueryWorld {
    QueryWorld()
        : natives(path, random)
    {
        natives.table().bind(SystemObjects::kQueryClass, query);
        errors = natives.makeGlobalObjects(heap);
    }
    ScriptObject* at(ScriptObject* object, const char* name) { return object->getMember(name).objectValue(); }

    ScriptHeap heap;
    DirectCallPath path;
    base::FastRandomState random;
    CountingQuery query;
    LegacyNatives natives;
    std::vector<LibraryError> errors;
};

TEST(SystemObjects, TheCapabilitiesQueryRunsOnceAndIsDeleted)
{
    QueryWorld w;
    EXPECT_TRUE(w.errors.empty());
    ScriptObject* system = w.at(w.heap.global(), "System");
    ASSERT_NE(system, nullptr);
    ScriptObject* capabilities = w.at(system, "capabilities");
    ASSERT_NE(capabilities, nullptr);
    EXPECT_EQ(w.query.calls, 1);
    EXPECT_TRUE(w.query.sawDefault);
    EXPECT_EQ(capabilities->findVariable("Query"), nullptr);
    EXPECT_EQ(capabilities->getMember("os").stringValue(), "test os");
    // Defaults the query left alone keep their value and attributes.
    const ScriptVariable* audio = capabilities->findVariable("hasAudio");
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(audio->value.booleanValue());
    EXPECT_EQ(audio->attributes & 3, 3);
    EXPECT_FALSE(capabilities->getMember("hasTLS").booleanValue());
    EXPECT_EQ(atomToCString(capabilities->getMember("screenColor"), w.heap.rules()), "color");
}

TEST(SystemObjects, NetConnectionAndSharedObjectAreClassesOfTheirOwn)
{
    QueryWorld w;
    ScriptObject* global = w.heap.global();
    ScriptObject* objectProto = w.at(w.at(global, "Object"), "prototype");

    ScriptObject* connection = constructGlobalByName(w.heap, "NetConnection", w.heap.makeObject(), {});
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->kind(), SystemObjects::kNetConnectionKind);
    const ScriptVariable* connected = connection->findVariable("isConnected");
    ASSERT_NE(connected, nullptr);
    EXPECT_FALSE(connected->value.booleanValue());
    EXPECT_EQ(connected->attributes & 7, 7);
    EXPECT_EQ(connection->getMember("contentType").stringValue(), "application/x-fcs");
    // The prototype: proxyType, the natives of 2100 by index (not built:
    // they answer undefined), and Object's prototype above it.
    ScriptObject* proto = connection->getProto();
    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(proto->getProto(), objectProto);
    EXPECT_EQ(connection->getMember("proxyType").stringValue(), "none");
    struct Method {
        const char* name;
        int32_t index;
    };
    for (const Method& m : { Method { "connect", 0 }, Method { "call", 2 }, Method { "farNonce", 10 } }) {
        ScriptObject* method = w.at(proto, m.name);
        ASSERT_NE(method, nullptr) << m.name;
        EXPECT_EQ(method->nativeMethod()->id, m.index) << m.name;
        EXPECT_EQ(proto->findVariable(m.name)->attributes & 3, 3) << m.name;
    }
    ScriptAtom answer = w.heap.number(5);
    EXPECT_TRUE(callMethod(connection, "connect", std::vector { w.heap.string("rtmp://127.0.0.1/") }, answer));
    EXPECT_TRUE(answer.isUndefined());

    // SharedObject's constructor leaves the new object as it was made.
    ScriptObject* shared = constructGlobalByName(w.heap, "SharedObject", w.heap.makeObject(), {});
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->kind(), ScriptObject::kPlainKind);
    EXPECT_EQ(shared->findVariable("isConnected"), nullptr);
    EXPECT_EQ(shared->getProto()->getProto(), objectProto);
}

// A second context's globals: made with the scope on an object of their
// own (their own Object, Array and query run), `_global` back afterwards,
// and on a collecting heap the first global survives a collection while the
// second is `_global`.
TEST(SystemObjects, AnotherContextsGlobalsAreMadeOnTheirOwnObject)
{
    auto collector = std::make_unique<KKgc::test::TestCollector>(KKgc::GCConfig());
    {
        ScriptHeap heap(*collector->get());
        DirectCallPath path;
        base::FastRandomState random;
        CountingQuery query;
        LegacyNatives natives(path, random);
        natives.table().bind(SystemObjects::kQueryClass, query);
        EXPECT_TRUE(natives.makeGlobalObjects(heap).empty());
        ScriptObject* first = heap.global();
        ScriptObjectHandle* firstObject = first->getMember("Object").objectValue()->getHandle();

        ScriptObjectRoot second(heap.makeObject());
        {
            ScriptHeap::GlobalScope scope(heap, second.get());
            EXPECT_EQ(heap.global(), second.get());
            EXPECT_TRUE(natives.makeGlobalObjects(heap).empty());
            KKgc::test::clearStackBelow();
            collector->get()->collect(KKgc::CollectOptions::kSkipStackScan);
            EXPECT_NE(firstObject->resolve(), nullptr);
        }
        EXPECT_EQ(heap.global(), first);
        EXPECT_EQ(query.calls, 2);
        ScriptObject* secondObject = second->getMember("Object").objectValue();
        ASSERT_NE(secondObject, nullptr);
        EXPECT_NE(secondObject, firstObject->resolve());
        // An array made in the second context is an instance of its Array.
        ScriptObject* array = nullptr;
        {
            ScriptHeap::GlobalScope scope(heap, second.get());
            array = constructGlobalByName(heap, "Array", heap.makeObject(), {});
        }
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->getProto(), second->getMember("Array").objectValue()->getMember("prototype").objectValue());
        EXPECT_NE(array->getProto(), first->getMember("Array").objectValue()->getMember("prototype").objectValue());
    }
    collector.reset();
}

// The rows of the classes the player's subsystems make on the heap: a
// native of (row, index) reaches the class's handler with the index while
// the class lives, and nothing before it is made or after it is gone.
TEST(NamedClassRows, ARowReachesTheLiveClassOfItsName)
{
    class Recording final : public NativeHandler {
    public:
        void call(NativeCall& call) override
        {
            ids.push_back(call.id);
            call.result = call.heap.number(call.id);
        }
        std::vector<int32_t> ids;
    };
    World w;
    for (const NamedClassRows::Row& row : NamedClassRows::kRows) {
        SCOPED_TRACE(std::string(row.className));
        ScriptAtom made;
        ASSERT_TRUE(makeNativeFunction(w.heap, w.natives.table(), row.classId, 3, false, made));
        ScriptObject* self = w.heap.makeObject();
        auto callIt = [&] {
            ScriptAtom result;
            EXPECT_TRUE(callFunction(made.objectValue(), self, {}, result));
            return result;
        };
        EXPECT_TRUE(callIt().isUndefined());
        Recording handler;
        {
            NativeClass cls(w.heap, handler, row.className, -1);
            EXPECT_EQ(callIt().numberValue(), 3);
            EXPECT_EQ(handler.ids, std::vector<int32_t> { 3 });
        }
        EXPECT_TRUE(callIt().isUndefined());
        EXPECT_EQ(handler.ids.size(), 1u);
    }
}

} // namespace
} // namespace legacy::test
