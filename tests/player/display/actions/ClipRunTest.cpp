// Clip events and the legacy runtime on writer movies: handler calls
// queued for what the clip object handles, the handler masks the frame step
// stores, construct blocks run at once on a context of their own, and an
// event broadcast to every clip.

#include "tests/player/display/actions/LegacyActionsFixture.h"
#include "tests/player/display/runner/RunnerTestSupport.h"

#include "legacy/objects/ClipScriptObject.h"
#include "player/core/async/NetworkASyncMessageImpl.h"
#include "player/display/list/SObject.h"
#include "player/display/timeline/ClipEvents.h"
#include "player/display/timeline/TimelineRegistry.h"

#include <gtest/gtest.h>

namespace coreplayer::test::actions {
namespace {

namespace ce = clipevents;
using legacy::ScriptAtom;

const std::vector<uint8_t> kBlock { 0x07, 0x00 };

// A movie of 'version' placing sprite 3 at depth 1 with the clip actions
// (and in its second frame at depth 2 with the same), run to its first
// frame with the legacy runtime over it.
struct ClipRun {
    ClipRun(int version, const std::vector<qvx::ClipAction>& actions)
        : runtime(*f.tree.player, heap(), f.registry())
    {
        f.tree.player->displayTree().legacyActions = &runtime;
        qvx::QvxWriter w(uint8_t(version), { 0, 4000, 0, 3000 }, 12 << 8);
        w.defineSprite(3, qvx::TagList().showFrame());
        qvx::Placement p = placeAt(1, 3);
        p.clipActions = qvx::clipActionBlock(actions, version);
        qvx::Placement second = placeAt(2, 3);
        second.clipActions = p.clipActions;
        w.placeObject(p).showFrame().placeObject(second).showFrame().end();
        movie = f.load(w);
        movie->advanceFrame();
        SObject* node = movie->displayNode() ? movie->displayNode()->firstChild() : nullptr;
        clip = node ? dynamic_cast<ScriptThread*>(node->timeline()) : nullptr;
        for (ActionList& q : f.registry().queues)
            q.clear();
    }
    legacy::ScriptHeap& heap() { return f.tree.player->legacyHeap(); }
    // The handler calls queued on 'queue', by event index.
    std::vector<int32_t> calls(int queue = TimelineRegistry::kActionQueue)
    {
        std::vector<int32_t> out;
        const ActionList& list = f.registry().queues[queue];
        for (size_t i = 0; i < list.size(); ++i)
            if (!list.at(i).actionData && list.at(i).eventIndex >= 0)
                out.push_back(list.at(i).eventIndex);
        return out;
    }
    legacy::ScriptObject* handlerFunction() { return heap().makeNativeFunction(&natives, 1); }

