#pragma once
// The legacy engine's running state of one player: the register, local and
// argument stacks, the chain of running activations (ActionContext), the
// run of the four action queues after a frame or a script call, the
// debugger's hold on that run, and the call protocol by which the player
// and the natives call legacy functions.
//
// This player has no interpreter for legacy action bytecode. The run
// therefore goes through the DoActionsManager only for a debugger that
// holds or watches the player; otherwise the queued blocks are dropped
// (counted: frameStep answers how many were queued and how many dropped).
// Only native functions can be called: a function object without a native
// routine is not called and its call answers undefined.
//
// Made by the player's session over the player's heap and the session's
// timeline registry; the display tree's state names it (legacyActions) for
// the code that queues and calls.

#include "legacy/objects/ScriptAtom.h"
#include "legacy/objects/ValueStack.h"
#include "player/display/actions/CurrentMovie.h"
#include "player/display/actions/DoActionsManager.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace legacy {
class ScriptHeap;
class ScriptObject;
struct ScriptObjectHandle;
} // namespace legacy

namespace coreplayer {

class ActionContext;
class CorePlayer;
class IntervalTimer;
class ScriptPlayer;
class ScriptThread;
struct TimelineRegistry;

class LegacyActions {
public:
    // The recursion limit of a root player and of any other.
    static constexpr int32_t kRootRecursionLimit = 256;
    static constexpr int32_t kRecursionLimit = 175;
    // The most deferred calls kept at once.
    static constexpr size_t kMaxDeferredCalls = 2048;
    // The debugger event of a call refused at the recursion limit.
    static constexpr int kRecursionLimitEvent = 1;

    LegacyActions(CorePlayer& player, legacy::ScriptHeap& heap, TimelineRegistry& registry);
    ~LegacyActions();
    LegacyActions(const LegacyActions&) = delete;
    LegacyActions& operator=(const LegacyActions&) = delete;

    // The player's runtime, when its session made one.
    static LegacyActions* of(CorePlayer& player);

    CorePlayer& player() const { return m_player; }
    legacy::ScriptHeap& heap() const { return m_heap; }
    TimelineRegistry& registry() const { return m_registry; }
    legacy::ValueStack& registerStack() { return m_registers; }
    legacy::ValueStack& localStack() { return m_locals; }
    // Arguments are pushed last first (the first on top); a call pops its
    // arguments and pushes one result.
    legacy::ValueStack& argumentStack() { return m_arguments; }

    // ---- Activations ----
    ActionContext* currentContext() const { return m_current; }
    int32_t contextDepth() const { return m_depth; }
    // The running code's content version: the current context's, else the heap's.
    int32_t contentVersion() const;
    // Makes 'context' (made on this runtime) the current one.
    void pushActionContext(std::unique_ptr<ActionContext> context);
    // Deletes the current context (its blocks are released) and makes the
    // previous one current; nothing without one. When none remains, the
    // collector's zero-count table is reaped at once, unless the manager
    // runs on its own execution context.
    void popActionContext();

