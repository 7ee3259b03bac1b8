// Listeners and propagation: the three phases along a display tree and its
// stops, priorities, duplicates and changes made while a dispatch runs,
// errors of listeners, weak listeners, the recursion limit, argument
// errors, the side registrations of the types that need one, and the
// security cuts between movie realms.

#include "tests/player/events/EventTestSupport.h"

#include "player/core/broadcast/PlayerBroadcasts.h"
#include "player/display/list/DisplayEventLists.h"
#include "player/display/list/DisplayList.h"
#include "player/events/listeners/EventListenerTables.h"
#include "player/events/listeners/EventTypeListeners.h"
#include "player/events/listeners/ListenerPriorityTable.h"
#include "player/vm/realm/ScriptMovie.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "scriptblocks/eventtest/ids/RecorderIds.h"
#include "scriptblocks/player/ids/EventDispatcherIds.h"

namespace coreplayer::test {
namespace {

using namespace qorex;

// ---- Propagation ----

enum class Stop { None, Propagation, Immediate };

// One row of the propagation table. The expected string lists the listener calls in order as
// name:phase, where 1 is capture, 2 is at the target and 3 is bubbling.
struct PathCase {
    const char* name;
    bool atStage;     // the stage is the target, else the child
    bool bubbles;
    // Carried out by the listener named parent.c, so with the stage as target it would never come
    // into play.
    Stop parentStop;  // what the parent's first capture listener does
    const char* expected;
};

class PropagationTest : public EventFixture, public ::testing::WithParamInterface<PathCase> { };

// Builds the chain stage, parent, child with three listeners on each object, dispatches one event
// and compares the whole call order, so a listener that wrongly runs fails the case just as a
// missing one does.
TEST_P(PropagationTest, PhasesRunAlongTheTreeAndStopBetweenObjects)
{
    const PathCase& c = GetParam();
    TestDispatcherObject* stage = newDisplayObject();
    stage->stage = true;
    TestDispatcherObject* parent = newDisplayObject(stage);
    TestDispatcherObject* child = newDisplayObject(parent);
    // The tree is complete before any listener is added, and each object gets the same set, so
    // differences in the log come from the path and the stop alone.
    for (auto [object, name] : {std::pair {stage, "stage"}, {parent, "parent"}, {child, "child"}}) {
        std::string n = name;
        // The object is copied into the closure because the lambda runs later, during the
        // dispatch, when the loop's bindings are gone. Capturing a structured binding by its plain
        // name is also not allowed before C++20.
        auto stop = [&c, object = object, parent](EventObject* e) {
            // Each object's first capture listener carries this action, so it has to do nothing
            // unless it runs on the parent.
            if (object != parent || c.parentStop == Stop::None)
                return;
            if (c.parentStop == Stop::Propagation)
                e->stopPropagation();
            else
                e->stopImmediatePropagation();
        };
        add(object, "e", logger(n + ".c", stop), true);
        // This second capture listener tells the two stops apart: after stopPropagation parent.c2
        // still runs, after stopImmediatePropagation it does not.
        add(object, "e", logger(n + ".c2"), true);
        add(object, "e", logger(n + ".b"), false);
    }
    EventObject* event = newEvent("e", c.bubbles);
    // Stopping an event does not change the result: dispatch returns true in the stop cases too,
    // since nothing prevented the default.
    EXPECT_TRUE(dispatch(c.atStage ? stage : child, event));
    EXPECT_EQ(joinedLog(), c.expected);
    // The target stays readable after the dispatch, even where a stop kept the event from reaching
    // it.
    EXPECT_EQ(event->target(), c.atStage ? stage : child);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PropagationTest,
    ::testing::Values(
        PathCase {"Bubbling", false, true, Stop::None,
                  "stage.c:1 stage.c2:1 parent.c:1 parent.c2:1 child.b:2 parent.b:3 stage.b:3"},
        PathCase {"NotBubbling", false, false, Stop::None, "stage.c:1 stage.c2:1 parent.c:1 parent.c2:1 child.b:2"},
        PathCase {"StageAsTarget", true, true, Stop::None, "stage.c:1 stage.c2:1 stage.b:2"},
        // stopPropagation lets the parent's other listeners run, not the target's.
        PathCase {"StopPropagationInParent", false, true, Stop::Propagation, "stage.c:1 stage.c2:1 parent.c:1 parent.c2:1"},
        PathCase {"StopImmediateInParent", false, true, Stop::Immediate, "stage.c:1 stage.c2:1 parent.c:1"}),
    [](const auto& info) { return std::string(info.param.name); });

// A dispatcher constructed with another object holds the listeners itself but presents that object
// to them, as both target and currentTarget.
TEST_F(EventFixture, APlainDispatcherHearsAtTargetForItsConstructorsTarget)
{
    TestDispatcherObject* owner = newDispatcher();
    ClassClosure* cls = top->playerClass(scriptblocks::player::classes::EventDispatcher::id);
    auto* proxy = keep(static_cast<EventDispatcherObject*>(construct(cls, {owner->atom()})));
    // Filled in by the listener, because currentTarget is of interest while the listener runs.
    OxmObject* seenTarget = nullptr;
    OxmObject* seenCurrent = nullptr;
    add(proxy, "e", logger("proxy", [&](EventObject* e) {
            seenTarget = e->target();
            seenCurrent = e->currentTarget();
        }));
    EventObject* event = newEvent("e", true);
    EXPECT_TRUE(dispatch(proxy, event));
    EXPECT_EQ(joinedLog(), "proxy:2");
    EXPECT_EQ(seenTarget, owner);
    EXPECT_EQ(seenCurrent, owner);

    // An event that was dispatched once reaches nobody the second time.
    EXPECT_TRUE(dispatch(proxy, event));
    // The log still holds the one entry of the first dispatch, although the second call returned
    // true as well.
    EXPECT_EQ(log.size(), 1u);
}

// The last argument of newEvent makes the event cancelable. The same preventDefault call leaves
// the result true for the first event and turns it false for the second.
TEST_F(EventFixture, DefaultPreventedOnlyForACancelableEvent)
{
    TestDispatcherObject* d = newDispatcher();
    add(d, "e", logger("a", [](EventObject* e) { e->preventDefault(); }));
    EXPECT_TRUE(dispatch(d, newEvent("e", false, false)));
    EXPECT_FALSE(dispatch(d, newEvent("e", false, true)));
}

// The listener sits on the parent alone, so the child answers false for itself and true once its
// ancestors are asked too.
TEST_F(EventFixture, WillTriggerSeesTheAncestorsHasEventListenerOnlyTheObject)
{
    TestDispatcherObject* stage = newDisplayObject();
    stage->stage = true;
    TestDispatcherObject* parent = newDisplayObject(stage);
    TestDispatcherObject* child = newDisplayObject(parent);
    add(parent, "e", logger("parent"));
    EXPECT_FALSE(child->hasEventListener(str("e")));
    EXPECT_TRUE(child->willTrigger(str("e")));
    // The ancestor search still goes by type: the parent's listener for "e" does not count for
    // "other".
    EXPECT_FALSE(child->willTrigger(str("other")));
    EXPECT_TRUE(child->isOnDisplayList());
    // A lone object with no parent, and not marked as the stage, is on no display list.
    EXPECT_FALSE(newDisplayObject()->isOnDisplayList());
}

// ---- One object's listeners ----

TEST_F(EventFixture, PrioritiesRunHighestFirstAndTheFirstRegistrationKeepsItsPriority)
{
    // The recorders log bare letters without a phase, which is why the expected strings here have
    // no colon.
    TestDispatcherObject* d = newDispatcher();
    RecorderObject* a = newRecorder([this](EventObject*) { log.push_back("a"); });
    RecorderObject* b = newRecorder([this](EventObject*) { log.push_back("b"); });
    RecorderObject* c = newRecorder([this](EventObject*) { log.push_back("c"); });
    // Equal priorities run in the order of registration, so a stays ahead of b, while c at 10
    // overtakes both although it was added last.
    add(d, "e", handleOf(a), false, 5);
    add(d, "e", handleOf(b), false, 5);
    add(d, "e", handleOf(c), false, 10);
    // A fresh closure of the same method and receiver is the same listener.
    EXPECT_FALSE(d->addListener(str("e"), handleOf(a), false, 20, false));
    // Asking for a weak registration does not make it a new one either; the call returns false and
    // the first entry stands.
    EXPECT_FALSE(d->addListener(str("e"), handleOf(a), false, 5, true));
    // The other phase table is a registration of its own.
    EXPECT_TRUE(d->addListener(str("e"), handleOf(a), true, 20, false));
    // Had the refused call moved a to priority 20, the log would read "a c b". The capture entry
    // of a adds no second "a", as this target does not run its capture listeners.
    dispatch(d, newEvent("e"));
    EXPECT_EQ(joinedLog(), "c a b");

    log.clear();
    // The first removal takes the entry out and returns true; the repeated one finds nothing and
    // returns false, although a is still registered for capture.
    EXPECT_TRUE(d->removeListener(str("e"), handleOf(a), false));
    EXPECT_FALSE(d->removeListener(str("e"), handleOf(a), false));
    dispatch(d, newEvent("e"));
    EXPECT_EQ(joinedLog(), "c b");
    EXPECT_TRUE(d->hasEventListener(str("e")));
}

// The level being run is fixed when it starts: a listener removed from it is still called and one
// added to it waits. Lower levels are looked up when their turn comes.
TEST_F(EventFixture, ChangesDuringADispatchTakeEffectWithTheNextOne)
{
    TestDispatcherObject* d = newDispatcher();
    // Created up front so that the listener below can refer to the same function objects in both
    // dispatches.
    OxmObject* second = logger("second");
    OxmObject* third = logger("third");
    OxmObject* low = logger("low");
    add(d, "e", logger("first", [&](EventObject*) {
            d->removeListener(str("e"), second, false);
            add(d, "e", third);
            // A level below the running one, made while it runs, is still reached.
            add(d, "e", low, false, -1);
        }));
    add(d, "e", second);
    dispatch(d, newEvent("e"));
    EXPECT_EQ(joinedLog(), "first:2 second:2 low:2");
    log.clear();
    // The first listener repeats its changes here, but second is already gone and third and low
    // are already registered, so the repeats have no effect.
    dispatch(d, newEvent("e"));
    EXPECT_EQ(joinedLog(), "first:2 third:2 low:2");
}

// The stop reaches across priority levels: the listener at 0 is skipped though it lies in another
// level than the one at 10.
TEST_F(EventFixture, StopImmediatePropagationEndsEveryPriorityOfTheObject)
{
    TestDispatcherObject* d = newDispatcher();
    add(d, "e", logger("high", [](EventObject* e) { e->stopImmediatePropagation(); }), false, 10);
    add(d, "e", logger("low"), false, 0);
    EventObject* event = newEvent("e");
    dispatch(d, event);
    EXPECT_EQ(joinedLog(), "high:2");
    EXPECT_TRUE(event->stoppedImmediately());
}

TEST_F(EventFixture, AThrowingListenerIsReportedAndTheNextOneRuns)
{
    TestDispatcherObject* d = newDispatcher();
    // The logger writes its entry before it runs the action, so "throws:2" is in the log even
    // though the listener ends with an error.
    add(d, "e", logger("throws", [this](EventObject*) { top->throwTypeError(1009); }));
    add(d, "e", logger("next"));
    // The error does not reach the caller of dispatch or change the result; it shows up as one
    // reported line.
    EXPECT_TRUE(dispatch(d, newEvent("e")));
    EXPECT_EQ(joinedLog(), "throws:2 next:2");
    ASSERT_EQ(h.lines.size(), 1u);
    EXPECT_NE(h.lines[0].find("TypeError"), std::string::npos) << h.lines[0];
}

// Clearing differs from removing a single listener: a removed listener in the running level is
// still called, but after clearAllListeners the rest of the level is dropped and the tables are
// gone.
TEST_F(EventFixture, ClearingTheTablesFromAListenerEndsTheInvocation)
{
    TestDispatcherObject* d = newDispatcher();
    add(d, "e", logger("clears", [&](EventObject*) { d->clearAllListeners(); }));
    add(d, "e", logger("after"));
    dispatch(d, newEvent("e"));
    EXPECT_EQ(joinedLog(), "clears:2");
    EXPECT_FALSE(d->hasTables());
}

// Registers one strong and two weak listeners, collects garbage and then checks who still answers.
TEST_F(EventFixture, WeakListenersGoWithTheirFunctionOrReceiverStrongOnesStay)
{
    TestDispatcherObject* d = newDispatcher();
    int plainCalls = 0;
    // Both plain listeners report to this one hook, so the count of 1 below means that one of the
    // two was lost.
    plainListenerHook() = [&](Atom) { ++plainCalls; };
    add(d, "strong", newPlainListener(), false, 0, false);
    add(d, "weak", newPlainListener(), false, 0, true);
    {
        // A weakly registered bound method whose receiver nothing else holds.
        auto* receiver = static_cast<RecorderObject*>(construct(testClass(scriptblocks::eventtest::classes::Recorder::id)));
        receiver->action = [this](EventObject*) { log.push_back("bound"); };
        add(d, "bound", handleOf(receiver), false, 0, true);
    }
    collect();
    collect();
    for (const char* type : {"strong", "weak", "bound"})
        dispatch(d, newEvent(type));
    // The strong listener accounts for the single call. The registration itself keeps its function
    // alive, as nothing else in the test refers to it.
    EXPECT_EQ(plainCalls, 1);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(d->hasEventListener(str("strong")));
    // A collected weak listener also stops counting as registered, so hasEventListener agrees with
    // what a dispatch would do.
    EXPECT_FALSE(d->hasEventListener(str("weak")));
    EXPECT_FALSE(d->hasEventListener(str("bound")));
}

// The listener dispatches to its own object again and again until the limit refuses a dispatch.
TEST_F(EventFixture, NestedDispatchesStopAtTheRecursionLimitWithOneError)
{
    TestDispatcherObject* stage = newDisplayObject();
    stage->stage = true;
    TestDispatcherObject* child = newDisplayObject(stage);
    int calls = 0;
    add(child, "r", logger("r", [&](EventObject*) {
            // The bound of 300 lies above the limit of 256, so the limit is what ends the
            // recursion, yet the test still terminates if the limit does not hold.
            if (++calls < 300)
                dispatch(child, newEvent("r"));
        }));
    EXPECT_EQ(child->recursionLimit(), 256);
    EXPECT_TRUE(dispatch(child, newEvent("r")));
    // The outer dispatch makes call 1 and the nested ones calls 2 to 256. Call 256 tries one more
    // dispatch, which is refused before its listener runs.
    EXPECT_EQ(calls, 256);
    // One line is reported although 256 dispatches unwind, and the depth must be back at 0
    // afterwards.
    ASSERT_EQ(h.lines.size(), 1u);
    EXPECT_NE(h.lines[0].find("2094"), std::string::npos) << h.lines[0];
    EXPECT_EQ(child->dispatchDepth(), 0);

    // The flag is cleared with the dispatch that raised it: the limit holds again.
    calls = 0;
    log.clear();
    // Emptied so that the count below covers the second run alone.
    h.lines.clear();
    dispatch(child, newEvent("r"));
    EXPECT_EQ(calls, 256);
    EXPECT_EQ(h.lines.size(), 1u);
}

// ---- Argument and context errors ----

TEST_F(EventFixture, RegistrationRefusesBadArgumentsAndCodeOfNoMovie)
{
    TestDispatcherObject* d = newDispatcher();
    OxmObject* listener = logger("l");
    // An event is a valid script object but cannot be called, which separates error 2005 from the
    // null case, error 2007.
    EventObject* notAFunction = newEvent("e");
    struct Case {
        const char* name;
        std::function<void()> call;
        BuiltinClassId cls;
        int32_t id;
    };
    const Case cases[] = {
        {"null type", [&] { d->addListener(nullptr, listener, false, 0, false); }, BuiltinClassId::TypeError, 2007},
        {"null listener", [&] { d->addListener(str("e"), nullptr, false, 0, false); }, BuiltinClassId::TypeError, 2007},
        {"not a function", [&] { d->addListener(str("e"), notAFunction, false, 0, false); }, BuiltinClassId::ArgumentError, 2005},
        {"frameLabel", [&] { add(d, "frameLabel", listener); }, BuiltinClassId::ArgumentError, 3722},
        {"remove null type", [&] { d->removeListener(nullptr, listener, false); }, BuiltinClassId::TypeError, 2007},
        {"hasEventListener null", [&] { d->hasEventListener(nullptr); }, BuiltinClassId::TypeError, 2007},
        {"willTrigger null", [&] { d->willTrigger(nullptr); }, BuiltinClassId::TypeError, 2007},
        {"dispatch null", [&] { d->dispatchEventFunction(nullptr); }, BuiltinClassId::TypeError, 2007},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs the call and hands back the class and id of the error it raised, so both can be
        // compared with the row.
        Raised r = raisedBy(&h.core, c.call);
        EXPECT_EQ(r.classId, int32_t(c.cls));
        EXPECT_EQ(r.id, c.id);
    }
    // The arguments are checked before anything is stored: no refused call has created the
    // listener tables.
    EXPECT_FALSE(d->hasTables());

    // From here no movie's code counts as running. This has to come last, because the rows above
    // need a running movie to get as far as their own errors.
    code.reset();
    Raised r = raisedBy(&h.core, [&] { add(d, "e", listener); });
    EXPECT_EQ(r.classId, int32_t(BuiltinClassId::SecurityError));
    EXPECT_EQ(r.id, 2000);
}

// ---- Side registrations ----

TEST_F(EventFixture, FrameBroadcastsRegisterOnceAndLeaveWithTheLastListener)
{
    DisplayList list(nullptr, &h.gc);
    TestDispatcherObject* object = newDisplayObject();
    // The list pointer is set by hand, as the object is not really placed in the list.
    object->m_list = &list;
    BroadcastList& enterFrame = list.eventLists()->broadcast(DisplayEventLists::Broadcast::EnterFrame);
    OxmObject* first = logger("1");
    OxmObject* second = logger("2");
    add(object, "enterFrame", first);
    add(object, "enterFrame", second);
    // Two listeners of one object make one entry in the broadcast list; it goes when the second of
    // them is removed, not the first.
    EXPECT_EQ(enterFrame.count(), 1u);
    EXPECT_TRUE(enterFrame.contains(object));
    object->removeListener(str("enterFrame"), first, false);
    EXPECT_TRUE(enterFrame.contains(object));
    object->removeListener(str("enterFrame"), second, false);
    EXPECT_FALSE(enterFrame.contains(object));

    // Not a display object: no frame broadcast.
    TestDispatcherObject* plain = newDispatcher();
    // The plain dispatcher gets a list too, so a missing list cannot be the reason why it is not
    // registered.
    plain->m_list = &list;
    add(plain, "exitFrame", first);
    EXPECT_EQ(list.eventLists()->broadcast(DisplayEventLists::Broadcast::ExitFrame).count(), 0u);
    // The list is a local and the dispatchers outlive it, so they must not keep pointing to it.
    object->m_list = plain->m_list = nullptr;
}

// Registers the same types on an ordinary dispatcher and on a native window, then takes them away
// in steps to see which lists and counters follow.
TEST_F(EventFixture, PlayerBroadcastsAndCountsFollowTheirListeners)
{
    PlayerBroadcasts& player = h.core.broadcasts();
    TestDispatcherObject* d = newDispatcher();
    TestDispatcherObject* window = newDispatcher();
    window->nativeWindow = true;
    OxmObject* l = logger("l");
    for (const char* type : {"activate", "deactivate", "throttle", "touchBegin", "proximityOut", "gestureSwipe", "uncaughtError"}) {
        add(d, type, l);
        add(window, type, l);
    }
    EXPECT_TRUE(player.activate.contains(d));
    EXPECT_TRUE(player.deactivate.contains(d));
    EXPECT_TRUE(player.throttle.contains(d));
    // A native window stays out of the player's activate broadcast but joins the throttle
    // broadcast like any other dispatcher.
    EXPECT_FALSE(player.activate.contains(window));
    EXPECT_TRUE(player.throttle.contains(window));
    // Both touchBegin and proximityOut count as touch listeners, which gives 2.
    EXPECT_EQ(d->touchListenerCount(), 2);
    EXPECT_EQ(d->gestureListenerCount(), 1);
    EXPECT_TRUE(h.core.hasUncaughtListeners());

    // The type proximityOut is not in this list, so the touch count falls from 2 to 1 and not to
    // 0.
    for (const char* type : {"activate", "deactivate", "throttle", "touchBegin", "gestureSwipe", "uncaughtError"})
        d->removeListener(str(type), l, false);
    EXPECT_FALSE(player.activate.contains(d));
    EXPECT_FALSE(player.deactivate.contains(d));
    EXPECT_FALSE(player.throttle.contains(d));
    EXPECT_EQ(d->touchListenerCount(), 1);
    EXPECT_EQ(d->gestureListenerCount(), 0);
    EXPECT_TRUE(h.core.hasUncaughtListeners()) << "the window's still counts";
    window->removeListener(str("uncaughtError"), l, false);
    EXPECT_FALSE(h.core.hasUncaughtListeners());

    // Clearing all listeners must undo the side registrations as well, or the broadcast would keep
    // an entry for an object without listeners.
    window->clearAllListeners();
    EXPECT_FALSE(player.throttle.contains(window));
    EXPECT_FALSE(window->hasTables());
}

TEST_F(EventFixture, RenderRegistrationsWaitForADisplayListAndCountTheirUses)
{
    DisplayList list(nullptr, &h.gc);
    TestDispatcherObject* parent = newDisplayObject();
    TestDispatcherObject* child = newDisplayObject(parent);
    OxmObject* first = logger("1");
    OxmObject* second = logger("2");
    add(child, "render", first);
    // Without a display list there is nowhere to register, so the context of the registration is
    // kept with the child's tables.
    EXPECT_EQ(child->tables()->pendingRenderContexts().length(), 1u);
    child->m_list = parent->m_list = &list;
    // Starts at the parent and works down the subtree, so the child's waiting registration moves
    // to the list and its pending entry disappears.
    EventDispatcherObject::attachSubtreeListeners(parent->displayNode());
    EXPECT_EQ(child->tables()->pendingRenderContexts().length(), 0u);
    PlayerCodeContext* context = top->domainEnvironment();
    // Uses are counted per pair of object and code context.
    EXPECT_EQ(list.eventLists()->renderUses(child, context), 1);
    // Content above version 9 counts each registration.
    add(child, "render", second);
    EXPECT_EQ(list.eventLists()->renderUses(child, context), 2);
    child->removeListener(str("render"), first, false);
    EXPECT_EQ(list.eventLists()->renderUses(child, context), 1);
    // One use is left at this point; clearing gives it back, so the list ends with no render
    // registrations.
    child->clearAllListeners();
    EXPECT_EQ(list.eventLists()->renderRegistrations(), 0u);
    child->m_list = parent->m_list = nullptr;
}

// ---- Movie realms ----

class RealmTest : public EventFixture {
protected:
    // The clear runs in the destructor body, while the second movie and the base fixture's player
    // still exist.
    ~RealmTest() override { other.clear(); }
    PlayerCodeContext* otherContext() { return h.core.toplevelFor(otherMovie)->domainEnvironment(); }

