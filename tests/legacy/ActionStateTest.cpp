// What a running activation keeps: the value stacks (blocks reserved and
// released last first, values held as roots on a real collector, a stack
// outliving its heap), the constant pool read from an action body, and the
// scope chain with its depth limit and the timeline it targets.

#include "gc/collector/ZeroCountTable.h"
#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/ConstantPool.h"
#include "legacy/objects/ScopeChainNode.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueStack.h"
#include "tests/gc/collector/CollectorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace legacy {
namespace {

using KKgc::GCConfig;
using KKgc::test::clearStackBelow;
using KKgc::test::TestCollector;

// The collector runs in incremental mode, and the tests step it by hand through reap and collect.
GCConfig incremental()
{
    GCConfig config;
    config.mode = GCConfig::kModeIncremental;
    return config;
}

// Gives each test a heap on a real collector. The collector is declared before the heap and so is
// destroyed after it, which the heap needs because it holds a reference to the collector. Objects
// are watched through handles, whose resolve gives null once the object is gone, so watching does
// not keep them alive.
class ValueStacks : public ::testing::Test {
protected:
    ValueStacks()
        : m_collector(std::make_unique<TestCollector>(incremental()))
        , m_heap(std::make_unique<ScriptHeap>(*m_collector->get()))
    {
    }