    RunnerFixture f;
    ScriptedNatives natives;
    LegacyActions runtime;
    ScriptPlayer* movie = nullptr;
    ScriptThread* clip = nullptr;
};

TEST(ClipRun, HandlerCallsAreQueuedForWhatTheClipObjectHandles)
{
    ClipRun r(6, { { ce::kEnterFrame, 0, kBlock, {} } });
    ASSERT_TRUE(r.clip);
    legacy::ClipScriptObject* object = r.clip->ensureClipObject(r.heap());
    object->setMemberByName("onMouseDown", ScriptAtom::object(r.handlerFunction()));
    object->setMemberByName("onInitialize", ScriptAtom::object(r.handlerFunction()));
    object->setMemberByName("onKeyDown", ScriptAtom::object(r.handlerFunction()));
    EXPECT_TRUE(r.clip->deliverClipEvent(ce::kMouseDown, 0, false, nullptr));
    EXPECT_FALSE(r.clip->deliverClipEvent(0x20, 0, false, nullptr)) << "no onMouseUp";
    // Load is always wanted, with or without a handler.
    EXPECT_TRUE(r.clip->deliverClipEvent(ce::kLoad, 0, false, nullptr));
    // Key events only for the focused clip.
    EXPECT_FALSE(r.clip->deliverClipEvent(ce::kKeyDown, 0, false, nullptr));
    EXPECT_EQ(r.calls(), (std::vector<int32_t> { 4, 0 }));
    EXPECT_TRUE(r.clip->deliverClipEvent(ce::kInitialize, 0, false, nullptr));
    EXPECT_EQ(r.calls(TimelineRegistry::kInitQueue), std::vector<int32_t> { 9 });
    ActionList own;
    r.clip->deliverClipEvent(ce::kMouseDown, 0, false, &own);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own.at(0).eventIndex, 4);
    EXPECT_EQ(own.at(0).limit, ActionEntry::kNoLimit);
}

TEST(ClipRun, Version5ClipsRunTheirBlocksButGetNoHandlerCalls)
{
    ClipRun r(5, { { ce::kMouseDown, 0, kBlock, {} } });
    ASSERT_TRUE(r.clip);
    r.clip->ensureClipObject(r.heap())->setMemberByName("onMouseDown", ScriptAtom::object(r.handlerFunction()));
    EXPECT_TRUE(r.clip->deliverClipEvent(ce::kMouseDown, 0, false, nullptr));
    EXPECT_TRUE(r.calls().empty());
    EXPECT_EQ(r.f.registry().queues[TimelineRegistry::kEventQueues[0]].legacyCount(), 1u);
    EXPECT_EQ(r.clip->clipEventMask(), 0u);
}

TEST(ClipRun, TheFrameStepStoresTheMasksAStoreLeftStale)
{
    ClipRun r(6, { { ce::kEnterFrame, 0, kBlock, {} } });
    ASSERT_TRUE(r.clip);
    legacy::ClipScriptObject* object = r.clip->ensureClipObject(r.heap());
    legacy::ScriptObject* proto = r.heap().makeObject();
    object->setProto(proto);
    r.runtime.frameStep();
    ASSERT_FALSE(r.heap().clipEventMasksDirty());
    // A handler on the prototype: the delivery computes the mask itself until the step stores it.
    proto->setMemberByName("onMouseDown", ScriptAtom::object(r.handlerFunction()));
    ASSERT_TRUE(r.heap().clipEventMasksDirty());
    EXPECT_EQ(object->eventMask() & ce::kMouseDown, 0u);
    EXPECT_EQ(r.clip->handlerMask() & ce::kMouseDown, ce::kMouseDown);
    EXPECT_EQ(r.clip->clipEventBits() & ce::kMouseDown, ce::kMouseDown);
    r.runtime.frameStep();
    EXPECT_FALSE(r.heap().clipEventMasksDirty());
    EXPECT_EQ(object->eventMask() & ce::kMouseDown, ce::kMouseDown);
    EXPECT_TRUE(r.clip->deliverClipEvent(ce::kMouseDown, 0, false, nullptr));
    EXPECT_EQ(r.calls(), std::vector<int32_t> { 4 });
}

TEST(ClipRun, ConstructBlocksRunAtOnceOnAContextOfTheirOwn)
{
    ClipRun r(6, { { ce::kConstruct, 0, kBlock, {} }, { ce::kLoad, 0, kBlock, {} } });
    ASSERT_TRUE(r.clip);
    TestManager manager;
    r.runtime.setManager(&manager);
    r.runtime.debuggerHoldActions();
    size_t seenBlocks = 0;
    int32_t seenDepth = 0;
    manager.onRun = [&](int flag) {
        EXPECT_EQ(flag, 1);
        seenDepth = r.runtime.contextDepth();
        ActionContext* context = r.runtime.currentContext();
        ASSERT_TRUE(context);
        EXPECT_EQ(context->locals(), nullptr) << "a construct context makes no locals";
        seenBlocks = context->actionList().legacyCount();
    };
    EXPECT_TRUE(r.clip->runConstructActions());
    EXPECT_EQ(manager.runs, 1);
    EXPECT_EQ(seenDepth, 1);
    EXPECT_EQ(seenBlocks, 1u);
    EXPECT_EQ(r.runtime.contextDepth(), 0);
    // The player's own lists got nothing.
    for (const ActionList& list : r.f.registry().queues)
        EXPECT_EQ(list.size(), 0u);
}

TEST(ClipRun, AClipWithoutConstructBlocksRunsNothing)
{
    ClipRun plain(6, { { ce::kLoad, 0, kBlock, {} } });
    ASSERT_TRUE(plain.clip);
    TestManager idle;
    plain.runtime.setManager(&idle);
    EXPECT_TRUE(plain.clip->runConstructActions());
    EXPECT_EQ(idle.runs, 0);
}

// Both placements of a version-6 movie with a mouse-down block, the run
// held for a manager that counts.
struct HeldBroadcast {
    HeldBroadcast()
        : r(6, { { ce::kMouseDown, 0, kBlock, {} } })
    {
        if (r.movie)
            r.movie->advanceFrame();
        r.runtime.setManager(&manager);
        r.runtime.debuggerHoldActions();
    }
    ClipRun r;
    TestManager manager;
};

TEST(ClipRun, ABroadcastReachesEveryClipAndRunsWhenAsked)
{
    HeldBroadcast held;
    ClipRun& r = held.r;
    TestManager& manager = held.manager;
    ASSERT_TRUE(r.clip);
    // Both placements carry the block: two blocks, one run.
    EXPECT_TRUE(r.runtime.broadcastClipEvent(ce::kMouseDown, true));
    EXPECT_EQ(r.f.registry().queues[TimelineRegistry::kEventQueues[0]].legacyCount(), 2u);
    EXPECT_EQ(manager.runs, 1);
    EXPECT_FALSE(r.runtime.broadcastClipEvent(0x20, true)) << "nobody handles mouse up";
    EXPECT_EQ(manager.runs, 1);
}

// A message for no target: serving the queue disposes of it, which it tells.
class ServedMessage final : public NetworkASyncMessageImpl {
public:
    explicit ServedMessage(bool& served) : NetworkASyncMessageImpl(0), m_served(served) { }
    ~ServedMessage() override { m_served = true; }
    void run(ASyncObject*) override { }

private:
    bool& m_served;
};

TEST(ClipRun, ABroadcastThatRanTakesAnUpdateStep)
{
    HeldBroadcast held;
    ClipRun& r = held.r;
    ASSERT_TRUE(r.clip);
    r.f.tree.player->setMovieStarted(true);
    // The update step serves the player's posted messages first.
    struct Case {
        const char* what;
        uint32_t flag;
        bool runNow;
        bool stepped;
    };
    const Case cases[] = {
        { "queued and run now", ce::kMouseDown, true, true },
        { "queued, left for the frame", ce::kMouseDown, false, false },
        { "nothing queued", 0x20, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool served = false;
        r.f.tree.player->postAsyncMessage(new ServedMessage(served));
        r.runtime.broadcastClipEvent(c.flag, c.runNow);
        EXPECT_EQ(served, c.stepped);
        EXPECT_EQ(r.f.tree.player->queuedAsyncMessages(), c.stepped ? 0u : 1u);
        r.f.tree.player->runAsyncMessages(1000);
    }
    r.f.tree.player->setMovieStarted(false);
}

TEST(ClipRun, RestrictedInputReachesOnlyClipsTheJudgeLetsIn)
{
    // Press is not an input event of the restriction.
    constexpr uint32_t kPress = 0x400;
    ClipRun r(6, { { ce::kMouseDown, 0, kBlock, {} }, { kPress, 0, kBlock, {} } });
    ASSERT_TRUE(r.clip);
    r.movie->advanceFrame();
    const void* movieContext = r.clip->securityContext();
    ASSERT_TRUE(movieContext);
    std::vector<const void*> judged;
    auto judge = [&](bool verdict) {
        return [&judged, verdict](const void* context) {
            judged.push_back(context);
            return verdict;
        };
    };
    ActionList& queue = r.f.registry().queues[TimelineRegistry::kEventQueues[0]];
    // Clips without an object yet are kept out whatever the judge says.
    r.runtime.setInputRestriction(judge(true));
    EXPECT_FALSE(r.runtime.broadcastClipEvent(ce::kMouseDown, false));
    EXPECT_EQ(queue.legacyCount(), 0u);
    for (SObject* node = r.movie->displayNode()->firstChild(); node; node = node->nextSibling())
        if (auto* timeline = dynamic_cast<ScriptThread*>(node->timeline()))
            timeline->ensureClipObject(r.heap());
    struct Case {
        const char* what;
        LegacyActions::InputJudge judge;
        size_t mouseBlocks;
    };
    const Case cases[] = {
        { "not restricted", nullptr, 2 },
        { "the clips' context let in", judge(true), 2 },
        { "the clips' context kept out", judge(false), 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        r.runtime.setInputRestriction(c.judge);
        EXPECT_EQ(r.runtime.restrictsInput(), bool(c.judge));
        judged.clear();
        queue.clear();
        EXPECT_EQ(r.runtime.broadcastClipEvent(ce::kMouseDown, false), c.mouseBlocks > 0);
        EXPECT_EQ(queue.legacyCount(), c.mouseBlocks);
        // Only the clips' movie context was asked about.
        for (const void* context : judged)
            EXPECT_EQ(context, movieContext);
        EXPECT_EQ(judged.empty(), !c.judge);
        // Other events are never held back, nor judged.
        judged.clear();
        queue.clear();
        EXPECT_TRUE(r.runtime.broadcastClipEvent(kPress, false));
        EXPECT_EQ(queue.legacyCount(), 2u);
        EXPECT_TRUE(judged.empty());
    }
    r.runtime.setInputRestriction(nullptr);
}

} // namespace
} // namespace coreplayer::test::actions