    // Declared ahead of otherMovie, which receives its address, so it is constructed before that
    // movie and destroyed after it.
    SecurityRealm other {&h.gc};
    ScriptMovie otherMovie {&h.gc, &other, "app:/other.qvx", 32, false};
};

TEST_F(RealmTest, APathEndsBelowAnAncestorOfAnotherRealm)
{
    TestDispatcherObject* outer = nullptr;
    {
        // While this object lives, code runs as the other movie, so outer belongs to the other
        // realm. The later objects are made after the block and belong to the fixture's movie.
        MovieCode otherCode(&h.core, otherContext());
        outer = newDisplayObject();
    }
    TestDispatcherObject* parent = newDisplayObject(outer);
    TestDispatcherObject* child = newDisplayObject(parent);
    // The fixture's own movie adds this listener and it is still not called: what cuts the path is
    // the realm of the object, not that of the listener.
    add(outer, "e", logger("outer"), true);
    add(parent, "e", logger("parent"), true);
    add(child, "e", logger("child"));
    dispatch(child, newEvent("e", true));
    EXPECT_EQ(joinedLog(), "parent:1 child:2");
}

TEST_F(RealmTest, TheStageOffersOtherTargetsOnlyToListenersThatReachThem)
{
    TestDispatcherObject* stage = newDisplayObject();
    stage->stage = true;
    TestDispatcherObject* child = newDisplayObject(stage);
    add(stage, "e", logger("own"), true);
    {
        MovieCode otherCode(&h.core, otherContext());
        // Same object, type and phase as the listener above; the two differ just in the movie
        // whose code registers them.
        add(stage, "e", logger("other"), true);
    }
    dispatch(child, newEvent("e"));
    EXPECT_EQ(joinedLog(), "own:1");
    log.clear();
    // With the stage itself as the target there is no foreign target to hide, so both listeners
    // run, in phase 1 as capture listeners of a stage do.
    dispatch(stage, newEvent("e"));
    EXPECT_EQ(joinedLog(), "own:1 other:1");
}

TEST_F(RealmTest, ALoaderInfoShowsOnlyListenersTheCallerMayReach)
{
    TestDispatcherObject* info = newDispatcher();
    info->loaderInfo = true;
    {
        MovieCode otherCode(&h.core, otherContext());
        add(info, "complete", logger("other"));
        EXPECT_TRUE(info->hasEventListener(str("complete")));
    }
    // The answer depends on who asks: the other movie saw its listener a moment ago, while the
    // fixture's movie is told there is none.
    EXPECT_FALSE(info->hasEventListener(str("complete")));
    EXPECT_FALSE(info->willTrigger(str("complete")));
    // This query does not filter by caller, which shows that the listener is still there and was
    // merely hidden above.
    EXPECT_TRUE(info->hasListenersFor(str("complete"), false));
}

TEST_F(RealmTest, RemovingAMoviesListenersLeavesTheOthers)
{
    TestDispatcherObject* d = newDispatcher();
    add(d, "e", logger("own"));
    add(d, "e", logger("own2"), true);
    {
        MovieCode otherCode(&h.core, otherContext());
        add(d, "e", logger("other"));
    }
    d->removeListenersOfMovie(&h.movie);
    dispatch(d, newEvent("e"));
    EXPECT_EQ(joinedLog(), "other:2");
    // The log cannot show that own2 is gone, because a capture listener would not run at this
    // target anyway. The capture table is therefore read directly: its level for priority 0 and
    // the entry for "e" remain, but the entry is empty.
    EXPECT_EQ(d->tables()->table(true)->levelAt(0)->find(str("e"))->length(), 0u);
}

} // namespace
} // namespace coreplayer::test
