/*
 * Test doubles stand in for the runtime's debugger, native functions and action manager, each
 * noting calls in public members that a test reads back. The fixture registers its runtime with
 * the display tree on construction, but the debugger is attached only through connectDebugger().
 * It creates no manager: a test that needs one passes its own to the runtime.
 */
#pragma once
// The legacy runtime over the display-tree fixture's player, heap and
// registry, with a debugger connection that records what reaches it and a
// native handler whose calls the tests script.

#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "player/core/platform/TestPlayer.h"
#include "player/core/services/ConsoleMessages.h"
#include "player/display/actions/ActionContext.h"
#include "player/display/actions/LegacyActions.h"
#include "tests/player/display/DisplayTreeTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace coreplayer::test::actions {

// Each kind of report has its own list, so order is kept within a kind but not between kinds. Of
// the strings passed in, only trace lines are kept.
class RecordingDebugger final : public DebuggerConnection {
public:
    void sendMessage(int id, const std::vector<std::string>&) override { messages.push_back(id); }
    void sendTrace(const std::string& line) override { traces.push_back(line); }
    void sendEvent(int event, const std::string&) override { events.push_back(event); }
    void objectConstructed(legacy::ScriptObject& object) override { constructed.push_back(&object); }

    std::vector<int> messages;
    // Plain pointers: being listed here does not keep an object alive.
    std::vector<legacy::ScriptObject*> constructed;
    std::vector<std::string> traces;
    std::vector<int> events;
};

// Each call runs 'body' with the call.
class ScriptedNatives final : public legacy::NativeHandler {
public:
    void call(legacy::NativeCall& call) override
    {
        // Counted before the body runs, so the body sees its own call included: 1 during the
        // first.
        ++calls;
        // An empty std::function throws when called; without a body the call is only counted.
        if (body)
            body(call);
    }
    std::function<void(legacy::NativeCall&)> body;
    int calls = 0;
};

// A manager whose state the test sets, counting its runs; 'onRun' sees each.
class TestManager final : public DoActionsManager {
public:
    bool isActive() const override { return active; }
    bool isExecuting() const override { return executing; }
    bool suspendRequested() const override { return suspend; }
    bool insideRun() const override { return inside; }
    bool onActionThread() const override { return actionThread; }
    bool onOwnExecutionContext() const override { return ownContext; }
    // Runs no queued actions and leaves the state flags alone: 'executing' stays false during a
    // run unless 'onRun' sets it.
    void runActions(int flag) override
    {
        ++runs;
        if (onRun)
            onRun(flag);
    }
    int processPending(int) override { return pump; }
    void continueSuspended(bool step) override { continued.push_back(step); }

    bool active = true, executing = false, suspend = false;
    bool inside = false, actionThread = false, ownContext = false;
    // Returned unchanged by each processPending call; it does not count down.
    int pump = 0;
    int runs = 0;
    std::vector<bool> continued;
    std::function<void(int flag)> onRun;
};

struct LegacyActionsFixture {
    LegacyActionsFixture(int32_t version = 10)
        : tree(KKgc::GCConfig(), version)
        , runtime(*tree.player, tree.player->legacyHeap(), tree.registry)
    {
        tree.player->displayTree().legacyActions = &runtime;
    }
    // The debugger is destroyed before the tree declared ahead of it, so the player must drop its
    // pointer first.
    ~LegacyActionsFixture() { tree.player->setDebuggerConnection(nullptr); }

    legacy::ScriptHeap& heap() { return tree.player->legacyHeap(); }
    TestPlayer& player() { return static_cast<TestPlayer&>(*tree.player); }
    void connectDebugger() { tree.player->setDebuggerConnection(&debugger); }
    // A native function of 'natives' with id 'id'.
    legacy::ScriptObject* function(int32_t id = 1) { return heap().makeNativeFunction(&natives, id); }

    // Declared before the runtime, whose constructor takes the tree's player, heap and registry.
    TreeFixture tree;
    RecordingDebugger debugger;
    ScriptedNatives natives;
    LegacyActions runtime;
};

} // namespace coreplayer::test::actions
