// C++ holders of legacy objects (ScriptObjectRoot) and what the heap finds
// reachable from them, `_global` and the live timelines' clip objects: a
// table of ways one object keeps another, the weak clip reference, roots
// copied, reset and destroyed, and a root outliving its heap.

#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/NativeClass.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObjectRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace legacy {
namespace {

// Native functions need a handler object, but no test here calls one, so the body stays empty.
class Nothing final : public NativeHandler {
public:
    void call(NativeCall&) override { }
};

class Timeline final : public ScriptTimeline { };

// Watches, properties and bindings take their names as atoms, not as plain text.
ScriptAtom name(ScriptHeap& heap, std::string_view text)
{
    ScriptAtom atom;
    atom.setName(heap, text);
    return atom;
}

// Asks the heap for a new list on each call, so the answer reflects the links as they stand at
// that moment. 'object' is only compared by address.
bool reachable(const ScriptHeap& heap, const ScriptObject* object)
{
    const std::vector<ScriptObject*> all = heap.reachableObjects();
    return std::find(all.begin(), all.end(), object) != all.end();
}

// Each case runs on a heap of its own, so a link made by one cannot keep an object reachable in
// the next. An ASSERT inside a link function leaves only that function; the checks in the loop
// below still run for the case.
TEST(ObjectRoots, AnObjectIsReachableThroughEveryKindOfReference)
{
    Nothing handler;
    // Each case makes 'held' reachable from 'holder' one way.
    struct Case {
        const char* what;
        std::function<void(ScriptHeap&, ScriptObject* holder, ScriptObject* held)> link;
    };
    const Case cases[] = {
        { "member value", [](ScriptHeap&, ScriptObject* holder, ScriptObject* held) { holder->setMemberByName("m", ScriptAtom::object(held)); } },
        { "prototype", [](ScriptHeap&, ScriptObject* holder, ScriptObject* held) { holder->setProto(held); } },
        { "boxed member value", [](ScriptHeap& heap, ScriptObject* holder, ScriptObject* held) {
             const ScriptAtom path = name(heap, "_root.field");
             ScriptAtom bound = ScriptAtom::object(held);
             bound.setBinding(heap, path);
             // Without this check the case could pass as a plain member value and leave the path
             // through the box untested.
             ASSERT_TRUE(bound.isBox());
             holder->setMemberByName("m", bound);
         } },
        { "array element", [](ScriptHeap& heap, ScriptObject* holder, ScriptObject* held) {
             // Here 'held' is two steps away, holder to array to held, so the search has to follow
             // an array's elements as well as members.
             ScriptObject* array = heap.makeArray();
             array->pushElement(ScriptAtom::object(held));
             holder->setMemberByName("list", ScriptAtom::object(array));
         } },
        { "watcher user data", [&handler](ScriptHeap& heap, ScriptObject* holder, ScriptObject* held) {
             // The callback is a separate function, so the user data is the only path from
             // 'holder' to 'held'.
             ASSERT_TRUE(holder->watch(name(heap, "w"), ScriptAtom::object(heap.makeNativeFunction(&handler, 1)), ScriptAtom::object(held)));
         } },
        { "watcher callback", [](ScriptHeap& heap, ScriptObject* holder, ScriptObject* held) {
             // 'held' is itself turned into a native function so that it can serve as the
             // callback. The handler may be null because the watch never fires here.
             held->setNativeMethod(nullptr, 1);
             ASSERT_TRUE(holder->watch(name(heap, "w"), ScriptAtom::object(held), ScriptAtom()));
         } },
        { "getter", [](ScriptHeap& heap, ScriptObject* holder, ScriptObject* held) {
             held->setNativeMethod(nullptr, 1);
             ASSERT_TRUE(holder->addProperty(name(heap, "p"), ScriptAtom::object(held), ScriptAtom()));
         } },
        { "setter", [&handler](ScriptHeap& heap, ScriptObject* holder, ScriptObject* held) {
             held->setNativeMethod(nullptr, 1);
             // The getter is another function, so only the setter leads to 'held'.
             ASSERT_TRUE(holder->addProperty(name(heap, "p"), ScriptAtom::object(heap.makeNativeFunction(&handler, 2)), ScriptAtom::object(held)));
         } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptHeap heap;
        ScriptObject* holder = heap.makeObject();
        ScriptObject* held = heap.makeObject();
        c.link(heap, holder, held);
        // Neither is held by anything the heap knows of yet.
        EXPECT_FALSE(reachable(heap, holder));
        EXPECT_FALSE(reachable(heap, held));
        // The root names 'holder' alone; 'held' becomes reachable purely through the link under
        // test.
        ScriptObjectRoot root(holder);
        EXPECT_TRUE(reachable(heap, holder));
        EXPECT_TRUE(reachable(heap, held));
        root.reset();
        // The link is still in place, but nothing the heap starts from leads to 'holder' any more.
        EXPECT_FALSE(reachable(heap, held));
        // `_global` reaches it too.
        heap.global()->setMemberByName("holder", ScriptAtom::object(holder));
        EXPECT_TRUE(reachable(heap, held));
    }
}

// The class object 'cls' keeps its own hold on the constructor, the prototype and each function
// added to it, apart from the script-visible members. That hold lasts here because 'cls' stays in
// scope to the end of the test.
TEST(ObjectRoots, ANativeClassKeepsItsFunctionsAndPrototypeWhenContentDropsThem)
{
    Nothing handler;
    ScriptHeap heap;
    NativeClass cls(heap, handler, "Thing", 1);
    const NativeClass::Member methods[] = { { "run", 2 } };
    cls.addMethods(methods);
    cls.addStaticMethod({ "make", 3 });
    // Both functions are fetched before the deletions, since afterwards no member names them.
    ScriptObject* run = cls.prototype()->getMember("run").objectValue();
    ScriptObject* make = cls.constructor()->getMember("make").objectValue();
    ASSERT_NE(run, nullptr);
    ASSERT_NE(make, nullptr);
    // Content empties the class's members and its name in `_global`.
    EXPECT_TRUE(cls.prototype()->deleteVariable("run"));
    EXPECT_TRUE(cls.constructor()->deleteVariable("make"));
    EXPECT_TRUE(cls.constructor()->deleteVariable("prototype"));
    EXPECT_TRUE(heap.global()->deleteVariable("Thing"));
    for (const ScriptObject* object : { cls.constructor(), cls.prototype(), run, make })
        EXPECT_TRUE(reachable(heap, object));
}

TEST(ObjectRoots, ClipReferencesAreWeakAndLiveTimelinesHoldTheirClipObjects)
{
    ScriptHeap heap;
    auto timeline = std::make_unique<Timeline>();
    ScriptAtom reference;
    reference.setMovieClip(heap, *timeline);
    ScriptObject* clip = timeline->clipObject();
    ASSERT_NE(clip, nullptr);
    // 'member' hangs from the clip object alone, so it shows whether the search goes on through
    // the clip or stops there.
    ScriptObject* member = heap.makeObject();
    clip->setMemberByName("m", ScriptAtom::object(member));
    EXPECT_TRUE(reachable(heap, clip));
    EXPECT_TRUE(reachable(heap, member));

    // A rooted object naming the clip by reference does not keep it once
    // its timeline is gone.
    ScriptObjectRoot holder(heap.makeObject());
    holder->setMemberByName("clip", reference);
    // The raw pointers were taken earlier because the timeline can no longer be asked for its clip
    // object after this.
    timeline.reset();
    EXPECT_FALSE(reachable(heap, clip));
    EXPECT_FALSE(reachable(heap, member));
    // The root still works, so the clip is lost because the reference is weak, not because its
    // holder went.
    EXPECT_TRUE(reachable(heap, holder));
}

// Every non-empty ScriptObjectRoot has its own entry in its heap's list, even when several hold
// the same object. The expected lists therefore repeat a pointer once per root.
TEST(ObjectRoots, CopiesResetsAndDestroyedRootsKeepTheRootListRight)
{
    ScriptHeap heap;
    ScriptObject* a = heap.makeObject();
    ScriptObject* b = heap.makeObject();
    std::vector<ScriptObject*> seen;
    // Both sides are sorted because the order in which the heap visits its roots is not part of
    // what is checked.
    auto roots = [&] {
        seen.clear();
        heap.forEachRoot([&](ScriptObject* object) { seen.push_back(object); });
        std::sort(seen.begin(), seen.end());
        return seen;
    };
    auto sorted = [](std::vector<ScriptObject*> v) {
        std::sort(v.begin(), v.end());
        return v;
    };

    ScriptObjectRoot first(a);
    {
        ScriptObjectRoot second = first;
        ScriptObjectRoot third;
        third = b;
        // 'first' and its copy give a twice, and 'third', which was empty until the assignment,
        // gives b.
        EXPECT_EQ(roots(), sorted({ a, a, b }));
        EXPECT_EQ(heap.rootCount(), 3u);
        // Re-holding the same object changes nothing; another moves the root.
        second = a;
        second = third;
        // 'second' moved from a to b, so one a goes and one b comes while the count stays at 3.
        EXPECT_EQ(roots(), sorted({ a, b, b }));
        // The middle of the list goes first.
        ScriptObjectRoot* middle = new ScriptObjectRoot(a);
        ScriptObjectRoot last(b);
        // Allocated with new so that it can go before 'last', which was made after it; plain
        // locals would be destroyed in reverse order and never leave a gap between two live roots.
        delete middle;
        EXPECT_EQ(roots(), sorted({ a, b, b, b }));
        third.reset();
        EXPECT_EQ(roots(), sorted({ a, b, b }));
    }
    // Leaving the block destroyed 'last' and 'second'; 'third' was already empty and had no entry
    // to take out.
    EXPECT_EQ(roots(), std::vector<ScriptObject*> { a });
    first.reset();
    EXPECT_EQ(heap.rootCount(), 0u);
    EXPECT_FALSE(first);

    // Roots of two heaps stay apart.
    ScriptHeap other;
    ScriptObjectRoot there(other.makeObject());
    ScriptObjectRoot here(a);
    EXPECT_EQ(heap.rootCount(), 1u);
    EXPECT_EQ(other.rootCount(), 1u);
    // Assigning across heaps takes 'here' off the first heap's list and puts it on the other's: 1
    // and 1 become 0 and 2.
    here = there;
    EXPECT_EQ(heap.rootCount(), 0u);
    EXPECT_EQ(other.rootCount(), 2u);
}

// The heap's destruction clears every root still on its list, so a holder that may outlive the
// heap has to check for null before use. Two roots are used so that emptying just one of them
// would fail.
TEST(ObjectRoots, ARootOutlivingItsHeapIsEmptied)
{
    ScriptObjectRoot kept;
    ScriptObjectRoot copy;
    {
        ScriptHeap heap;
        kept = heap.makeObject();
        copy = kept;
        EXPECT_EQ(heap.rootCount(), 2u);
    }
    EXPECT_EQ(kept.get(), nullptr);
    EXPECT_EQ(copy.get(), nullptr);
    // Resetting and destroying them touches no heap.
    kept.reset();
}

} // namespace
} // namespace legacy
