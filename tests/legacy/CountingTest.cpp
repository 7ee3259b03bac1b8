// Legacy objects counted on a real collector: the count a slot holds, the
// sticky count, what a reap of the zero-count table frees and keeps (the
// stack, roots, counted references, boxes), cycles left to the mark and
// sweep, the barrier store while a mark runs, and the object model under
// collection work on every allocation.
//
// Objects are watched through their handles, which stop resolving when the
// object goes; helpers that make garbage are not inlined and the stack below
// is cleared, so that no stale word pins what a test expects to go.

#include "gc/collector/GCInternal.h"
#include "gc/collector/ZeroCountTable.h"
#include "legacy/objects/BoundValue.h"
#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptObjectRoot.h"
#include "tests/gc/collector/CollectorTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace legacy {
namespace {

using KKgc::GCConfig;
using KKgc::test::clearStackBelow;
using KKgc::test::TestCollector;

GCConfig configOf(uint32_t mode)
{
    GCConfig config;
    config.mode = mode;
    return config;
}

class LegacyCounting : public ::testing::TestWithParam<uint32_t> {
protected:
    LegacyCounting()
        : m_collector(std::make_unique<TestCollector>(configOf(GetParam())))
        , m_heap(std::make_unique<ScriptHeap>(*m_collector->get()))
    {
    }

    ScriptHeap& heap() { return *m_heap; }
    KKgc::GC* gc() { return m_collector->get(); }
    // Frees what no count, root or (when asked) stack word holds.
    void reap(bool scanStack = false)
    {
        clearStackBelow();
        gc()->zeroCountTable().reap(scanStack);
    }
    void collect()
    {
        clearStackBelow();
        gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    }

