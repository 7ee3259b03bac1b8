// The legacy runtime's activations and its run of the action queues: the
// blocks of contexts released last first, the locals object, the
// conditions under which the queued lists go to the manager, wait or are
// dropped, the frame step's counts and order, and trace output.

#include "tests/player/display/actions/LegacyActionsFixture.h"

#include "gc/collector/ZeroCountTable.h"
#include "player/display/timeline/ClipEvents.h"
#include "player/display/timeline/TimelineRegistry.h"

#include <gtest/gtest.h>

#include <memory>

namespace coreplayer::test::actions {
namespace {

using legacy::ScriptAtom;

// Drives the legacy runtime through a fixture and checks the state it leaves behind: the local,
// register and argument stacks, the reap counter, the registry's queues and the trace outputs. The
// run tests share one path: blocks are pushed into the timeline registry's queues, flags are set
// on the runtime and the manager, then doActions or frameStep is called and its answer compared
// with what the queues still hold. Manager and flags have to be in place before that call, because
// the outcome is chosen from them during it.
TEST(ActionContexts, BlocksAreReservedOnPushAndReleasedLastFirstOnPop)
{
    LegacyActionsFixture f;
    LegacyActions& r = f.runtime;
    auto outer = std::make_unique<ActionContext>(r, 3);
    ASSERT_TRUE(outer->reserveRegisters(4));
    // A context gets one register block: the second request is refused and adds no slots, which is
    // why the register stack still counts 4 after the inner context is popped.
    EXPECT_FALSE(outer->reserveRegisters(2));
    EXPECT_EQ(outer->localBlock(), 0);
    EXPECT_EQ(outer->registerBlock(), 0);
    ASSERT_TRUE(outer->setLocal(2, ScriptAtom::boolean(true)));
    EXPECT_FALSE(outer->setLocal(3, ScriptAtom::boolean(true)));
    r.pushActionContext(std::move(outer));
    ActionContext* first = r.currentContext();

    auto inner = std::make_unique<ActionContext>(r, 2);
    // The link to the enclosing context and the place of the locals are known before the push. The
    // outer context's 3 locals fill slots 0 to 2, so the inner block starts at 3.
    EXPECT_EQ(inner->previous(), first);
    EXPECT_EQ(inner->localBlock(), 3);
    // -1 marks a context that reserved no registers. Asking it for register 0 gives null and not
    // the outer context's register 0, although that one is on the shared stack.
    EXPECT_EQ(inner->registerBlock(), -1);
    EXPECT_EQ(inner->registerAt(0), nullptr);
    r.pushActionContext(std::move(inner));
    EXPECT_EQ(r.contextDepth(), 2);
    EXPECT_EQ(r.localStack().size(), 5u);

    r.popActionContext();
    EXPECT_EQ(r.currentContext(), first);
    // The pop cuts the locals from 5 back to 3 by dropping the inner 2 at the top. The outer block
    // keeps its place and its values, so local 2 still reads true.
    EXPECT_EQ(r.localStack().size(), 3u);
    EXPECT_EQ(r.registerStack().size(), 4u);
    EXPECT_TRUE(first->localAt(2)->booleanValue());
    r.popActionContext();
    EXPECT_EQ(r.currentContext(), nullptr);
    EXPECT_EQ(r.contextDepth(), 0);
    EXPECT_EQ(r.localStack().size(), 0u);
    EXPECT_EQ(r.registerStack().size(), 0u);
    // Nothing to pop.
    r.popActionContext();
    EXPECT_EQ(r.contextDepth(), 0);
}

TEST(ActionContexts, TheLocalsObjectIsMadeOnDemandAsAnActivation)
{
    LegacyActionsFixture f;
    ActionContext context(f.runtime, 0);
    legacy::ScriptObject* locals = context.locals();
    ASSERT_NE(locals, nullptr);
    EXPECT_TRUE(locals->flags() & legacy::ScriptObject::kIsActivation);
    // A second call returns the object made by the first; a new one each time would lose what had
    // been stored in it.
    EXPECT_EQ(context.locals(), locals);
    ActionContext none(f.runtime, 0);
    none.setMakeLocals(false);
    EXPECT_EQ(none.locals(), nullptr);
    // A context follows the version of the one it was made in.
    context.setVersion(6);
    f.runtime.pushActionContext(std::make_unique<ActionContext>(f.runtime, 0));
    f.runtime.currentContext()->setVersion(5);
    // The runtime answers with the version of its current context, 5. The context set to 6 was
    // never pushed, so the nested context below takes nothing from it.
    EXPECT_EQ(f.runtime.contentVersion(), 5);
    ActionContext nested(f.runtime, 0);
    EXPECT_EQ(nested.version(), 5);
    f.runtime.popActionContext();
}

TEST(ActionContexts, PoppingTheLastContextReapsUnlessTheManagerRunsOnItsOwnContext)
{
    struct Case {
        const char* what;
        int depth;
        bool ownContext;
        uint32_t reaps;
    };
    const Case cases[] = {
        { "the last context", 1, false, 1 },
        { "one of two: another remains", 2, false, 1 },
        { "the manager on its own context", 1, true, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LegacyActionsFixture f;
        TestManager manager;
        manager.ownContext = c.ownContext;
        f.runtime.setManager(&manager);
        KKgc::ZeroCountTable& table = f.tree.gc->zeroCountTable();
        for (int i = 0; i < c.depth; ++i)
            f.runtime.pushActionContext(std::make_unique<ActionContext>(f.runtime, 1));
        const uint32_t before = table.reaps();
        for (int i = 0; i < c.depth; ++i) {
            // A new object waits in the table: a reap has work to do.
            f.heap().makeObject();
            ASSERT_GT(table.count(), 0u);
            f.runtime.popActionContext();
            // Only the pop that leaves no context may reap.
            if (i + 1 < c.depth) {
                EXPECT_EQ(table.reaps(), before) << "pop " << i;
            }
        }
        // With two contexts the check inside the loop rules out a reap on pop 0, so the one
        // counted here must come from pop 1, which empties the stack. The counter is cumulative,
        // hence the difference.
        EXPECT_EQ(table.reaps() - before, c.reaps);
    }
}

// One block on each queue for the fixture's movie timeline.
void queueOnEveryList(LegacyActionsFixture& f)
{
    // Static because a queued entry keeps the pointer to its bytes, which must outlive this
    // function.
    static const uint8_t bytes[] = { 0x07, 0x00 };
    for (ActionList& list : f.tree.registry.queues)
        list.push(ActionEntry { &f.tree.movie, bytes, 0, ActionEntry::kPlainActions, 2 });
}

size_t queuedCount(LegacyActionsFixture& f)
{
    // legacyCount is not size(): in the frame step test it gives 0 while a TV3 construction entry
    // is still in the init queue. The sum tells what is left for the legacy run, not whether the
    // queues are empty.
    size_t n = 0;
    for (const ActionList& list : f.tree.registry.queues)
        n += list.legacyCount();
    return n;
}

TEST(ActionRun, WithoutADebuggerTheListsAreDroppedAndNothingRuns)
{
    LegacyActionsFixture f;
    TestManager manager;
    f.runtime.setManager(&manager);
    queueOnEveryList(f);
    EXPECT_EQ(f.runtime.doActions(0), LegacyActions::Run::Dropped);
    EXPECT_EQ(queuedCount(f), 0u);
    EXPECT_EQ(manager.runs, 0);
    // The runtime's own manager is never active: even a connected debugger drops them.
    f.runtime.setManager(nullptr);
    f.connectDebugger();
    queueOnEveryList(f);
    EXPECT_EQ(f.runtime.doActions(0), LegacyActions::Run::Dropped);
    EXPECT_EQ(queuedCount(f), 0u);
}

TEST(ActionRun, TheListsGoToTheManagerOnlyWhenEveryConditionHolds)
{
    // The first three rows show that a connection or a hold is enough. Most of the others change
    // one field of the "connected" row, which ties the outcome to that field. The stopped rows
    // show an order: stopped alone waits, but stopped with the platform at work is dropped, so the
    // platform's state outranks the stop.
    struct Case {
        const char* what;
        bool connected, hold, active, executing, suspend, busy, stopped;
        LegacyActions::Run expected;
        uint32_t platformState = 0;
    };
    // The fixture's player has no VM core.
    const Case cases[] = {
        { "connected", true, false, true, false, false, false, false, LegacyActions::Run::Ran },
        { "held without a connection", false, true, true, false, false, false, false, LegacyActions::Run::Ran },
        { "connected and held without a VM", true, true, true, false, false, false, false, LegacyActions::Run::Ran },
        { "neither connected nor held", false, false, true, false, false, false, false, LegacyActions::Run::Dropped },
        { "manager not active", true, false, false, false, false, false, false, LegacyActions::Run::Dropped },
        { "manager executing", true, false, true, true, false, false, false, LegacyActions::Run::Dropped },
        { "suspend requested", true, false, true, false, true, false, false, LegacyActions::Run::Dropped },
        { "busy", true, false, true, false, false, true, false, LegacyActions::Run::Dropped },
        { "the platform at work", true, false, true, false, false, false, false, LegacyActions::Run::Dropped, 2 },
        { "the platform at work, stopped", true, false, true, false, false, false, true, LegacyActions::Run::Dropped, 1 },
        { "stopped in the debugger", true, false, true, false, false, false, true, LegacyActions::Run::Waiting },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LegacyActionsFixture f;
        TestManager manager;
        manager.active = c.active;
        manager.executing = c.executing;
        manager.suspend = c.suspend;
        f.runtime.setManager(&manager);
        if (c.connected)
            f.connectDebugger();
        if (c.hold)
            f.runtime.debuggerHoldActions();
        f.runtime.setBusy(c.busy);
        f.runtime.setPlatformState(c.platformState);
        f.runtime.setStopped(c.stopped);
        queueOnEveryList(f);
        EXPECT_EQ(f.runtime.doActions(1), c.expected);
        EXPECT_EQ(manager.runs, c.expected == LegacyActions::Run::Ran ? 1 : 0);
        // Run or waiting, the lists stay for the manager; dropped, they are empty.
        EXPECT_EQ(queuedCount(f), c.expected == LegacyActions::Run::Dropped ? 0u : 4u);
    }
}

TEST(ActionRun, ThePumpAnsweringReturnsAtOnceAndTheReleaseContinuesAStoppedRun)
{
    LegacyActionsFixture f;
    TestManager manager;
    manager.pump = 1;
    f.runtime.setManager(&manager);
    queueOnEveryList(f);
    // Neither a connection nor a hold is set, a state in which the lists would otherwise be
    // dropped. The pump's answer comes before that decision, so all 4 entries, one per queue, are
    // still there.
    EXPECT_EQ(f.runtime.doActions(0), LegacyActions::Run::Pumped);
    EXPECT_EQ(queuedCount(f), 4u);
    EXPECT_EQ(f.runtime.debuggerRunHeld(), 1);

    f.runtime.debuggerHoldActions();
    EXPECT_TRUE(f.runtime.holdsActions());
    f.runtime.debuggerReleaseActions(true);
    EXPECT_FALSE(f.runtime.holdsActions());
    EXPECT_TRUE(manager.continued.empty()) << "not stopped: nothing to continue";
    f.runtime.setStopped(true);
    f.runtime.debuggerReleaseActions(true);
    f.runtime.debuggerReleaseActions(false);
    // The manager receives the opposite of the release's argument: true then false arrive as false
    // then true. Neither of these two releases follows a new hold, so continuing depends on the
    // stop alone.
    EXPECT_EQ(manager.continued, (std::vector<bool> { false, true }));
}

TEST(ActionRun, TheFrameStepCountsTheLegacyBlocksAndKeepsTv3Construction)
{
    LegacyActionsFixture f;
    TimelineRegistry& registry = f.tree.registry;
    static const uint8_t loaderBlock[] = { 0x01 }, eventBlock[] = { 0x02 };
    registry.queues[TimelineRegistry::kEventQueues[0]].push(ActionEntry { &f.tree.movie, eventBlock, 0, ActionEntry::kPlainActions, 1 });
    registry.queues[TimelineRegistry::kEventQueues[1]].push(ActionEntry { &f.tree.movie, loaderBlock, 0, ActionEntry::kPlainActions, 1 });
    // A TV3 clip's construction entry, which the VM's phase takes from the init queue.
    TestTimeline tv3(10, true);
    registry.queues[TimelineRegistry::kInitQueue].push(ActionEntry { &tv3 });
    // A block queued for TV3 content is no construction: it goes like the others.
    registry.queues[TimelineRegistry::kActionQueue].push(ActionEntry { &tv3, eventBlock, 0, ActionEntry::kPlainActions, 1 });
    // A cancelled entry counts for nothing.
    registry.queues[TimelineRegistry::kActionQueue].push(ActionEntry {});

    // Held by a debugger, the lists stay: the loader's block now goes first.
    TestManager manager;
    f.runtime.setManager(&manager);
    f.runtime.debuggerHoldActions();
    LegacyActions::FrameCounts counts = f.runtime.frameStep();
    // The 3 are the event block, the loader's block and the plain block queued for the TV3
    // timeline. The construction entry and the cancelled one are left out.
    EXPECT_EQ(counts.queued, 3u);
    EXPECT_EQ(counts.dropped, 0u);
    const ActionList& events = registry.queues[TimelineRegistry::kEventQueues[0]];
    // The loader's block was moved, not copied: the first event queue now holds both blocks and
    // the second is empty, with the loader's block in front although it was pushed later.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events.at(0).actionData, loaderBlock);
    EXPECT_EQ(events.at(1).actionData, eventBlock);
    EXPECT_EQ(registry.queues[TimelineRegistry::kEventQueues[1]].size(), 0u);

    // With the hold gone and no debugger connected, the dropping rule applies: the same 3 blocks
    // are counted again and then thrown away.
    f.runtime.debuggerReleaseActions(false);
    counts = f.runtime.frameStep();
    EXPECT_EQ(counts.queued, 3u);
    EXPECT_EQ(counts.dropped, 3u);
    EXPECT_EQ(queuedCount(f), 0u);
    ASSERT_EQ(registry.queues[TimelineRegistry::kInitQueue].size(), 1u);
    EXPECT_EQ(registry.queues[TimelineRegistry::kInitQueue].at(0).timeline, &tv3);
    counts = f.runtime.frameStep();
    EXPECT_EQ(counts.queued, 0u);
    EXPECT_EQ(counts.dropped, 0u);
}

TEST(Trace, TextReachesTelemetryAndTheDebuggerWhateverTheKeys)
{
    for (bool keysOn : { false, true }) {
        SCOPED_TRACE(keysOn);
        LegacyActionsFixture f;
        f.player().globals().settings().errorReportingEnable = keysOn;
        std::vector<std::string> metrics;
        f.runtime.setTelemetryTrace([&](const char* name, std::string_view text) { metrics.push_back(std::string(name) + "=" + std::string(text)); });
        // Text traced before a debugger connects is not kept for it: its list later holds only the
        // second text, while telemetry has both.
        f.runtime.trace("before the debugger");
        f.connectDebugger();
        f.runtime.trace("hello");
        EXPECT_EQ(metrics, (std::vector<std::string> { ".trace=before the debugger", ".trace=hello" }));
        EXPECT_EQ(f.debugger.traces, std::vector<std::string> { "hello" });
        EXPECT_EQ(f.player().traceLines.size(), keysOn ? 2u : 0u);
    }
    // The trace-file key alone also writes the output.
    LegacyActionsFixture f;
    f.player().globals().settings().traceOutputFileEnable = 1;
    f.runtime.trace("file");
    EXPECT_EQ(f.player().traceLines, std::vector<std::string> { "file" });
}

TEST(ArgumentStack, PopNumberAndTruncate)
{
    LegacyActionsFixture f;
    legacy::ValueStack& stack = f.runtime.argumentStack();
    stack.push(f.heap().string("12.5"));
    stack.push(ScriptAtom::boolean(true));
    stack.push(f.heap().number(3));
    EXPECT_EQ(f.runtime.popNumber(), 3);
    EXPECT_EQ(f.runtime.popNumber(), 1);
    EXPECT_EQ(f.runtime.popNumber(), 12.5);
    // Undefined from an empty stack: 0 before the version-7 rules, NaN with them.
    f.heap().setCaseSensitive(false);
    EXPECT_EQ(f.runtime.popNumber(), 0);
    // The heap's case-sensitivity flag is what switches the number conversion between the two sets
    // of rules here.
    f.heap().setCaseSensitive(true);
    EXPECT_TRUE(std::isnan(f.runtime.popNumber()));
    for (int i = 0; i < 4; ++i)
        stack.push(f.heap().number(i));
    // Truncation only shrinks: asked for 4 or 7 with 4 values on the stack, it leaves the size at
    // 4 and pads nothing.
    f.runtime.truncateArgumentStack(4);
    f.runtime.truncateArgumentStack(7);
    EXPECT_EQ(stack.size(), 4u);
    f.runtime.truncateArgumentStack(1);
    EXPECT_EQ(stack.size(), 1u);
    // The value left is the bottom one, 0. The version-7 rules are still on, so an empty stack
    // would have given NaN instead.
    EXPECT_EQ(f.runtime.popNumber(), 0);
}

} // namespace
} // namespace coreplayer::test::actions
