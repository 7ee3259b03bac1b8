// The onClipEvent blocks of writer movies' placed sprites: the flag widths
// of old and new movies, key codes, malformed lengths, and which events
// reach a clip again before the next enterFrame.

#include "tests/player/display/runner/RunnerTestSupport.h"

#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/timeline/ClipEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace coreplayer;
using namespace coreplayer::test;

namespace {

namespace ce = clipevents;
using Bytes = std::vector<uint8_t>;

// The contents differ, so comparing queued bytes shows which block ran and in what order.
const Bytes kFirst { 0x07, 0x00 }, kSecond { 0x06, 0x00 }, kThird { 0x09, 0x09, 0x00 };

// A movie of 'version' placing sprite 3 at depth 1 with the clip actions
// (by a placement tag of 'placeVersion').
struct ClipMovie {
    // Loads the movie, runs its first frame to place the sprite, then empties the queues, so a
    // test sees only the events it delivers itself.
    ClipMovie(int version, const std::vector<qvx::ClipAction>& actions, std::optional<uint32_t> allEvents = {},
        qvx::TagList inner = qvx::TagList().showFrame(), int placeVersion = 2)
    {
        qvx::QvxWriter w(uint8_t(version), { 0, 4000, 0, 3000 }, 12 << 8);
        w.defineSprite(3, inner);
        qvx::Placement p = placeAt(1, 3);
        p.version = placeVersion;
        // The block is encoded for the movie's version, independently of the placement tag's
        // version, which is set apart from it.
        p.clipActions = qvx::clipActionBlock(actions, version, allEvents);
        w.placeObject(p).showFrame().end();
        movie = f.load(w);
        // Looping is switched off before the first advance, so the single frame does not start
        // over.
        movie->clearFlag(ScriptThread::kLoop);
        movie->advanceFrame();
        SObject* node = movie->displayNode() ? movie->displayNode()->firstChild() : nullptr;
        // Stays null when nothing was placed or the node's timeline is not a ScriptThread, which
        // is why the tests assert clip before using it.
        clip = node ? dynamic_cast<ScriptThread*>(node->timeline()) : nullptr;
        for (ActionList& q : f.registry().queues)
            q.clear();
    }
    // The action bytes queued on the clip-event queue, in order.
    std::vector<Bytes> queued(int queue = TimelineRegistry::kEventQueues[0])
    {
        // Copies the bytes out, so the result stays usable after the queue is cleared. Each entry
        // must belong to the clip and be a plain block; a handler call in the queue would fail the
        // expectations below.
        std::vector<Bytes> out;
        const ActionList& list = f.registry().queues[queue];
        for (size_t i = 0; i < list.size(); ++i) {
            const ActionEntry& e = list.at(i);
            EXPECT_EQ(e.timeline, clip);
            EXPECT_EQ(e.eventIndex, ActionEntry::kPlainActions);
            // Takes exactly the length stored in the entry, so a wrong length shows up as
            // different bytes.
            out.emplace_back(e.actionData, e.actionData + e.length);
        }
        return out;
    }

