/*
 * Tests the containers that track timelines: an indexed list that keeps holes while it is
 * iterated, a linked chain with registered cursors, a queue of actions, and the registry that
 * holds all three. They share one concern, that a timeline may go while something is walking over
 * it. The list empties the slot and compacts later, the chain moves its cursors on, and the queue
 * clears entries in place so positions stay valid. Forgetting a timeline in the registry applies
 * this to each container at once.
 */
#include "player/display/timeline/TimelineRegistry.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace coreplayer;

namespace {

struct Timeline : ListedTimeline {
    explicit Timeline(int n) : id(n) { }
    int id;
};

// Ids equal positions in the vector. The containers hold raw pointers, and the unique_ptrs keep
// each address fixed while the vector grows.
std::vector<std::unique_ptr<Timeline>> make(int n)
{
    std::vector<std::unique_ptr<Timeline>> v;
    for (int i = 0; i < n; ++i)
        v.push_back(std::make_unique<Timeline>(i));
    return v;
}

// Collects the ids from the last slot to the first. Its iterator ends on return, so a call can
// itself compact the list if no other iterator is running.
std::vector<int> walk(TimelineList& list)
{
    std::vector<int> ids;
    TimelineListIterator it(list);
    while (ListedTimeline* t = it.next())
        ids.push_back(static_cast<Timeline*>(t)->id);
    return ids;
}

TEST(TimelineList, CompactionNeedsThreeTenthsEmptyAndNoIterator)
{
    struct Case { int slots; std::vector<int> removed; uint32_t entriesAfter; };
    const Case cases[] = {
        { 10, { 1, 4, 9 }, 7 },   // 3 of 10 empty: compacted
        { 10, { 0, 5 }, 10 },     // 2 of 10: stays
        { 7, { 2, 3 }, 7 },       // 2 of 7 (20 ÷ 7 = 2 tenths): stays
    };
    for (const Case& c : cases) {
        TimelineList list;
        auto timelines = make(c.slots);
        for (auto& t : timelines)
            list.add(t.get());
        {
            // The inner scope matters: the holes stay while this iterator exists, and compaction
            // is decided when it ends. With 1, 4 and 9 removed from ten slots, the count is still
            // 10 inside the scope and 7 after it.
            TimelineListIterator it(list);
            for (int r : c.removed)
                list.remove(timelines[r].get());
            EXPECT_EQ(list.entryCount(), uint32_t(c.slots)) << "no compaction while an iterator runs";
        }
        EXPECT_EQ(list.liveCount(), c.slots - int(c.removed.size()));
        EXPECT_EQ(list.entryCount(), c.entriesAfter) << c.slots << " slots, " << c.removed.size() << " empty";
        // Indexes follow the entries wherever they moved.
        for (uint32_t i = 0; i < list.entryCount(); ++i) {
            // In the cases that stay uncompacted the removed slots are still there and yield null,
            // so they are skipped.
            if (ListedTimeline* t = list.entry(i)) {
                EXPECT_EQ(t->listIndex(), int32_t(i));
            }
        }
    }
}

// Trace: 4 is seen and removed; 3 is seen and takes 1 with it; at 2 just 0 is left for the nested
// walk; slot 1 is found empty and skipped; 0 comes last.
TEST(TimelineList, IteratorSurvivesRemovalOfTheEntryItStandsOn)
{
    TimelineList list;
    auto timelines = make(5);
    for (auto& t : timelines)
        list.add(t.get());
    std::vector<int> seen;
    {
        TimelineListIterator outer(list);
        while (ListedTimeline* t = outer.next()) {
            int id = static_cast<Timeline*>(t)->id;
            seen.push_back(id);
            list.remove(t);   // the entry just returned
            if (id == 3)
                list.remove(timelines[1].get());   // one not yet visited
            if (id == 2) {
                // A nested walk sees only what is left and does not compact.
                EXPECT_EQ(walk(list), (std::vector<int> { 0 }));
                // Four of five slots are empty, well past the threshold, but the outer iterator
                // still holds a position, so the end of the nested one must not move entries.
                EXPECT_EQ(list.entryCount(), 5u);
            }
        }
    }
    EXPECT_EQ(seen, (std::vector<int> { 4, 3, 2, 0 }));
    EXPECT_EQ(list.liveCount(), 0);
    // The outer iterator has ended, and with nothing live the compaction leaves no slots at all.
    EXPECT_EQ(list.entryCount(), 0u);
}

TEST(TimelineList, EverySlotIsOrdinaryAfterAClear)
{
    TimelineList list;
    auto timelines = make(3);
    list.add(timelines[0].get());
    // 0 is a real position and must not be confused with kUnlisted, or the first timeline could
    // not be removed.
    EXPECT_EQ(timelines[0]->listIndex(), 0);
    list.remove(timelines[0].get());
    EXPECT_EQ(list.liveCount(), 0) << "the first slot can be removed";
    EXPECT_EQ(timelines[0]->listIndex(), ListedTimeline::kUnlisted);

    list.add(timelines[1].get());
    // Clearing also resets the index of a timeline still listed; a stale index would later point
    // at a slot belonging to another.
    list.clear();
    EXPECT_EQ(timelines[1]->listIndex(), ListedTimeline::kUnlisted);
    // The empty list after a clear: an iteration and its compaction are harmless.
    EXPECT_TRUE(walk(list).empty());
    EXPECT_EQ(list.entryCount(), 0u);

    // What registers first after the clear is removable, and is not walked
    // once it has died.
    list.add(timelines[2].get());
    EXPECT_EQ(timelines[2]->listIndex(), 0);
    list.add(timelines[0].get());
    // Destroying a listed timeline takes it off the list, so the walk does not reach freed memory.
    timelines[2].reset();
    EXPECT_EQ(walk(list), (std::vector<int> { 0 }));
    EXPECT_EQ(list.liveCount(), 1);

    // Removing what is not at its index changes nothing.
    Timeline stranger(9);
    list.remove(&stranger);
    EXPECT_EQ(list.liveCount(), 1);
}

TEST(TimelineChain, CursorsMovePastFreedNodes)
{
    TimelineChain chain;
    auto timelines = make(4);
    for (auto& t : timelines)
        chain.push(t.get());   // newest first: 3 2 1 0
    // A cursor stands on the node it will return next, and the chain knows its cursors, so
    // removing that node can push them on to the following one.
    TimelineChainCursor a(chain);
    TimelineChainCursor b(chain);
    EXPECT_EQ(a.next(), timelines[3].get());
    // Having returned 3, a stands on 2; the removal moves it to 1, which the next call returns.
    EXPECT_TRUE(chain.remove(timelines[2].get()));   // where a stands next
    EXPECT_EQ(a.next(), timelines[1].get());
    // b has not moved yet and the chain still has nodes, so the null comes from unregistering and
    // not from reaching the end.
    b.unregister();
    EXPECT_EQ(b.next(), nullptr) << "an unregistered cursor is done";
    EXPECT_TRUE(chain.remove(timelines[0].get()));
    EXPECT_EQ(a.next(), nullptr);
    // The timeline has already been taken out, so a second removal reports false.
    EXPECT_FALSE(chain.remove(timelines[0].get()));
}

TEST(ActionList, DropTimelineWithAndWithoutKeep)
{
    const uint8_t clipBytes[16] = {};
    const uint8_t otherBytes[4] = {};
    // A begin and end pointer over the clip's action bytes. An entry counts as the clip's own when
    // its code pointer falls in this range: the first entry's does, while the second points into
    // otherBytes.
    const ClipActionBlock clip { clipBytes, clipBytes + sizeof clipBytes };
    Timeline t(1), other(2);
    const ActionEntry entries[] = {
        { &t, clipBytes, 4, 0 },      // t's own unload handler, just queued
        { &t, otherBytes, 0, -1 },    // a frame action of t
        { &other, otherBytes, 0, -1 },
    };
    struct Case { const char* what; bool keep; const ClipActionBlock* clip; std::vector<bool> cleared; };
    const Case cases[] = {
        { "without keep", false, &clip, { true, true, false } },
        { "keep: own clip action stays", true, &clip, { false, true, false } },
        { "keep, no clip actions: all stay", true, nullptr, { false, false, false } },
    };
    for (const Case& c : cases) {
        ActionList queue;
        for (const ActionEntry& e : entries)
            queue.push(e);
        // With keep, t's entries outside the clip's range are cleared; with keep and no range,
        // nothing is. Entries of other are left alone in each case.
        queue.dropTimeline(&t, c.keep, c.clip);
        // Dropped entries are cleared, not erased, so the size stays 3 and later positions do not
        // shift.
        ASSERT_EQ(queue.size(), 3u) << c.what;
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(queue.at(i).isClear(), c.cleared[i]) << c.what << " entry " << i;
    }
}

TEST(ActionList, MovingATimelinesEntriesKeepsTheirOrderAndMaybeTheHead)
{
    const uint8_t bytes[4] = {};
    Timeline t(1), other(2);
    // t's entries carry their position in 'offset' so the order can be read back.
    const ActionEntry entries[] = {
        { &t, bytes, 0, -1 },
        { &other, bytes, 1, -1 },
        { &t, bytes, 2, -1 },
        { &t, bytes, 3, -1 },
    };
    struct Case {
        const char* what;
        bool keepHead;
        std::vector<int32_t> moved;       // offsets, in the destination's order
        std::vector<bool> cleared;
    };
    const Case cases[] = {
        { "every entry of t", false, { 0, 2, 3 }, { true, false, true, true } },
        { "the head stays", true, { 2, 3 }, { false, false, true, true } },
    };
    for (const Case& c : cases) {
        ActionList queue, destination;
        // An entry already waiting in the destination shows that moved ones are appended behind
        // it.
        destination.push({ &other, bytes, 9, -1 });
        for (const ActionEntry& e : entries)
            queue.push(e);
        // Returns how many entries moved. With keepHead the entry at position 0 stays behind, so
        // of offsets 0, 2 and 3 only 2 and 3 go.
        EXPECT_EQ(queue.moveEntriesOfTarget(&t, destination, c.keepHead), c.moved.size()) << c.what;
        ASSERT_EQ(destination.size(), c.moved.size() + 1) << c.what;
        EXPECT_EQ(destination.at(0).offset, 9) << c.what << ": what was there stays first";
        for (size_t i = 0; i < c.moved.size(); ++i) {
            EXPECT_EQ(destination.at(i + 1).offset, c.moved[i]) << c.what << " moved " << i;
            EXPECT_EQ(destination.at(i + 1).timeline, &t) << c.what;
        }
        // Moved entries leave cleared slots behind, so the source keeps its four positions.
        ASSERT_EQ(queue.size(), 4u) << c.what;
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(queue.at(i).isClear(), c.cleared[i]) << c.what << " entry " << i;
    }
    // A head that belongs to another timeline is not special.
    ActionList queue, destination;
    queue.push({ &other, bytes, 0, -1 });
    queue.push({ &t, bytes, 1, -1 });
    // keepHead protects position 0 only if it belongs to the timeline being moved. Here it belongs
    // to other, so t's single entry moves.
    EXPECT_EQ(queue.moveEntriesOfTarget(&t, destination, true), 1u);
    // Moving into the same list moves nothing.
    queue.push({ &t, bytes, 2, -1 });
    // The queue holds other's entry, the slot cleared by the move above and one live entry of t.
    // Nothing is moved or cleared, so the size stays 3.
    EXPECT_EQ(queue.moveEntriesOfTarget(&t, queue, false), 0u);
    EXPECT_EQ(queue.size(), 3u);
}

TEST(TimelineRegistry, ForgetTimelineLeavesNoTrace)
{
    TimelineRegistry registry;
    Timeline t(1), other(2);
    EXPECT_EQ(registry.registerTimeline(&t), 1);
    EXPECT_EQ(registry.registerTimeline(&other), 2);
    // Both timelines go into each chain, so the checks can tell removing t from emptying the
    // chain.
    for (TimelineChain& chain : registry.chains) {
        chain.push(&t);
        chain.push(&other);
    }
    for (ActionList& q : registry.queues)
        q.push({ &t, nullptr, 0, 3 });
    registry.forgetTimeline(&t);
    EXPECT_EQ(t.listIndex(), ListedTimeline::kUnlisted);
    EXPECT_EQ(registry.timelines.liveCount(), 1);
    for (TimelineChain& chain : registry.chains) {
        EXPECT_FALSE(chain.contains(&t));
        EXPECT_TRUE(chain.contains(&other));
    }
    // The entry is cleared where it stands, so position 0 can still be read.
    for (ActionList& q : registry.queues)
        EXPECT_TRUE(q.at(0).isClear());
}

} // namespace
