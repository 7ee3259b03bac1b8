// Watchers and getter/setter properties through setVariable: the watcher's
// arguments and result, the inherited old value, busy marks by version,
// inherited setters, records that go missing, and the prototype walk limit.

#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/PropertyRecord.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace legacy {
namespace {

// A native function whose body is a C++ function.
class Body final : public NativeHandler {
public:
    // Native functions are made from the address of a Body, so it has to stay alive for as long as
    // they may be called. The lambdas capture the tests' locals by reference and carry the same
    // condition.
    explicit Body(std::function<void(NativeCall&)> body) : m_body(std::move(body)) { }
    void call(NativeCall& call) override { m_body(call); }

private:
    std::function<void(NativeCall&)> m_body;
};

// watch, unwatch, addProperty and similar calls take a name atom and not text. This makes one on
// the given heap.
ScriptAtom nameOf(ScriptHeap& heap, std::string_view text)
{
    ScriptAtom name;
    name.setName(heap, text);
    return name;
}

TEST(Watchers, ArgumentsResultAndInheritedOldValue)
{
    ScriptHeap heap;
    std::vector<std::string> seen;
    // Writes down the arguments in order: name, old value, new value and the data given to watch.
    // The changed result shows that what the watcher returns is stored, not the value that was
    // assigned.
    Body body([&](NativeCall& call) {
        std::string line;
        for (size_t i = 0; i < call.args.size(); ++i)
            line += (i ? "," : "") + atomToCString(call.args[i]);
        seen.push_back(line);
        call.result = call.heap.string("watched:" + atomToCString(call.arg(2)));
    });
    ScriptObject* proto = heap.makeObject();
    proto->setStringMemberByName("x", "inherited");
    ScriptObject* o = heap.makeObject();
    o->setProto(proto);
    const ScriptAtom watcher = ScriptAtom::object(heap.makeNativeFunction(&body, 0));

    // watch returns false for a watcher that is not a function.
    EXPECT_FALSE(o->watch(nameOf(heap, "x"), heap.string("no function"), ScriptAtom()));
    EXPECT_FALSE(o->watch(nameOf(heap, ""), watcher, ScriptAtom()));
    ASSERT_TRUE(o->watch(nameOf(heap, "x"), watcher, heap.string("data")));
    o->setStringMemberByName("x", "first");
    o->setStringMemberByName("x", "second");
    // At the first store the object has no "x" of its own, so the old value comes from the
    // prototype. That store leaves "watched:first", which the second call then sees as its old
    // value.
    EXPECT_EQ(seen, (std::vector<std::string> { "x,inherited,first,data", "x,watched:first,second,data" }));
    EXPECT_EQ(atomToCString(o->getMember("x")), "watched:second");

    // Unwatched, stores are plain again.
    EXPECT_TRUE(o->unwatch(nameOf(heap, "x")));
    // The record is already gone, so a second unwatch has nothing to remove and says so.
    EXPECT_FALSE(o->unwatch(nameOf(heap, "x")));
    o->setStringMemberByName("x", "third");
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(atomToCString(o->getMember("x")), "third");
}

TEST(Watchers, ReentryByVersion)
{
    // A watcher that stores the member again runs once in version 6
    // (busy) and nests to depth 65 from version 7 on.
    for (int32_t version : { 6, 7 }) {
        ScriptHeap heap;
        heap.setContentVersion(version);
        int calls = 0;
        ScriptObject* o = heap.makeObject();
        Body body([&](NativeCall& call) {
            ++calls;
            // This store meets the watcher that is still running. When the limit refuses another
            // call, the store goes through plainly, and the outer watchers then return one after
            // the other.
            call.thisObject->setMemberByName("x", call.arg(2));
            call.result = call.arg(2);
        });
        ASSERT_TRUE(o->watch(nameOf(heap, "x"), ScriptAtom::object(heap.makeNativeFunction(&body, 0)), ScriptAtom()));
        o->setMemberByName("x", heap.number(1));
        EXPECT_EQ(calls, version == 6 ? 1 : 65) << version;
        EXPECT_EQ(o->getMember("x").numberValue(), 1);
        // The marks must be fully undone once the nested calls have returned. A leftover mark
        // would count against the next, unrelated store.
        EXPECT_EQ(o->findWatch(nameOf(heap, "x"))->busyDepth, 0);
        EXPECT_FALSE(o->findWatch(nameOf(heap, "x"))->busy);
    }
}

TEST(Properties, GetterSetterOwnAndInherited)
{
    ScriptHeap heap;
    std::vector<std::string> log;
    // The setter stops by itself at 100 calls. That lies above the engine's limit, so the 65
    // entries expected in the log show that the engine ended the nesting and not this counter.
    int depth = 0;
    Body getter([&](NativeCall& call) { call.result = call.heap.string("got"); });
    Body setter([&](NativeCall& call) {
        log.push_back(atomToCString(call.arg(0)));
        // A setter storing its own property nests; the 65th level is not
        // called.
        if (++depth < 100)
            call.thisObject->setMemberByName("p", call.arg(0));
    });
    ScriptObject* proto = heap.makeObject();
    const ScriptAtom get = ScriptAtom::object(heap.makeNativeFunction(&getter, 0));
    const ScriptAtom set = ScriptAtom::object(heap.makeNativeFunction(&setter, 1));
    // A getter or a setter that is not a function is refused. Null is accepted as the setter, as
    // the next test shows.
    EXPECT_FALSE(proto->addProperty(nameOf(heap, "p"), heap.string("x"), set));
    EXPECT_FALSE(proto->addProperty(nameOf(heap, "p"), get, heap.number(1)));
    ASSERT_TRUE(proto->addProperty(nameOf(heap, "p"), get, set));
    EXPECT_TRUE(proto->flags() & ScriptObject::kHasAccessors);
    // A getter/setter property cannot be unwatched.
    EXPECT_FALSE(proto->unwatch(nameOf(heap, "p")));

    ScriptObject* o = heap.makeObject();
    o->setProto(proto);
    EXPECT_EQ(atomToCString(o->getMember("p")), "got");
    // The store finds the accessors on the prototype and runs the setter. It returns the
    // prototype's variable and creates no own "p" on the object, which the next two checks
    // confirm.
    ScriptVariable* target = o->setStringMemberByName("p", "v");
    EXPECT_EQ(target, proto->findVariable("p"));
    EXPECT_EQ(o->findVariable("p"), nullptr);
    EXPECT_EQ(log.size(), 65u);
    EXPECT_EQ(log.front(), "v");

    // Dropping the accessors leaves a plain member.
    proto->dropPropertyRecord(nameOf(heap, "p"));
    EXPECT_EQ(proto->findWatch(nameOf(heap, "p")), nullptr);
    EXPECT_FALSE(proto->findVariable("p")->flags() & ScriptVariable::kHasPropertyRecord);
    // The getter's "got" was never stored in the member. Without the accessors the read finds the
    // plain value beneath, which is still undefined.
    EXPECT_TRUE(o->getMember("p").isUndefined());
}

TEST(Properties, AGetterReadingItsOwnPropertyGetsTheStoredValue)
{
    // Once below version 7 (busy), 65 levels deep from 7 on, and always
    // by depth when names are case-sensitive.
    struct Case {
        int32_t version;
        bool caseSensitive;
        int calls;
    };
    for (const Case c : { Case { 6, false, 1 }, Case { 7, false, 65 }, Case { 6, true, 65 } }) {
        ScriptHeap heap;
        heap.setContentVersion(c.version);
        heap.setCaseSensitive(c.caseSensitive);
        int calls = 0;
        // Each call wraps what it reads in one pair of parentheses, so the text shows the depth.
        // When the getter is not entered again, the innermost read gets the stored value: version
        // 6 gives "(undefined)", version 7 gives 65 pairs.
        Body getter([&](NativeCall& call) {
            ++calls;
            call.result = call.heap.string("(" + atomToCString(call.thisObject->getMember("p")) + ")");
        });
        ScriptObject* o = heap.makeObject();
        ASSERT_TRUE(o->addProperty(nameOf(heap, "p"), ScriptAtom::object(heap.makeNativeFunction(&getter, 0)), ScriptAtom::null()));
        const std::string text = atomToCString(o->getMember("p"));
        EXPECT_EQ(calls, c.calls) << c.version;
        EXPECT_EQ(text, std::string(size_t(c.calls), '(') + "undefined" + std::string(size_t(c.calls), ')')) << c.version;
    }
}

TEST(Properties, ResolveAnswersMissingMembers)
{
    ScriptHeap heap;
    std::vector<std::string> asked;
    Body resolve([&](NativeCall& call) {
        asked.push_back(atomToCString(call.arg(0)));
        call.result = call.heap.string("resolved " + atomToCString(call.arg(0)));
    });
    ScriptObject* proto = heap.makeObject();
    // The handler sits on the prototype, so it has to be found through the chain when the object
    // itself lacks the member.
    proto->setMemberByName("__resolve", ScriptAtom::object(heap.makeNativeFunction(&resolve, 0)));
    ScriptObject* o = heap.makeObject();
    o->setProto(proto);
    o->setStringMemberByName("own", "here");
    // The second argument of getMember allows __resolve to answer, and the handler receives the
    // missing name. Without it the same read is undefined, and an existing member does not ask at
    // all, hence the single entry in the list.
    EXPECT_EQ(atomToCString(o->getMember(nameOf(heap, "missing"), true)), "resolved missing");
    EXPECT_EQ(atomToCString(o->getMember(nameOf(heap, "own"), true)), "here");
    EXPECT_TRUE(o->getMember(nameOf(heap, "missing")).isUndefined());
    EXPECT_EQ(asked, std::vector<std::string> { "missing" });
}

TEST(Properties, AMemberMarkedWithoutARecordAbortsTheContent)
{
    ScriptHeap heap;
    ScriptObject* o = heap.makeObject();
    // Sets the mark by hand, without addProperty or watch, so the variable claims a record that
    // does not exist.
    o->setMemberByName("x", heap.number(1))->addFlags(ScriptVariable::kHasPropertyRecord);
    // The store returns null and aborts the content before changing anything: the value is still 1
    // afterwards.
    EXPECT_EQ(o->setMemberByName("x", heap.number(2)), nullptr);
    EXPECT_TRUE(heap.contentAborted());
    EXPECT_EQ(o->findVariable("x")->value.numberValue(), 1);
}

TEST(Watchers, AWatcherMayUnwatchItself)
{
    ScriptHeap heap;
    ScriptObject* o = heap.makeObject();
    int calls = 0;
    // Removes the record that is being served and then adds 20 members, so a pointer to the record
    // or the slot taken before the call may no longer hold. The store must find the member again
    // before it writes the result.
    Body body([&](NativeCall& call) {
        ++calls;
        ScriptAtom name;
        name.setName(call.heap, "x");
        call.thisObject->unwatch(name);
        // Enough members to move the slot array.
        for (int i = 0; i < 20; ++i)
            call.thisObject->setMemberByName("m" + std::to_string(i), call.heap.number(i));
        call.result = call.arg(2);
    });
    o->setMemberByName("x", heap.number(0));
    ASSERT_TRUE(o->watch(nameOf(heap, "x"), ScriptAtom::object(heap.makeNativeFunction(&body, 0)), ScriptAtom()));
    // Even so, the store returns a variable and writes the watcher's result, 5. The next store no
    // longer meets a watcher, so the count stays at 1.
    ASSERT_NE(o->setMemberByName("x", heap.number(5)), nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(o->getMember("x").numberValue(), 5);
    o->setMemberByName("x", heap.number(6));
    EXPECT_EQ(calls, 1);
}

void recordEvent(void* context, int kind)
{
    // The context is the pointer given to setDebuggerEventHook along with this function. It must
    // point to a vector of int, as the cast cannot check that.
    static_cast<std::vector<int>*>(context)->push_back(kind);
}

TEST(PrototypeWalks, StopAt256Prototypes)
{
    // A chain of 256 prototypes is walked whole; at 257 objects and more
    // a walk that finds nothing stops, disables actions and sends event 3.
    for (int prototypes : { 255, 256 }) {
        ScriptHeap heap;
        std::vector<int> events;
        heap.setDebuggerEventHook(recordEvent, &events);
        ScriptObject* o = heap.makeObject();
        ScriptObject* tail = o;
        // Hangs each new prototype on the end of the chain. Counting the object itself, 255
        // prototypes make 256 objects and 256 make 257, one on each side of the limit.
        for (int i = 0; i < prototypes; ++i) {
            ScriptObject* proto = heap.makeObject();
            tail->setProto(proto);
            tail = proto;
        }
        // The member is on the last prototype, and reading it succeeds in both rounds without
        // disabling actions: a walk that ends in a find is not stopped at this length.
        tail->setStringMemberByName("deep", "found");
        EXPECT_EQ(atomToCString(o->getMember("deep")), "found");
        EXPECT_FALSE(heap.actionsDisabled());
        // Storing a new name first searches the chain for an inherited setter. Nothing is found,
        // so this walk runs to the end and meets the limit in the longer chain.
        o->setStringMemberByName("fresh", "own");
        EXPECT_EQ(heap.actionsDisabled(), prototypes == 256) << prototypes;
        EXPECT_EQ(events, prototypes == 256 ? std::vector<int> { 3 } : std::vector<int> {}) << prototypes;
        // The stopped walk does not cancel the store: the member is created on the object and can
        // be read, even with actions disabled.
        EXPECT_EQ(atomToCString(o->getMember("fresh")), "own");
    }
}

} // namespace
} // namespace legacy