    RunnerFixture f;
    ScriptPlayer* movie = nullptr;
    ScriptThread* clip = nullptr;
};

TEST(ClipEvents, OldMoviesReadNarrowFlagsAndNewMoviesWideOnes)
{
    // Each movie version is paired with both placement versions, and the expectations are the same
    // for all four.
    for (auto [version, placeVersion] : { std::pair { 5, 2 }, { 6, 2 }, { 5, 3 }, { 6, 3 } }) {
        SCOPED_TRACE(testing::Message() << "version " << version << ", placement " << placeVersion);
        // The first block answers two events. Delivering load, enterFrame and mouse down therefore
        // queues it twice: first, second, first.
        ClipMovie m(version, { { ce::kLoad | ce::kMouseDown, 0, kFirst, {} }, { ce::kEnterFrame, 0, kSecond, {} } }, {},
            qvx::TagList().showFrame(), placeVersion);
        ASSERT_TRUE(m.clip && m.clip->clipActionList());
        // The list's event mask must be the union of the flags of both blocks.
        EXPECT_EQ(m.clip->clipActionList()->allEvents(), ce::kLoad | ce::kMouseDown | ce::kEnterFrame);
        EXPECT_TRUE(m.clip->deliverClipEvent(ce::kLoad, 0, false, nullptr));
        EXPECT_TRUE(m.clip->deliverClipEvent(ce::kEnterFrame, 0, false, nullptr));
        EXPECT_TRUE(m.clip->deliverClipEvent(ce::kMouseDown, 0, false, nullptr));
        EXPECT_EQ(m.queued(), (std::vector<Bytes> { kFirst, kSecond, kFirst }));
        // Reading flags at the wrong width would shift the lengths that follow, so a whole read
        // without an abort is part of the test.
        EXPECT_FALSE(m.f.tree.player->contentAborted());
    }
}

TEST(ClipEvents, KeyPressActionsRunForTheirKeyAndSkipTheKeyByteOtherwise)
{
    // Both blocks carry key code 13, and the second also answers mouse down, an event that has no
    // key.
    ClipMovie m(6, { { ce::kKeyPress, 13, kFirst, {} }, { ce::kKeyPress | ce::kMouseDown, 13, kSecond, {} } });
    ASSERT_TRUE(m.clip);
    // Key 14 matches neither block, so the delivery answers false and the queue stays empty.
    EXPECT_FALSE(m.clip->deliverClipEvent(ce::kKeyPress, 14, false, nullptr));
    EXPECT_TRUE(m.queued().empty());
    EXPECT_TRUE(m.clip->deliverClipEvent(ce::kKeyPress, 13, false, nullptr));
    EXPECT_EQ(m.queued(), (std::vector<Bytes> { kFirst, kSecond }));
    // Emptied so that the next comparison sees only the mouse down delivery.
    m.f.registry().queues[TimelineRegistry::kEventQueues[0]].clear();
    // The key code does not matter for mouse down, but its byte is still stored in front of the
    // actions. The queued bytes must be 6, 0 and not start with 13.
    EXPECT_TRUE(m.clip->deliverClipEvent(ce::kMouseDown, 0, false, nullptr));
    EXPECT_EQ(m.queued(), (std::vector<Bytes> { kSecond }));
}

TEST(ClipEvents, AMalformedLengthAbortsTheContentAndKeepsWhatWasQueued)
{
    struct Case {
        const char* name;
        // The last member of the action replaces the length that would otherwise be written for
        // the block.
        qvx::ClipAction bad;
    };
    const Case cases[] = {
        { "top bit set", { ce::kLoad, 0, kSecond, 0x80000002u } },
        { "past the block", { ce::kLoad, 0, kSecond, 400u } },
        // A key press shorter than its key code.
        { "empty key press", { ce::kLoad | ce::kKeyPress, 13, {}, 0u } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bad block sits between two good ones. Reading goes in order, so the first block is
        // queued before the bad length is met and the third is not reached.
        ClipMovie m(6, { { ce::kLoad, 0, kFirst, {} }, c.bad, { ce::kLoad, 0, kThird, {} } });
        ASSERT_TRUE(m.clip);
        // Delivery still answers true, because one block was queued before the abort.
        EXPECT_TRUE(m.clip->deliverClipEvent(ce::kLoad, 0, false, nullptr));
        EXPECT_EQ(m.queued(), (std::vector<Bytes> { kFirst }));
        EXPECT_TRUE(m.f.tree.player->contentAborted());
    }
}

TEST(ClipEvents, OnceOnlyEventsComeAgainAfterEnterFrame)
{
    ClipMovie m(6, { { ce::kLoad, 0, kFirst, {} }, { ce::kMouseDown, 0, kSecond, {} } });
    ASSERT_TRUE(m.clip);
    EXPECT_TRUE(m.clip->deliverClipEvent(ce::kLoad, 0, false, nullptr));
    // Load was already delivered and is refused until the next enterFrame, while mouse down below
    // may repeat at once.
    EXPECT_FALSE(m.clip->deliverClipEvent(ce::kLoad, 0, false, nullptr));
    EXPECT_TRUE(m.clip->deliverClipEvent(ce::kMouseDown, 0, false, nullptr));
    EXPECT_TRUE(m.clip->deliverClipEvent(ce::kMouseDown, 0, false, nullptr));
    EXPECT_EQ(m.queued(), (std::vector<Bytes> { kFirst, kSecond, kSecond }));
    // No block answers enterFrame, so this queues nothing and its result is not looked at. It is
    // sent only because it forgets the once-only events delivered so far.
    m.clip->deliverClipEvent(ce::kEnterFrame, 0, false, nullptr);
    EXPECT_TRUE(m.clip->deliverClipEvent(ce::kLoad, 0, false, nullptr));
    // Three entries from before plus the second load make four.
    EXPECT_EQ(m.queued().size(), 4u);
}

TEST(ClipEvents, EventsPickTheirQueue)
{
    // One block answers all three events, so each queue checked below should receive the same
    // actions once.
    ClipMovie m(6, { { ce::kLoad | ce::kInitialize | ce::kData, 0, kFirst, {} } });
    ASSERT_TRUE(m.clip);
    m.clip->deliverClipEvent(ce::kInitialize, 0, false, nullptr);
    // The third argument picks the queue: true sends the block to the second event queue, false to
    // the first.
    m.clip->deliverClipEvent(ce::kData, 0, true, nullptr);
    m.clip->deliverClipEvent(ce::kLoad, 0, false, nullptr);
    ActionList own;
    // Load was delivered above, so an enterFrame has to come between before it is accepted again.
    m.clip->deliverClipEvent(ce::kEnterFrame, 0, false, nullptr);
    // With a list given, the entries go there and not to the shared queues. Each of those still
    // holds one entry afterwards, although the third argument is true.
    m.clip->deliverClipEvent(ce::kLoad, 0, true, &own);
    EXPECT_EQ(m.queued(TimelineRegistry::kInitQueue).size(), 1u);
    EXPECT_EQ(m.queued(TimelineRegistry::kEventQueues[1]).size(), 1u);
    EXPECT_EQ(m.queued(TimelineRegistry::kEventQueues[0]).size(), 1u);
    // The given list also takes the load handler call, which load always queues.
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own.at(0).eventIndex, ActionEntry::kPlainActions);
    // A handler call is told from a block by its event index, here 0 in place of kPlainActions,
    // and it has no action bytes.
    EXPECT_EQ(own.at(1).eventIndex, 0);
    EXPECT_EQ(own.at(1).actionData, nullptr);
}

TEST(ClipEvents, Tv3ContentTakesOnlyLoadAndData)
{
    ClipMovie m(6, { { ce::kLoad | ce::kMouseDown | ce::kData, 0, kFirst, {} } });
    ASSERT_TRUE(m.clip);
    // Set after loading, so the blocks have been read and the refusals below come from delivery.
    m.movie->setRunsVmCode(true);
    EXPECT_FALSE(m.clip->deliverClipEvent(ce::kMouseDown, 0, false, nullptr));
    EXPECT_FALSE(m.clip->deliverClipEvent(ce::kEnterFrame, 0, false, nullptr));
    // A refused event is not recorded as handled, so it leaves no trace in the once-only bits.
    EXPECT_EQ(m.clip->handledEvents(), 0u);
    EXPECT_TRUE(m.clip->deliverClipEvent(ce::kData, 0, false, nullptr));
}

TEST(ClipEvents, LoadAndUnloadCodeIsKnownByItsAddress)
{
    ClipMovie m(6, { { ce::kUnload, 0, kFirst, {} }, { ce::kEnterFrame, 0, kSecond, {} } });
    ASSERT_TRUE(m.clip && m.clip->clipActionList());
    const ClipActionList& list = *m.clip->clipActionList();
    m.clip->deliverClipEvent(ce::kUnload, 0, false, nullptr);
    m.clip->deliverClipEvent(ce::kEnterFrame, 0, false, nullptr);
    const ActionList& q = m.f.registry().queues[TimelineRegistry::kEventQueues[0]];
    ASSERT_EQ(q.size(), 2u);
    // The match is on the exact start of the block: the unload block's address is known, while the
    // enterFrame block's address and the unload address plus one are not.
    EXPECT_TRUE(list.containsActions(q.at(0).actionData, ActionEntry::kPlainActions));
    EXPECT_FALSE(list.containsActions(q.at(1).actionData, ActionEntry::kPlainActions));
    EXPECT_FALSE(list.containsActions(q.at(0).actionData + 1, ActionEntry::kPlainActions));
    // When the index names an event, the index decides and the address does not: 2 counts even
    // with null bytes, and 5 does not even with the unload block's address.
    EXPECT_TRUE(list.containsActions(nullptr, 2));
    EXPECT_FALSE(list.containsActions(q.at(0).actionData, 5));
}

TEST(ClipEvents, ButtonEventsMoveAClipToItsStateFramesFromVersionSix)
{
    qvx::TagList frames;
    // The labels stand on frames 0, 1 and 2. The middle one is in capitals to test that letter
    // case is ignored.
    frames.frameLabel("_up").showFrame().frameLabel("_OVER").showFrame().frameLabel("_down").showFrame();
    struct Step {
        uint32_t bits;
        int32_t frame;
    };
    // The steps run on one clip, so each starts from the frame the previous one left. From version
    // 6 the clip goes through frames 1, 2, 0, 1 and stays on 1.
    const Step steps[] = {
        { 0x2000, 1 },                                // roll over: "_over", found ignoring case
        { 0x400, 2 },                                 // press
        { 0x10000 | NodeTimeline::kMenuEventFlag, 0 }, // a menu button's drag out
        { 0x10000, 1 },                               // drag out
        { ce::kMouseDown, 1 },                        // no label
    };
    // Version 5 gets the same events and must remain on its starting frame throughout.
    for (int version : { 5, 6 }) {
        SCOPED_TRACE(version);
        ClipMovie m(version, { { ce::kLoad, 0, kFirst, {} } }, {}, frames);
        ASSERT_TRUE(m.clip);
        const int32_t start = m.clip->currentFrame();
        for (const Step& s : steps) {
            m.clip->deliverClipEvent(s.bits, 0, false, nullptr);
            EXPECT_EQ(m.clip->currentFrame(), version >= 6 ? s.frame : start) << s.bits;
        }
    }
}

TEST(ClipEvents, AClipWithKeyPressBlocksActsAsAButtonForItsKey)
{
    {
        ClipMovie m(6, { { ce::kKeyPress, 65, kFirst, {} } });
        ASSERT_TRUE(m.clip && m.clip->displayNode());
        EXPECT_EQ(m.clip->clipEventBits(), ce::kKeyPress);
        EXPECT_TRUE(m.clip->displayNode()->actsAsButton());
        EXPECT_FALSE(m.f.tree.list->queueKeyShortcuts(66));
        // 65 + 0x100 has the same low byte as 65, so this would succeed if only the low byte were
        // compared.
        EXPECT_FALSE(m.f.tree.list->queueKeyShortcuts(65 + 0x100));
        // The shortcut reaches the clip through the display list, and the key press block lands in
        // the ordinary event queue.
        EXPECT_TRUE(m.f.tree.list->queueKeyShortcuts(65));
        EXPECT_EQ(m.queued(), (std::vector<Bytes> { kFirst }));
    }
    // A clip with only other blocks is no button.
    ClipMovie other(6, { { ce::kLoad, 0, kFirst, {} } });
    ASSERT_TRUE(other.clip && other.clip->displayNode());
    EXPECT_FALSE(other.clip->displayNode()->actsAsButton());
}

TEST(ClipEvents, FlagIndexesAndTheDeliveryRule)
{
    struct Index {
        uint32_t flag;
        int32_t index;
    };
    // A single known flag gives its bit number: 0x20000 is bit 17. Bit 22 is out of range, 0x3 has
    // two bits and 0 has none, so these give -1.
    for (const Index& c : { Index { 0x1, 0 }, { 0x20000, 17 }, { 0x200000, 21 }, { 0x400000, -1 }, { 0x3, -1 }, { 0, -1 } })
        EXPECT_EQ(ce::indexForFlag(c.flag), c.index) << c.flag;
    // Once-only events need their bit clear, always-delivered ones pass, others never do.
    EXPECT_FALSE(ce::alreadyDelivered(0, ce::kConstruct));
    EXPECT_TRUE(ce::alreadyDelivered(ce::kConstruct, ce::kConstruct));
    // Even with every bit set as delivered, these two flags may come again.
    EXPECT_FALSE(ce::alreadyDelivered(0xffffffff, ce::kKeyPress));
    EXPECT_FALSE(ce::alreadyDelivered(0xffffffff, 0x100000));
    EXPECT_TRUE(ce::alreadyDelivered(0, 0x400000));
    // Adding enterFrame drops the bits gathered before it, which is what lets load and the other
    // once-only events come again. Other events are simply added to the mask.
    EXPECT_EQ(ce::add(ce::kLoad | ce::kData, ce::kEnterFrame), ce::kEnterFrame);
    EXPECT_EQ(ce::add(ce::kLoad, ce::kData), ce::kLoad | ce::kData);
}

} // namespace