    // ---- Running the queues ----
    // The manager the run goes through (the runtime's own, never active,
    // until the debugger installs its own; not owned).
    DoActionsManager& manager() const { return *m_manager; }
    void setManager(DoActionsManager* manager) { m_manager = manager ? manager : &m_ownManager; }
    // The debugger agent's hooks: hold the run (queued actions then go to
    // the manager even without a connection), release it (continuing a
    // stopped run, by one step when 'step'), and run what is held.
    void debuggerHoldActions() { m_hold = true; }
    void debuggerReleaseActions(bool step);
    int debuggerRunHeld();
    bool holdsActions() const { return m_hold; }
    // The player stands in the debugger: queued lists wait.
    void setStopped(bool stopped) { m_stopped = stopped; }
    bool stopped() const { return m_stopped; }
    // Refuses the run (and the search for the movie of running code) while set.
    void setBusy(bool busy) { m_busy = busy; }
    bool busy() const { return m_busy; }
    // The platform services' own state word: while it is not 0 the platform
    // is in the middle of work of its own and queued lists are dropped, not run.
    void setPlatformState(uint32_t state) { m_platformState = state; }
    uint32_t platformState() const { return m_platformState; }
    // Input restriction: while a judge is set, a broadcast mouse or key
    // event reaches only clips whose object exists and whose movie's
    // security context the judge lets it reach (movies keep their contexts
    // opaque: the player that made them judges them). None: no restriction.
    using InputJudge = std::function<bool(const void* securityContext)>;
    void setInputRestriction(InputJudge judge) { m_inputJudge = std::move(judge); }
    bool restrictsInput() const { return bool(m_inputJudge); }
    // Where the global objects of a security context come from (made on
    // first ask for content of the given version); none: `_global` stays
    // whatever the heap has.
    using GlobalObjectsSource = std::function<legacy::ScriptObject*(const void* securityContext, int32_t contentVersion)>;
    void setGlobalObjectsSource(GlobalObjectsSource source) { m_globalObjects = std::move(source); }
    // The globals of the context of 'movie'; null without a source or for a
    // movie without a context.
    legacy::ScriptObject* globalObjectsOf(const ScriptPlayer& movie) const;
    // Whether code of the context 'running' may reach an object made by
    // code of the context 'owner' (two different contexts, neither null);
    // the player that made the contexts judges them. None: it may.
    using ObjectAccessJudge = std::function<bool(const void* running, const void* owner)>;
    void setObjectAccessJudge(ObjectAccessJudge judge) { m_accessJudge = std::move(judge); }
    // Whether the running code (the heap's current security context) may
    // reach 'object': always for an object made outside any context, by
    // code of no context or of the same context; else as the judge says.
    bool canAccessObject(const legacy::ScriptObject& object) const;

    // ---- The current movies (CurrentMovieScope sets them) ----
    CurrentMovieSlot& rulesMovieSlot() { return m_rulesMovie; }
    CurrentMovieSlot& codeMovieSlot() { return m_codeMovie; }
    // The content version whose rules apply: the rules movie's, else contentVersion().
    int32_t rulesVersion() const;
    // The movie of level 0; null without one.
    ScriptPlayer* rootMovie() const;

    enum class Run {
        Pumped,    // the debugger's pump asked the runner to return
        Ran,       // the manager ran the lists
        Waiting,   // the player is stopped in the debugger: the lists stay
        Dropped,   // the conditions failed: the lists were emptied
    };
    // Runs the queued lists now (through the manager, 'flag' passed on),
    // or leaves or drops them, as the debugger's state says.
    Run doActions(int flag);
    // Empties the four lists.
    void clearActionLists();

    // What one frame's run found on the lists: the blocks and calls still
    // queued, and how many of them were dropped unrun.
    struct FrameCounts {
        size_t queued = 0;
        size_t dropped = 0;
    };
    // Once per frame after the timelines and enterFrame: the clip objects'
    // handler masks are brought up to date when a store made them stale,
    // the loader's event blocks go before the other clip events, and the
    // lists are run.
    FrameCounts frameStep();
    // Delivers clip event 'flag' to every timeline of the registry (see
    // setInputRestriction); with 'runNow', when any of them queued something,
    // the lists run at once and the player takes an update step. True when
    // something was queued.
    bool broadcastClipEvent(uint32_t flag, bool runNow);

    // ---- Calls ----
    struct Call {
        legacy::ScriptObject* thisObject = nullptr;
        ScriptThread* timeline = nullptr;
        // The method's name; empty: none.
        std::string_view name;
        int32_t argumentCount = 0;
        bool construct = false;
        legacy::ScriptObject* function = nullptr;
        // Construct calls on a timeline run its construct clip events first.
        bool constructActions = false;
    };
    // Pops the call's arguments from the argument stack, calls, and pushes
    // the one result: the native's result, `this` for a construct call,
    // undefined when nothing was called. True when a script body was
    // queued (never here: there is no interpreter), so that the caller runs
    // the queued actions.
    bool callMethod(const Call& call);
    // callMethod, then the queued actions run when a body was queued.
    bool callMethodAndRun(const Call& call);
    // callMethodAndRun with 'args' pushed (last first) as the call's
    // arguments; the one result is popped and answered.
    legacy::ScriptAtom callWithArguments(Call call, std::span<const legacy::ScriptAtom> args);
    // Sends 'eventName' with 'args' through the object's "broadcastMessage"
    // method; true when it answered the Boolean true. Clip references to
    // clips that are gone go as null.
    bool broadcastMessage(legacy::ScriptObject* object, const legacy::ScriptAtom& eventName, std::span<const legacy::ScriptAtom> args);
    // Set for good once a call reached the recursion limit (or a prototype
    // walk its own): no further call is made.
    bool scriptAborted() const;
    int32_t recursionLimit() const;
    int32_t nativeDepth() const { return m_nativeDepth; }