    // An object named only by the handle returned.
    __attribute__((noinline)) ScriptObjectHandle* loose() { return heap().makeObject()->getHandle(); }
    // The same object stored under 'name' on 'holder'.
    __attribute__((noinline)) ScriptObjectHandle* heldBy(ScriptObject* holder, const char* name)
    {
        ScriptObject* object = heap().makeObject();
        holder->setMemberByName(name, ScriptAtom::object(object));
        return object->getHandle();
    }

private:
    // The heap goes first.
    std::unique_ptr<TestCollector> m_collector;
    std::unique_ptr<ScriptHeap> m_heap;
};

TEST_P(LegacyCounting, ASlotCountsItsObjectOnceHoweverOftenItIsStored)
{
    ScriptObjectRoot holder(heap().makeObject());
    ScriptObject* object = heap().makeObject();
    const ScriptAtom value = ScriptAtom::object(object);
    holder->setMemberByName("m", value);
    EXPECT_EQ(object->refCount(), 1u);
    // The same value again, and the slot's own value stored back into it.
    holder->setMemberByName("m", value);
    holder->setMemberByName("m", holder->getMember("m"));
    EXPECT_EQ(object->refCount(), 1u);
    // Another slot counts once more; overwriting and deleting give it back.
    holder->setMemberByName("n", value);
    EXPECT_EQ(object->refCount(), 2u);
    holder->setMemberByName("n", ScriptAtom::null());
    EXPECT_EQ(object->refCount(), 1u);
    EXPECT_TRUE(holder->deleteVariable("m"));
    EXPECT_EQ(object->refCount(), 0u);
    EXPECT_TRUE(object->isInZeroCountTable());
}

TEST_P(LegacyCounting, TwoHundredFiftyFourReferencesMakeAnObjectSticky)
{
    ScriptObjectRoot holder(heap().makeObject());
    ScriptObject* object = heap().makeObject();
    const ScriptAtom value = ScriptAtom::object(object);
    // The root holds no count on 'object'; the members do.
    for (int i = 0; i < 253; ++i)
        holder->setMemberByName("m" + std::to_string(i), value);
    EXPECT_FALSE(object->isSticky());
    EXPECT_EQ(object->refCount(), 253u);
    holder->setMemberByName("m253", value);
    EXPECT_TRUE(object->isSticky());
    // Counting no longer frees it: every reference gone, a reap keeps it.
    ScriptObjectHandle* handle = object->getHandle();
    object = nullptr;
    for (int i = 0; i < 254; ++i)
        holder->deleteVariable("m" + std::to_string(i));
    reap();
    ASSERT_NE(handle->resolve(), nullptr);
    EXPECT_TRUE(handle->resolve()->isSticky());
}

TEST_P(LegacyCounting, AReapFreesWhatNothingCountsAndKeepsWhatIsHeld)
{
    ScriptObjectRoot holder(heap().makeObject());
    ScriptObjectHandle* uncounted = loose();
    ScriptObjectHandle* counted = heldBy(holder, "m");
    ScriptObjectHandle* global = heldBy(heap().global(), "g");
    ScriptObjectHandle* rooted = loose();
    ScriptObjectRoot root(rooted->resolve());
    reap();
    EXPECT_EQ(uncounted->resolve(), nullptr);
    EXPECT_NE(counted->resolve(), nullptr);
    EXPECT_NE(global->resolve(), nullptr);
    EXPECT_NE(rooted->resolve(), nullptr);

    // Released, each goes at the next reap.
    holder->deleteVariable("m");
    heap().global()->setMemberByName("g", ScriptAtom());
    root.reset();
    reap();
    EXPECT_EQ(counted->resolve(), nullptr);
    EXPECT_EQ(global->resolve(), nullptr);
    EXPECT_EQ(rooted->resolve(), nullptr);
}

TEST_P(LegacyCounting, AStackWordKeepsAnUncountedObjectAcrossAReap)
{
    // What a native holds for the length of a call (its this object, a
    // pointer it was handed) is found on the stack.
    ScriptObject* object = heap().makeObject();
    object->setNumberMemberByName("n", 1.5);
    gc()->zeroCountTable().reap(true);
    EXPECT_EQ(object->getMember("n").numberValue(), 1.5);
    EXPECT_TRUE(object->isInZeroCountTable());
}

TEST_P(LegacyCounting, DropsThroughEveryKindOfReferenceReachTheNextReap)
{
    // Each case stores the object one counted way and then drops it.
    struct Case {
        const char* what;
        void (*hold)(ScriptHeap&, ScriptObject* holder, const ScriptAtom& object);
        void (*drop)(ScriptHeap&, ScriptObject* holder);
    };
    const Case cases[] = {
        { "prototype", [](ScriptHeap&, ScriptObject* holder, const ScriptAtom& object) { holder->setProto(object.objectValue()); },
            [](ScriptHeap&, ScriptObject* holder) { holder->setProto(nullptr); } },
        { "boxed member",
            [](ScriptHeap& heap, ScriptObject* holder, const ScriptAtom& object) {
                ScriptAtom path;
                path.setName(heap, "_root.field");
                ScriptAtom bound = object;
                bound.setBinding(heap, path);
                holder->setMemberByName("m", bound);
            },
            [](ScriptHeap&, ScriptObject* holder) { holder->deleteVariable("m"); } },
        { "watcher user data",
            [](ScriptHeap& heap, ScriptObject* holder, const ScriptAtom& object) {
                ScriptAtom name;
                name.setName(heap, "w");
                holder->watch(name, holder->getMember("f"), object);
            },
            [](ScriptHeap& heap, ScriptObject* holder) {
                ScriptAtom name;
                name.setName(heap, "w");
                holder->unwatch(name);
            } },
        { "array element", [](ScriptHeap&, ScriptObject* holder, const ScriptAtom& object) { holder->setElement(3, object); },
            [](ScriptHeap&, ScriptObject* holder) { holder->setLength(0, false); } },
    };
    class Nothing final : public NativeHandler {
    public:
        void call(NativeCall&) override { }
    } nothing;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptObjectRoot holder(heap().makeArray());
        holder->setMemberByName("f", ScriptAtom::object(heap().makeNativeFunction(&nothing, 1)));
        ScriptObjectHandle* handle = [&]() __attribute__((noinline)) {
            ScriptObject* object = heap().makeObject();
            c.hold(heap(), holder, ScriptAtom::object(object));
            return object->getHandle();
        }();
        reap();
        ASSERT_NE(handle->resolve(), nullptr);
        c.drop(heap(), holder);
        reap();
        EXPECT_EQ(handle->resolve(), nullptr);
    }
}

TEST_P(LegacyCounting, ACycleOutlivesReapsAndGoesAtTheNextCollection)
{
    ScriptObjectHandle* first = nullptr;
    ScriptObjectHandle* second = nullptr;
    ScriptObjectHandle* kept = heldBy(heap().global(), "kept");
    [&]() __attribute__((noinline)) {
        ScriptObject* a = heap().makeObject();
        ScriptObject* b = heap().makeObject();
        a->setMemberByName("next", ScriptAtom::object(b));
        b->setMemberByName("next", ScriptAtom::object(a));
        first = a->getHandle();
        second = b->getHandle();
    }();
    kept->resolve()->setNumberMemberByName("n", 0.25);
    reap();
    EXPECT_NE(first->resolve(), nullptr);
    EXPECT_NE(second->resolve(), nullptr);
    collect();
    EXPECT_EQ(first->resolve(), nullptr);
    EXPECT_EQ(second->resolve(), nullptr);
    ASSERT_NE(kept->resolve(), nullptr);
    EXPECT_EQ(kept->resolve()->getMember("n").numberValue(), 0.25);
}