namespace {

// The clip-event queue's entries that still run something, as action bytes.
std::vector<Bytes> liveEntries(const ActionList& list)
{
    // Cleared entries can still take up a place in the queue, so its size says nothing about what
    // will run. They are skipped here.
    std::vector<Bytes> out;
    for (size_t i = 0; i < list.size(); ++i)
        if (!list.at(i).isClear())
            out.emplace_back(list.at(i).actionData, list.at(i).actionData + list.at(i).length);
    return out;
}

} // namespace

TEST(ClipEvents, ARemovedClipKeepsItsUnloadBlocksAndLosesTheOthers)
{
    // Three blocks with different bytes: two are queued before the removal, and the unload block
    // is queued by the removal itself.
    ClipMovie m(6, { { ce::kEnterFrame, 0, kFirst, {} }, { ce::kUnload, 0, kSecond, {} }, { ce::kMouseDown, 0, kThird, {} } });
    ASSERT_TRUE(m.clip);
    m.clip->deliverClipEvent(ce::kEnterFrame, 0, false, nullptr);
    m.clip->deliverClipEvent(ce::kMouseDown, 0, false, nullptr);
    // The removal delivers unload, whose block waits with the clip at its removed depth.
    EXPECT_EQ(DisplayList::removeObject(m.f.tree.player, m.movie->displayNode(), 1), nullptr);
    // The entries for enterFrame and mouse down no longer run once the clip is gone; only the
    // unload block is left.
    EXPECT_EQ(liveEntries(m.f.registry().queues[TimelineRegistry::kEventQueues[0]]), (std::vector<Bytes> { kSecond }));
}