    // ---- Deferred calls ----
    // A method call kept for later (a call that reached the player while
    // the debugger holds its action thread); its arguments are popped now.
    // Past kMaxDeferredCalls records the call is dropped; false then.
    bool addDeferredCall(const Call& call);
    // A firing of 'timer' that came while script ran, kept so that the
    // timer completes it at the end of the run (its deferredCompletion).
    // Past kMaxDeferredCalls records it is dropped; false then.
    bool addDeferredInterval(IntervalTimer& timer);
    // The timer goes (the player's interval manager says so before it
    // deletes one): its records are done and never reach it.
    void markIntervalDeferredCallsDone(const IntervalTimer& timer);
    size_t deferredCallCount() const { return m_deferred.size(); }
    // With a debugger connected every deferred record not yet done is
    // made: an interval's completion, or the call (a dead `this` or
    // timeline drops it) with its queued actions run. Without one they are
    // dropped. Every record goes.
    void runDeferredCalls();

    // ---- The argument stack ----
    // The top value popped as a number (undefined: NaN in content before 7).
    double popNumber();
    // Shortens the stack to n entries; nothing when it holds n or fewer.
    void truncateArgumentStack(uint32_t n) { m_arguments.truncate(n); }

    // ---- Trace ----
    // Where the trace text goes besides the platform output and the
    // debugger: the telemetry's ".trace" metric (none: telemetry is off).
    static constexpr const char* kTraceMetric = ".trace";
    void setTelemetryTrace(std::function<void(const char* name, std::string_view text)> sink) { m_telemetryTrace = std::move(sink); }
    // A trace line: to the platform's trace output when the configuration
    // enables error reporting or the trace file, to the telemetry as
    // ".trace", and to a connected debugger always.
    void trace(std::string_view text);

private:
    // A deferred method call: weak handles (a dead `this` or timeline drops
    // the call; the timeline by its clip object), and its arguments in
    // m_deferredArguments from 'firstArgument', in argument order.
    // An interval record names only its timer.
    struct DeferredCall {
        IntervalTimer* interval = nullptr;
        bool done = false;
        legacy::ScriptObjectHandle* thisObject = nullptr;
        legacy::ScriptObjectHandle* timeline = nullptr;
        legacy::ScriptObjectHandle* function = nullptr;
        std::string name;
        int32_t argumentCount = 0;
        bool construct = false;
        uint32_t firstArgument = 0;
    };
    bool debuggerConnected() const;
    bool playerHasVm() const;
    void debuggerEvent(int kind);
    // Pops 'count' arguments into 'out' (argument 0 first).
    void popArguments(int32_t count, legacy::ValueStack& out);
    void updateClipEventMasks();
    bool inputReaches(const ScriptThread& timeline) const;

    CorePlayer& m_player;
    legacy::ScriptHeap& m_heap;
    TimelineRegistry& m_registry;
    legacy::ValueStack m_registers;
    legacy::ValueStack m_locals;
    legacy::ValueStack m_arguments;
    ActionContext* m_current = nullptr;
    int32_t m_depth = 0;
    int32_t m_nativeDepth = 0;
    bool m_scriptAborted = false;
    DoActionsManager m_ownManager;
    DoActionsManager* m_manager = &m_ownManager;
    bool m_hold = false;
    bool m_stopped = false;
    bool m_busy = false;
    uint32_t m_platformState = 0;
    InputJudge m_inputJudge;
    GlobalObjectsSource m_globalObjects;
    ObjectAccessJudge m_accessJudge;
    std::vector<DeferredCall> m_deferred;
    // The records runDeferredCalls is making (a timer removed meanwhile is
    // marked done there too).
    std::vector<DeferredCall>* m_runningDeferred = nullptr;
    // The arguments of the deferred calls, in order, counted and rooted.
    legacy::ValueStack m_deferredArguments;
    std::function<void(const char*, std::string_view)> m_telemetryTrace;
    CurrentMovieSlot m_rulesMovie;
    CurrentMovieSlot m_codeMovie;
};

} // namespace coreplayer