TEST_P(LegacyCounting, ALiveTimelineKeepsItsClipObject)
{
    struct Timeline final : ScriptTimeline { };
    auto timeline = std::make_unique<Timeline>();
    ScriptObjectHandle* clip = [&]() __attribute__((noinline)) {
        return timeline->ensureClipObject(heap())->getHandle();
    }();
    reap();
    collect();
    EXPECT_NE(clip->resolve(), nullptr);
    timeline.reset();
    reap();
    EXPECT_EQ(clip->resolve(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Modes, LegacyCounting, ::testing::Values(GCConfig::kModeIncremental, GCConfig::kModeGreedy),
    [](const ::testing::TestParamInfo<uint32_t>& info) { return info.param == GCConfig::kModeGreedy ? "Greedy" : "Incremental"; });

// An object stored into a holder the running mark has already traced
// survives: the store queues the holder again.
TEST(LegacyCountingBarrier, AStoreIntoATracedHolderWhileMarkingKeepsTheValue)
{
    TestCollector collector(configOf(GCConfig::kModeIncremental));
    ScriptHeap heap(*collector.get());
    ScriptObjectRoot holder(heap.makeObject());
    while (!collector->isMarking())
        collector->collectionWork();
    KKgc::GCInternal::markDrain(collector.get());
    ScriptObjectHandle* stored = [&]() __attribute__((noinline)) {
        ScriptObject* object = heap.makeObject();
        holder->setMemberByName("late", ScriptAtom::object(object));
        return object->getHandle();
    }();
    clearStackBelow();
    collector->collect(KKgc::CollectOptions::kSkipStackScan);
    EXPECT_NE(stored->resolve(), nullptr);
    EXPECT_EQ(holder->getMember("late").objectValue(), stored->resolve());
}

// The object model under collection work on every allocation: members,
// numbers, boxes, watchers and array elements kept through the stores
// stay whole, and what the stores dropped goes.
TEST(LegacyCountingStress, StoresAndDeletionsUnderCollectionOnEveryAllocation)
{
    TestCollector collector(configOf(GCConfig::kModeGreedy));
    ScriptHeap heap(*collector.get());
    constexpr int kObjects = 120;
    ScriptObjectHandle* made[kObjects] = {};
    [&]() __attribute__((noinline)) {
        ScriptObject* table = heap.makeArray();
        heap.global()->setMemberByName("table", ScriptAtom::object(table));
        for (int i = 0; i < kObjects; ++i) {
            ScriptObject* object = heap.makeObject();
            made[i] = object->getHandle();
            object->setNumberMemberByName("value", i + 0.5);
            object->setStringMemberByName("text", "t" + std::to_string(i));
            ScriptAtom path;
            path.setName(heap, "_root.v" + std::to_string(i));
            ScriptAtom bound = heap.number(i * 2.25);
            bound.setBinding(heap, path);
            object->setMemberByName("bound", bound);
            table->setElement(uint32_t(i), ScriptAtom::object(object));
            if (i > 0)
                object->setMemberByName("previous", table->getElement(uint32_t(i - 1)));
        }
        // Every third element dropped: its successor's "previous" still names
        // it unless the successor's index is even, where that member goes too.
        for (int i = 0; i < kObjects; i += 3)
            table->setElement(uint32_t(i), ScriptAtom::null());
        for (int i = 1; i < kObjects; i += 3)
            if (i % 2 == 0)
                table->getElement(uint32_t(i)).objectValue()->deleteVariable("previous");
    }();
    clearStackBelow();
    collector->collect(KKgc::CollectOptions::kSkipStackScan);
    for (int i = 0; i < kObjects; ++i) {
        SCOPED_TRACE(i);
        const bool unreachable = i % 3 == 0 && (i + 1) % 2 == 0;
        ScriptObject* object = made[i]->resolve();
        if (unreachable) {
            EXPECT_EQ(object, nullptr);
            continue;
        }
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->getMember("value").numberValue(), i + 0.5);
        EXPECT_EQ(object->getMember("text").stringValue(), "t" + std::to_string(i));
        const ScriptAtom bound = object->getMember("bound");
        EXPECT_EQ(bound.numberValue(), i * 2.25);
    }
}

} // namespace
} // namespace legacy
