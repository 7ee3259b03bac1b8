// The call protocol over native functions: arguments pushed last first
// arriving in order, `this` and the pushed result, construction, the
// recursion limit and the abort it leaves, functions that cannot be
// called, deferred calls and their cap, and broadcasts.

#include "tests/player/display/actions/LegacyActionsFixture.h"

#include "gc/collector/ZeroCountTable.h"
#include "legacy/objects/ClipScriptObject.h"
#include "player/core/intervals/IntervalMgr.h"
#include "player/core/intervals/IntervalTimer.h"
#include "tests/support/StackScrub.h"

#include <gtest/gtest.h>

#include <vector>

namespace coreplayer::test::actions {
namespace {

using legacy::ScriptAtom;
using legacy::ScriptObject;

class ClipTimeline final : public legacy::ScriptTimeline { };

// Pushes 'values' as a caller does: the last first.
void pushArguments(LegacyActions& r, const std::vector<ScriptAtom>& values)
{
    for (size_t i = values.size(); i-- > 0;)
        r.argumentStack().push(values[i]);
}

std::vector<double> numbersOf(const legacy::NativeCall& call)
{
    std::vector<double> out;
    for (const ScriptAtom& a : call.args)
        out.push_back(a.numberValue());
    return out;
}

TEST(LegacyCalls, ArgumentsArriveInOrderAndTheResultIsPushed)
{
    LegacyActionsFixture f;
    std::vector<double> seen;
    ScriptObject* self = f.heap().makeObject();
    ScriptObject* seenThis = nullptr;
    f.natives.body = [&](legacy::NativeCall& call) {
        seen = numbersOf(call);
        seenThis = call.thisObject;
        call.result = f.heap().number(42);
    };
    for (int32_t count : { 3, 40, 1001 }) {
        SCOPED_TRACE(count);
        std::vector<ScriptAtom> args;
        for (int32_t i = 0; i < count; ++i)
            args.push_back(f.heap().number(i));
        f.runtime.argumentStack().push(f.heap().string("below"));
        pushArguments(f.runtime, args);
        LegacyActions::Call call;
        call.thisObject = self;
        call.function = f.function();
        call.argumentCount = count;
        EXPECT_FALSE(f.runtime.callMethod(call));
        std::vector<double> expected;
        for (int32_t i = 0; i < count; ++i)
            expected.push_back(i);
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(seenThis, self);
        ASSERT_EQ(f.runtime.argumentStack().size(), 2u);
        EXPECT_EQ(f.runtime.popNumber(), 42);
        EXPECT_EQ(f.runtime.argumentStack().pop().stringValue(), "below");
    }
}

TEST(LegacyCalls, AMethodIsFoundByNameOnThisAndACountPastTheStackIsCut)
{
    LegacyActionsFixture f;
    ScriptObject* self = f.heap().makeObject();
    self->setMemberByName("go", ScriptAtom::object(f.function()));
    std::vector<double> seen;
    f.natives.body = [&](legacy::NativeCall& call) { seen = numbersOf(call); };
    pushArguments(f.runtime, { f.heap().number(7) });
    LegacyActions::Call call;
    call.thisObject = self;
    call.name = "go";
    call.argumentCount = 5;
    f.runtime.callMethod(call);
    EXPECT_EQ(seen, std::vector<double> { 7 });
    ASSERT_EQ(f.runtime.argumentStack().size(), 1u);
    EXPECT_TRUE(f.runtime.argumentStack().pop().isUndefined());
    // A missing method calls nothing and still pops and pushes.
    pushArguments(f.runtime, { f.heap().number(1), f.heap().number(2) });
    call.name = "missing";
    call.argumentCount = 2;
    f.runtime.callMethod(call);
    EXPECT_EQ(f.natives.calls, 1);
    ASSERT_EQ(f.runtime.argumentStack().size(), 1u);
    EXPECT_TRUE(f.runtime.argumentStack().pop().isUndefined());
    // A global function by name without `this`.
    f.heap().global()->setMemberByName("g", ScriptAtom::object(f.function()));
    call.thisObject = nullptr;
    call.name = "g";
    call.argumentCount = 0;
    f.runtime.callMethod(call);
    EXPECT_EQ(f.natives.calls, 2);
}

TEST(LegacyCalls, AFunctionWithoutANativeRoutinePushesUndefined)
{
    LegacyActionsFixture f;
    legacy::ScriptObject* plain = f.heap().makeObject();
    legacy::ScriptObject* unbound = f.heap().makeNativeFunction(nullptr, 3);
    for (ScriptObject* function : { plain, unbound }) {
        for (bool construct : { false, true }) {
            pushArguments(f.runtime, { f.heap().number(1) });
            LegacyActions::Call call;
            call.function = function;
            call.argumentCount = 1;
            call.construct = construct;
            EXPECT_FALSE(f.runtime.callMethod(call));
            ASSERT_EQ(f.runtime.argumentStack().size(), 1u);
            EXPECT_TRUE(f.runtime.argumentStack().pop().isUndefined()) << construct;
        }
    }
}

TEST(LegacyCalls, ConstructingPushesTheNewObjectWithItsClassNotTheNativesResult)
{
    for (bool caseSensitive : { false, true }) {
        SCOPED_TRACE(caseSensitive);
        LegacyActionsFixture f;
        f.heap().setCaseSensitive(caseSensitive);
        ScriptObject* ctor = f.function();
        ScriptObject* proto = f.heap().makeObject();
        ctor->setMemberByName("prototype", ScriptAtom::object(proto));
        ScriptObject* constructed = nullptr;
        f.natives.body = [&](legacy::NativeCall& call) {
            constructed = call.thisObject;
            call.result = f.heap().number(5);
        };
        LegacyActions::Call call;
        call.function = ctor;
        call.construct = true;
        f.runtime.callMethod(call);
        ScriptObject* made = f.runtime.argumentStack().pop().objectValue();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made, constructed);
        EXPECT_EQ(made->getProto(), proto);
        EXPECT_EQ(made->getMember("__constructor__").objectValue(), ctor);
        // "constructor" only without the version-7 rules.
        EXPECT_EQ(made->findVariable("constructor") != nullptr, !caseSensitive);
    }
}

TEST(LegacyCalls, AConstructorMayReplaceOrRefuseTheNewObject)
{
    LegacyActionsFixture f;
    ScriptObject* replacement = f.heap().makeObject();
    struct Case {
        const char* name;
        ScriptObject* answer;
    };
    for (const Case& c : { Case { "replaced", replacement }, Case { "refused", nullptr } }) {
        SCOPED_TRACE(c.name);
        bool sawConstruct = false;
        f.natives.body = [&](legacy::NativeCall& call) {
            sawConstruct = call.isConstruct;
            call.thisObject = c.answer;
        };
        LegacyActions::Call call;
        call.function = f.function();
        call.construct = true;
        f.runtime.callMethod(call);
        EXPECT_TRUE(sawConstruct);
        const ScriptAtom pushed = f.runtime.argumentStack().pop();
        if (c.answer)
            EXPECT_EQ(pushed.objectValue(), replacement);
        else
            EXPECT_TRUE(pushed.isUndefined());
    }
    // A plain call is not a construction.
    bool sawConstruct = true;
    f.natives.body = [&](legacy::NativeCall& call) { sawConstruct = call.isConstruct; };
    LegacyActions::Call plain;
    plain.function = f.function();
    f.runtime.callMethod(plain);
    f.runtime.argumentStack().pop();
    EXPECT_FALSE(sawConstruct);
}

// A native that calls itself through 'r' until a call is refused (each
// refused call pushes undefined); answers the deepest native depth seen.
int32_t nestUntilRefused(LegacyActionsFixture& f, LegacyActions& r)
{
    ScriptObject* recurse = f.function();
    int32_t deepest = 0;
    f.natives.body = [&](legacy::NativeCall&) {
        deepest = std::max(deepest, r.nativeDepth());
        LegacyActions::Call again;
        again.function = recurse;
        r.callMethod(again);
        EXPECT_TRUE(r.argumentStack().pop().isUndefined());
    };
    LegacyActions::Call call;
    call.function = recurse;
    r.callMethod(call);
    EXPECT_EQ(r.argumentStack().size(), 1u);
    r.argumentStack().pop();
    // The body names this frame's locals.
    f.natives.body = nullptr;
    return deepest;
}

TEST(LegacyCalls, TheCallPastTheLimitIsRefusedAndAbortsEveryLaterCall)
{
    LegacyActionsFixture f;
    f.connectDebugger();
    LegacyActions& r = f.runtime;
    ASSERT_EQ(r.recursionLimit(), LegacyActions::kRootRecursionLimit);
    // 256 calls ran; the 257th was refused.
    EXPECT_EQ(nestUntilRefused(f, r), LegacyActions::kRootRecursionLimit);
    EXPECT_EQ(f.natives.calls, LegacyActions::kRootRecursionLimit);
    EXPECT_TRUE(r.scriptAborted());
    EXPECT_EQ(f.debugger.events, std::vector<int> { LegacyActions::kRecursionLimitEvent });
    // For good: a later call at depth 0 calls nothing and pushes undefined.
    pushArguments(r, { f.heap().number(1) });
    LegacyActions::Call call;
    call.function = f.function();
    call.argumentCount = 1;
    r.callMethod(call);
    EXPECT_EQ(f.natives.calls, LegacyActions::kRootRecursionLimit);
    ASSERT_EQ(r.argumentStack().size(), 1u);
    EXPECT_TRUE(r.argumentStack().pop().isUndefined());
}

TEST(LegacyCalls, AChildPlayerAllowsFewerNestedCalls)
{
    LegacyActionsFixture f;
    // A child of the fixture's player on the same collector, which it does not own.
    f.tree.players.globals->setPlayerFactory([](CTGlobals& globals, KKgc::GC* gc, CorePlayer* parent, bool) -> ListedPlayer* {
        return new TestPlayer(globals, gc, parent, false);
    });
    std::unique_ptr<CorePlayer> child(f.tree.players.globals->createPlayer(f.tree.gc, f.tree.player));
    ASSERT_TRUE(child);
    ASSERT_FALSE(child->isRootPlayer());
    LegacyActions runtime(*child, f.heap(), f.tree.registry);
    EXPECT_EQ(runtime.recursionLimit(), LegacyActions::kRecursionLimit);
    EXPECT_EQ(nestUntilRefused(f, runtime), LegacyActions::kRecursionLimit);
    EXPECT_TRUE(runtime.scriptAborted());
    EXPECT_FALSE(f.runtime.scriptAborted()) << "the root player's calls go on";
}

TEST(DeferredCalls, ACallDuringAManagersRunFromAnotherThreadWaits)
{
    LegacyActionsFixture f;
    TestManager manager;
    manager.inside = true;
    f.runtime.setManager(&manager);
    pushArguments(f.runtime, { f.heap().number(4), f.heap().number(5) });
    LegacyActions::Call call;
    call.function = f.function();
    call.argumentCount = 2;
    EXPECT_FALSE(f.runtime.callMethod(call));
    EXPECT_EQ(f.natives.calls, 0);
    EXPECT_EQ(f.runtime.deferredCallCount(), 1u);
    ASSERT_EQ(f.runtime.argumentStack().size(), 1u);
    EXPECT_TRUE(f.runtime.argumentStack().pop().isUndefined());
    // On the action thread the call is made at once.
    manager.actionThread = true;
    pushArguments(f.runtime, { f.heap().number(6) });
    call.argumentCount = 1;
    f.runtime.callMethod(call);
    EXPECT_EQ(f.natives.calls, 1);
    f.runtime.argumentStack().pop();
    // The deferred one, with its arguments, once the run ends (a debugger connected).
    std::vector<double> seen;
    f.natives.body = [&](legacy::NativeCall& c) { seen = numbersOf(c); };
    manager.inside = false;
    f.connectDebugger();
    f.runtime.runDeferredCalls();
    EXPECT_EQ(seen, (std::vector<double> { 4, 5 }));
}

TEST(DeferredCalls, AtMost2048AreKeptAndTheyRunOnlyForADebugger)
{
    for (bool connected : { false, true }) {
        SCOPED_TRACE(connected);
        LegacyActionsFixture f;
        ScriptObject* function = f.function();
        std::vector<double> firstArgs;
        f.natives.body = [&](legacy::NativeCall& call) {
            if (call.args.size())
                firstArgs.push_back(call.args[0].numberValue());
        };
        for (size_t i = 0; i <= LegacyActions::kMaxDeferredCalls; ++i) {
            pushArguments(f.runtime, { f.heap().number(double(i)), f.heap().number(-1) });
            LegacyActions::Call call;
            call.function = function;
            call.argumentCount = 2;
            EXPECT_EQ(f.runtime.addDeferredCall(call), i < LegacyActions::kMaxDeferredCalls) << i;
        }
        EXPECT_EQ(f.runtime.deferredCallCount(), LegacyActions::kMaxDeferredCalls);
        EXPECT_EQ(f.runtime.argumentStack().size(), 0u) << "the arguments of a dropped call go too";
        if (connected)
            f.connectDebugger();
        f.runtime.runDeferredCalls();
        EXPECT_EQ(f.runtime.deferredCallCount(), 0u);
        EXPECT_EQ(f.natives.calls, connected ? int(LegacyActions::kMaxDeferredCalls) : 0);
        if (connected) {
            ASSERT_EQ(firstArgs.size(), LegacyActions::kMaxDeferredCalls);
            EXPECT_EQ(firstArgs.front(), 0);
            EXPECT_EQ(firstArgs.back(), double(LegacyActions::kMaxDeferredCalls - 1));
        }
        EXPECT_EQ(f.runtime.argumentStack().size(), 0u);
    }
}

// A timer that counts how often a deferred firing of it was completed.
class CompletingTimer final : public IntervalTimer {
public:
    CompletingTimer(IntervalMgr& manager, int& completions)
        : IntervalTimer(manager, 1000, true, nullptr, nullptr), m_completions(completions)
    {
    }
    void fire(IntervalMgr&) override { }
    void deferredCompletion() override { ++m_completions; }

private:
    int& m_completions;
};

CompletingTimer* addTimer(IntervalMgr& intervals, int& completions, int32_t* id = nullptr)
{
    auto* timer = new (intervals.host().gc(), KKgc::GC::kZero | KKgc::GC::kContainsPointers | KKgc::GC::kFinalize
        | KKgc::GC::kExactlyTraced) CompletingTimer(intervals, completions);
    const int32_t added = intervals.addTimer(timer);
    if (id)
        *id = added;
    return timer;
}

TEST(DeferredCalls, AnIntervalsFiringIsCompletedUnlessTheTimerWentFirst)
{
    for (bool connected : { false, true }) {
        SCOPED_TRACE(connected);
        LegacyActionsFixture f;
        IntervalMgr& intervals = *f.tree.player->intervals();
        int kept = 0, gone = 0, goneInRun = 0;
        int32_t goneId = 0, goneInRunId = 0;
        CompletingTimer* keptTimer = addTimer(intervals, kept);
        CompletingTimer* goneTimer = addTimer(intervals, gone, &goneId);
        CompletingTimer* goneInRunTimer = addTimer(intervals, goneInRun, &goneInRunId);
        EXPECT_TRUE(f.runtime.addDeferredInterval(*keptTimer));
        EXPECT_TRUE(f.runtime.addDeferredInterval(*goneTimer));
        // A deferred call whose native removes a timer whose record comes later.
        f.natives.body = [&](legacy::NativeCall&) {
            intervals.cancel(goneInRunId);
            intervals.purge();
        };
        LegacyActions::Call call;
        call.function = f.function();
        EXPECT_TRUE(f.runtime.addDeferredCall(call));
        EXPECT_TRUE(f.runtime.addDeferredInterval(*goneInRunTimer));
        EXPECT_TRUE(f.runtime.addDeferredInterval(*keptTimer));
        EXPECT_EQ(f.runtime.deferredCallCount(), 5u);
        // Removed before the run: its record never reaches it.
        ASSERT_TRUE(intervals.cancel(goneId));
        intervals.purge();
        ASSERT_EQ(intervals.find(goneId), nullptr);
        if (connected)
            f.connectDebugger();
        f.runtime.runDeferredCalls();
        EXPECT_EQ(kept, connected ? 2 : 0);
        EXPECT_EQ(gone, 0);
        EXPECT_EQ(goneInRun, 0);
        EXPECT_EQ(f.natives.calls, connected ? 1 : 0);
        EXPECT_EQ(f.runtime.deferredCallCount(), 0u);
        f.runtime.argumentStack().truncate(0);
    }
}

TEST(DeferredCalls, IntervalRecordsShareTheCap)
{
    LegacyActionsFixture f;
    IntervalMgr& intervals = *f.tree.player->intervals();
    int completions = 0;
    CompletingTimer* timer = addTimer(intervals, completions);
    for (size_t i = 0; i < LegacyActions::kMaxDeferredCalls; ++i)
        ASSERT_TRUE(f.runtime.addDeferredInterval(*timer)) << i;
    EXPECT_FALSE(f.runtime.addDeferredInterval(*timer));
    LegacyActions::Call call;
    call.function = f.function();
    EXPECT_FALSE(f.runtime.addDeferredCall(call));
    f.connectDebugger();
    f.runtime.runDeferredCalls();
    EXPECT_EQ(completions, int(LegacyActions::kMaxDeferredCalls));
    EXPECT_EQ(f.natives.calls, 0);
}

// Defers a call of 'function' on a new object named only by the handle returned.
__attribute__((noinline)) legacy::ScriptObjectHandle* deferOnNewObject(LegacyActionsFixture& f, ScriptObject* function)
{
    ScriptObject* self = f.heap().makeObject();
    LegacyActions::Call call;
    call.thisObject = self;
    call.function = function;
    f.runtime.addDeferredCall(call);
    return self->getHandle();
}

TEST(DeferredCalls, ACallWhoseThisIsGoneIsDropped)
{
    LegacyActionsFixture f;
    f.connectDebugger();
    legacy::ScriptObjectRoot function(f.function());
    legacy::ScriptObjectHandle* gone = deferOnNewObject(f, function);
    legacy::ScriptObjectRoot kept(f.heap().makeObject());
    LegacyActions::Call call;
    call.thisObject = kept;
    call.function = function;
    f.runtime.addDeferredCall(call);
    // A deferred call holds its objects weakly.
    test_support::clearStackBelow();
    f.tree.gc->zeroCountTable().reap(false);
    ASSERT_EQ(gone->resolve(), nullptr);
    ScriptObject* seen = nullptr;
    f.natives.body = [&](legacy::NativeCall& c) { seen = c.thisObject; };
    f.runtime.runDeferredCalls();
    EXPECT_EQ(f.natives.calls, 1);
    EXPECT_EQ(seen, kept.get());
}

TEST(Broadcasts, TheListenerCallGetsTheNameFirstAndOnlyTrueCounts)
{
    LegacyActionsFixture f;
    ScriptObject* source = f.heap().makeObject();
    source->setMemberByName("broadcastMessage", ScriptAtom::object(f.function()));
    std::vector<std::string> seen;
    ScriptAtom answer = ScriptAtom::boolean(true);
    f.natives.body = [&](legacy::NativeCall& call) {
        seen.clear();
        for (const ScriptAtom& a : call.args)
            seen.push_back(a.isString() ? std::string(a.stringValue()) : a.isNull() ? "null" : std::to_string(int(a.numberValue())));
        call.result = answer;
    };
    // A clip reference whose clip is gone goes as null.
    ScriptAtom goneClip;
    {
        ClipTimeline gone;
        goneClip.setMovieClip(f.heap(), gone);
    }
    ASSERT_TRUE(goneClip.isMovieClip());
    const ScriptAtom args[] = { f.heap().number(1), f.heap().number(2) };
    EXPECT_TRUE(f.runtime.broadcastMessage(source, f.heap().string("onPing"), args));
    EXPECT_EQ(seen, (std::vector<std::string> { "onPing", "1", "2" }));
    const ScriptAtom withClip[] = { goneClip };
    EXPECT_TRUE(f.runtime.broadcastMessage(source, f.heap().string("onPing"), withClip));
    EXPECT_EQ(seen, (std::vector<std::string> { "onPing", "null" }));
    answer = f.heap().number(1);
    EXPECT_FALSE(f.runtime.broadcastMessage(source, f.heap().string("onPing"), args));
    EXPECT_FALSE(f.runtime.broadcastMessage(nullptr, f.heap().string("onPing"), args));
    EXPECT_EQ(f.runtime.argumentStack().size(), 0u);
}

} // namespace
} // namespace coreplayer::test::actions
