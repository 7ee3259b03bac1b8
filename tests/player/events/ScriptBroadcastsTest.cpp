// The player's broadcasts into script listeners: frame events over a copy
// of a display list's registrations with the stage as the core's current
// target, "render" to the registrations an invalidation reaches (once, not
// nested), activation, and throttling with its "resume" rule; listener
// errors are reported, never raised.

#include "player/core/broadcast/PlayerBroadcasts.h"
#include "player/display/list/DisplayEventLists.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/DisplayListManager.h"
#include "player/events/broadcast/ScriptBroadcastHooks.h"
#include "player/events/broadcast/ScriptBroadcasts.h"
#include "tests/player/events/EventTestSupport.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

using namespace qorex;

class ScriptBroadcastsTest : public EventFixture {
protected:
    ScriptBroadcastsTest()
    {
        list = std::make_unique<DisplayList>(nullptr, &h.gc);
        stage = newDispatcher();
        stage->attach(list->root());
        stage->stage = true;
        stage->m_list = list.get();
    }
    ~ScriptBroadcastsTest() override
    {
        for (TestDispatcherObject* o : onList)
            o->m_list = nullptr;
        stage->m_list = nullptr;
        list.reset();
    }
    // A display object under the stage, on the list.
    TestDispatcherObject* child()
    {
        TestDispatcherObject* o = newDisplayObject(stage);
        o->m_list = list.get();
        onList.push_back(o);
        return o;
    }

    std::unique_ptr<DisplayList> list;
    TestDispatcherObject* stage = nullptr;
    std::vector<TestDispatcherObject*> onList;
};

TEST_F(ScriptBroadcastsTest, EnterFrameServesTheRegistrationsMadeBeforeThePass)
{
    TestDispatcherObject* a = child();
    TestDispatcherObject* b = child();
    TestDispatcherObject* late = child();
    void* target = nullptr;
    add(a, "enterFrame", logger("a", [&](EventObject*) {
            target = h.core.broadcasts().currentTarget();
            if (!late->hasEventListener(str("enterFrame")))
                add(late, "enterFrame", logger("late"));
        }));
    // A script error of a listener is reported, not raised.
    add(b, "enterFrame", logger("b", [&](EventObject*) { top->throwTypeError(1009); }));

    broadcastEnterFrame(&h.core, *list);
    EXPECT_EQ(joinedLog(), "a:2 b:2") << "the listener added during the pass waits";
    EXPECT_EQ(target, stage) << "the stage is the current target while the pass runs";
    EXPECT_EQ(h.core.broadcasts().currentTarget(), nullptr) << "and is put back";
    log.clear();
    broadcastEnterFrame(&h.core, *list);
    EXPECT_EQ(joinedLog(), "a:2 b:2 late:2");
    log.clear();
    broadcastFrameConstructed(&h.core, *list);
    EXPECT_EQ(joinedLog(), "") << "no frameConstructed listener";
    add(b, "exitFrame", logger("b-exit"));
    broadcastExitFrame(&h.core, *list);
    EXPECT_EQ(joinedLog(), "b-exit:2");
}

// The hooks the frame driver calls walk every display list of the player.
TEST_F(ScriptBroadcastsTest, TheHooksServeEveryList)
{
    DisplayList second(nullptr, &h.gc);
    TestDispatcherObject* other = newDispatcher();
    other->attach(second.root());
    other->stage = true;
    other->m_list = &second;
    add(child(), "enterFrame", logger("first"));
    add(other, "enterFrame", logger("second"));
    DisplayListManager lists;
    lists.add(list.get());
    lists.add(&second);
    ScriptBroadcastHooks hooks(&h.core, &lists);
    hooks.enterFrame();
    EXPECT_NE(joinedLog().find("first:2"), std::string::npos);
    EXPECT_NE(joinedLog().find("second:2"), std::string::npos);
    EXPECT_EQ(log.size(), 2u);
    lists.remove(&second);
    lists.remove(list.get());
    other->m_list = nullptr;
}

TEST_F(ScriptBroadcastsTest, RenderReachesWhatAnInvalidationCanAccessOnce)
{
    TestDispatcherObject* a = child();
    TestDispatcherObject* off = newDisplayObject();   // not under the stage
    off->m_list = list.get();
    onList.push_back(off);
    int nested = 0;
    add(a, "render", logger("a", [&](EventObject*) {
            ++nested;
            broadcastRender(&h.core, *list);   // nothing while one runs
        }));
    add(off, "render", logger("off"));
    EventDispatcherObject::attachSubtreeListeners(stage->displayNode());
    EventDispatcherObject::attachSubtreeListeners(off->displayNode());

    broadcastRender(&h.core, *list);
    EXPECT_EQ(joinedLog(), "") << "no invalidation";
    list->eventLists()->noteInvalidation(top->domainEnvironment());
    list->eventLists()->noteInvalidation(top->domainEnvironment());
    EXPECT_EQ(list->eventLists()->invalidations(), 1u);
    broadcastRender(&h.core, *list);
    EXPECT_EQ(joinedLog(), "a:2") << "once, and only on the display list";
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(list->eventLists()->invalidations(), 0u) << "used up";
    broadcastRender(&h.core, *list);
    EXPECT_EQ(log.size(), 1u);
    a->clearAllListeners();
    off->clearAllListeners();
}

TEST_F(ScriptBroadcastsTest, ActivationAndThrottling)
{
    TestDispatcherObject* d = newDispatcher();
    add(d, "activate", logger("on"));
    add(d, "deactivate", logger("off"));
    std::vector<std::string> states;
    add(d, "throttle", logger("throttle", [&](EventObject* e) { states.push_back(text(get(e, "state"))); }));
    broadcastActivate(&h.core, true);
    broadcastActivate(&h.core, false);
    EXPECT_EQ(joinedLog(), "on:2 off:2");

    // The core starts throttled: the first "resume" goes out, a second in
    // a row does not; any other state throttles again.
    for (const char* state : {"resume", "resume", "pause", "resume", "throttle", "throttle"})
        broadcastThrottle(&h.core, str(state), 8);
    EXPECT_EQ(states, (std::vector<std::string> {"resume", "pause", "resume", "throttle", "throttle"}));
    d->clearAllListeners();
}

} // namespace
} // namespace coreplayer::test