    ScriptHeap& heap() { return *m_heap; }
    // Destroys the heap while its collector lives on. heap() must not be called after this, as it
    // would dereference a null pointer.
    void dropHeap() { m_heap.reset(); }
    void reap()
    {
        // Old frames may still hold copies of object pointers. Overwriting that part of the
        // machine stack keeps such leftovers from passing for references.
        clearStackBelow();
        m_collector->get()->zeroCountTable().reap(false);
    }
    void collect()
    {
        clearStackBelow();
        // The machine stack is left out of the scan, so an object survives this only through what
        // the heap itself holds as roots, such as the value stacks.
        m_collector->get()->collect(KKgc::CollectOptions::kSkipStackScan);
    }
    // A new object pushed on 'stack' and named only by the handle returned.
    __attribute__((noinline)) ScriptObjectHandle* pushNew(ValueStack& stack)
    {
        // The raw pointer stays in a frame of its own, which is why the function is not inlined: a
        // copy left in the test's frame would lie above the part that clearStackBelow overwrites.
        ScriptObject* object = heap().makeObject();
        stack.push(ScriptAtom::object(object));
        return object->getHandle();
    }
    // The same, stored as entry i of a reserved block.
    __attribute__((noinline)) ScriptObjectHandle* storeNew(ValueStack& stack, uint32_t i)
    {
        ScriptObject* object = heap().makeObject();
        // The entry has to be reserved already, since set refuses an index at or past the size and
        // returns false.
        EXPECT_TRUE(stack.set(i, ScriptAtom::object(object)));
        return object->getHandle();
    }

private:
    std::unique_ptr<TestCollector> m_collector;
    std::unique_ptr<ScriptHeap> m_heap;
};

TEST_F(ValueStacks, BlocksAreReservedUndefinedAndReleasedLastFirst)
{
    ValueStack stack(heap());
    // reserve returns the index of the block's first entry: 0 for the first block, then 3 because
    // three entries are in use.
    EXPECT_EQ(stack.reserve(3), 0u);
    EXPECT_EQ(stack.reserve(2), 3u);
    ASSERT_EQ(stack.size(), 5u);
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_TRUE(stack.at(i)->isUndefined()) << i;
    // Index 5 is one past the last entry. Reading there gives a null pointer and writing is
    // refused, so neither grows the stack.
    EXPECT_EQ(stack.at(5), nullptr);
    EXPECT_FALSE(stack.set(5, ScriptAtom::boolean(true)));
    // Entry 3 is marked so that the check at the end can tell a cleared entry from one that kept
    // its old value.
    ASSERT_TRUE(stack.set(3, ScriptAtom::boolean(true)));
    // The last block goes first; a release of more than the stack holds changes nothing.
    stack.release(2);
    EXPECT_EQ(stack.size(), 3u);
    // Three entries are left, and a release of 4 is refused as a whole and not cut down to 3. A
    // caller with a wrong count therefore leaves its entries in place.
    stack.release(4);
    EXPECT_EQ(stack.size(), 3u);
    // A block reserved again over the released entries is undefined, not what was there.
    EXPECT_EQ(stack.reserve(2), 3u);
    EXPECT_TRUE(stack.at(3)->isUndefined());
}

TEST_F(ValueStacks, TheCapacityStartsAt128AndDoubles)
{
    ValueStack stack(heap());
    // Null is pushed because it differs from undefined, which reserved entries read as, so a value
    // lost in a move would be noticed.
    stack.push(ScriptAtom::null());
    EXPECT_EQ(stack.capacity(), ValueStack::kMinCapacity);
    // One entry and 200 more make 201, which is above 128 and fits in 256. The next 300 make 501,
    // which fits in 512.
    stack.reserve(200);
    EXPECT_EQ(stack.capacity(), 256u);
    stack.reserve(300);
    EXPECT_EQ(stack.capacity(), 512u);
    // The first value survived both moves.
    EXPECT_TRUE(stack.at(0)->isNull());
}

TEST_F(ValueStacks, PushPopAndTruncate)
{
    ValueStack stack(heap());
    // Popping an empty stack gives undefined and leaves it empty, so a script that pops too often
    // reads undefined.
    EXPECT_TRUE(stack.pop().isUndefined());
    for (int i = 0; i < 4; ++i)
        stack.push(heap().number(i));
    // The values 0 to 3 were pushed, so 3 comes off first and 0, 1 and 2 stay.
    EXPECT_EQ(stack.pop().numberValue(), 3);
    // Truncating at or above the size changes nothing.
    stack.truncate(3);
    stack.truncate(9);
    EXPECT_EQ(stack.size(), 3u);
    // Entries are dropped from the top, so only the 0 at the bottom is left.
    stack.truncate(1);
    ASSERT_EQ(stack.size(), 1u);
    EXPECT_EQ(stack.pop().numberValue(), 0);
    EXPECT_TRUE(stack.empty());
}

TEST_F(ValueStacks, AValueOnlyOnAStackSurvivesReapsAndCollections)
{
    ValueStack stack(heap());
    // The pushed object sits at index 0, so the block reserved next starts at index 1, where the
    // second object is stored.
    ScriptObjectHandle* pushed = pushNew(stack);
    stack.reserve(1);
    ScriptObjectHandle* stored = storeNew(stack, 1);
    // Both ways of freeing are tried: the reap takes objects whose count is zero, the collection
    // those that no root reaches. A value held only by a stack has to outlast both.
    reap();
    collect();
    ASSERT_NE(pushed->resolve(), nullptr);
    ASSERT_NE(stored->resolve(), nullptr);
    // The heap's own walk over reachable objects has to count the value stacks as roots too, apart
    // from what the collector does.
    const std::vector<ScriptObject*> reachable = heap().reachableObjects();
    EXPECT_NE(std::find(reachable.begin(), reachable.end(), pushed->resolve()), reachable.end());
    // Released, each goes at the next reap.
    stack.release(1);
    reap();
    EXPECT_EQ(stored->resolve(), nullptr);
    EXPECT_NE(pushed->resolve(), nullptr);
    stack.truncate(0);
    reap();
    EXPECT_EQ(pushed->resolve(), nullptr);
}

TEST_F(ValueStacks, AStackOutlivingItsHeapIsEmptied)
{
    // The stack is held by pointer so that the test decides when it ends, here after the heap.
    auto stack = std::make_unique<ValueStack>(heap());
    pushNew(*stack);
    dropHeap();
    // The heap empties the stacks still attached to it as it goes, so the size reads 0 and no
    // entry refers to an object of the dead heap.
    EXPECT_EQ(stack->size(), 0u);
    // The destructor runs with the heap already gone, so it must not reach back to it.
    stack.reset();
}

// A constant-pool body: the count, then the strings.
std::vector<uint8_t> poolBody(uint16_t count, const std::vector<std::string>& strings, bool lastTerminated = true)
{
    // The count takes two bytes, the low one first. A count of 5 with the strings a and b gives 5,
    // 0, a, 0, b, 0, which is six bytes. The count is written as given, even where it does not
    // match the strings.
    std::vector<uint8_t> body { uint8_t(count), uint8_t(count >> 8) };
    for (size_t i = 0; i < strings.size(); ++i) {
        body.insert(body.end(), strings[i].begin(), strings[i].end());
        if (lastTerminated || i + 1 < strings.size())
            body.push_back(0);
    }
    return body;
}

TEST(ConstantPool, EntriesBecomeStringsOfTheVersionOnFirstUse)
{
    ScriptHeap heap;
    const std::vector<uint8_t> body = poolBody(3, { "alpha", "", "gamma" });
    ConstantPool pool(heap, body.data(), body.size());
    ASSERT_EQ(pool.count(), 3u);
    EXPECT_FALSE(pool.isResolved(0));
    // The version is passed with each read and decides how the text is taken. With 6 the string is
    // not marked as code page text; with 5, as below, it is.
    const ScriptAtom first = pool.get(0, 6);
    EXPECT_TRUE(pool.isResolved(0));
    EXPECT_EQ(first.stringValue(), "alpha");
    EXPECT_FALSE(first.stringRep()->codePage);
    EXPECT_EQ(pool.get(1, 6).stringValue(), "");
    // Past the count: undefined.
    EXPECT_TRUE(pool.get(3, 6).isUndefined());
    // Content of version 5 reads system code page text.
    ConstantPool old(heap, body.data(), body.size());
    // resolveAll turns every entry into a string at once, so entry 2 is resolved here without a
    // get of its own.
    old.resolveAll(5);
    EXPECT_TRUE(old.isResolved(2));
    EXPECT_TRUE(old.get(2, 5).stringRep()->codePage);
    EXPECT_EQ(old.get(2, 5).stringValue(), "gamma");
}

TEST(ConstantPool, ABodyShorterThanItsCountKeepsTheWholeStrings)
{
    ScriptHeap heap;
    struct Case {
        const char* what;
        std::vector<uint8_t> body;
        uint32_t kept;
    };
    // The kept count is the smaller of the stated count and the number of terminated strings: 5
    // stated and 2 present keep 2, while 2 stated with one terminated keep 1. A body of one byte
    // is too short to hold the count and keeps none.
    const Case cases[] = {
        { "count above the strings", poolBody(5, { "a", "b" }), 2 },
        { "last string unterminated", poolBody(2, { "a", "bc" }, false), 1 },
        { "count only", poolBody(4, {}), 0 },
        { "one byte", { 7 }, 0 },
        { "count below the strings", poolBody(1, { "a", "b" }), 1 },
    };
    for (const Case& c : cases) {
        ConstantPool pool(heap, c.body.data(), c.body.size());
        EXPECT_EQ(pool.count(), c.kept) << c.what;
        // The first index past the kept entries already reads as undefined, even where the body
        // stated a higher count.
        EXPECT_TRUE(pool.get(c.kept, 6).isUndefined()) << c.what;
    }
    // A null body of length 0 is accepted as an empty pool.
    EXPECT_EQ(ConstantPool(heap, nullptr, 0).count(), 0u);
}

// A timeline with a flag that the test's own predicate reads. The chain knows nothing of the flag.
class Timeline final : public ScriptTimeline {
public:
    bool parked = false;
};

TEST(ScopeChain, AChainGrowsToSixteenNodesAndIsThenReusedUnchanged)
{
    ScriptHeap heap;
    ScopeChainNode::Ptr chain;
    for (int i = 0; i < ScopeChainNode::kMaxDepth; ++i) {
        chain = ScopeChainNode::push(heap.makeObject(), chain);
        EXPECT_EQ(chain->depth(), i + 1);
    }
    const ScopeChainNode::Ptr full = chain;
    // On a full chain push returns the same node and the new object is left out. Code that pushes
    // a scope cannot assume that the head holds its object.
    EXPECT_EQ(ScopeChainNode::push(heap.makeObject(), full), full);
    // A shorter chain shared by two longer ones.
    const ScopeChainNode::Ptr shared = ScopeChainNode::push(heap.global(), nullptr);
    // Pushing makes a new node in front and leaves the old one as it is, so a and b can point to
    // one and the same next node.
    const ScopeChainNode::Ptr a = ScopeChainNode::push(heap.makeObject(), shared);
    const ScopeChainNode::Ptr b = ScopeChainNode::push(heap.makeObject(), shared);
    EXPECT_EQ(a->next(), b->next());
    EXPECT_EQ(a->next()->object(), heap.global());
    // A null object adds no node, and the chain comes back as it was.
    EXPECT_EQ(ScopeChainNode::push(nullptr, shared), shared);
}

TEST(ScopeChain, ANodeHoldsItsObjectWhileItLives)
{
    TestCollector collector(incremental());
    ScriptHeap heap(*collector.get());
    ScopeChainNode::Ptr node = ScopeChainNode::push(heap.makeObject(), nullptr);
    // The handle is taken through the node, so the test itself keeps no reference to the object.
    ScriptObjectHandle* handle = node->object()->getHandle();
    clearStackBelow();
    collector.get()->zeroCountTable().reap(false);
    EXPECT_NE(handle->resolve(), nullptr);
    // This drops the last reference to the node, and the node's hold on its object goes with it.
    // The reap that follows can then free the object.
    node.reset();
    clearStackBelow();
    collector.get()->zeroCountTable().reap(false);
    EXPECT_EQ(handle->resolve(), nullptr);
}

TEST(ScopeChain, TheTargetIsTheFirstLiveClipNotParked)
{
    ScriptHeap heap;
    // Declared after the heap, so both timelines are destroyed before it.
    Timeline parked, live;
    parked.parked = true;
    // Each push becomes the head, so the finished chain reads from the head: plain object, parked
    // clip, live clip, global.
    ScopeChainNode::Ptr chain = ScopeChainNode::push(heap.global(), nullptr);
    chain = ScopeChainNode::push(live.ensureClipObject(heap), chain);
    chain = ScopeChainNode::push(parked.ensureClipObject(heap), chain);
    chain = ScopeChainNode::push(heap.makeObject(), chain);
    // The downcast holds because every clip in this chain belongs to a Timeline of this test.
    auto isParked = [](ScriptTimeline& t) { return static_cast<Timeline&>(t).parked; };
    // The walk steps over the plain object, which is no clip, and over the parked clip. Without a
    // predicate, as on the next line, no clip is passed over and the parked one is found first.
    EXPECT_EQ(ScopeChainNode::targetTimeline(chain.get(), isParked), &live);
    EXPECT_EQ(ScopeChainNode::targetTimeline(chain.get()), &parked);
    // Three steps from the head leave only the global object, so there is no clip to find and the
    // result is null.
    EXPECT_EQ(ScopeChainNode::targetTimeline(chain->next()->next()->next().get(), isParked), nullptr);
}

} // namespace
} // namespace legacy
