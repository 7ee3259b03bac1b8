/*
 * Decides, each time queued actions are due, whether they run, wait or are dropped, and keeps the
 * chain of activations and the access checks that running code relies on. A frame step or a clip
 * event broadcast fills or merges the queues and then calls doActions, which lets the debugger's
 * manager act first and tests the runtime's state before handing the lists over. With the
 * runtime's own manager in place that test fails, so the lists are emptied. Judges and sources set
 * from outside are optional, and without them access is allowed and input is unrestricted.
 */
#include "player/display/actions/LegacyActions.h"

#include "gc/collector/GC.h"
#include "gc/collector/ZeroCountTable.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/intervals/IntervalMgr.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/services/ConsoleMessages.h"
#include "player/display/actions/ActionContext.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/ScriptThread.h"
#include "player/display/timeline/ClipEvents.h"
#include "player/display/timeline/TimelineList.h"
#include "player/display/timeline/TimelineRegistry.h"

#include <string>

namespace coreplayer {

LegacyActions::LegacyActions(CorePlayer& player, legacy::ScriptHeap& heap, TimelineRegistry& registry)
    : m_player(player)
    , m_heap(heap)
    , m_registry(registry)
    , m_registers(heap)
    , m_locals(heap)
    , m_arguments(heap)
    , m_deferredArguments(heap)
{
    // The hook captures this runtime, so the destructor must clear it. It lets a timer's deferred
    // records be marked done before the timer is deleted.
    if (IntervalMgr* intervals = player.intervals())
        intervals->setRemovalHook(this, [this](const IntervalTimer& timer) { markIntervalDeferredCallsDone(timer); });
}

LegacyActions::~LegacyActions()
{
    if (IntervalMgr* intervals = m_player.intervals())
        intervals->clearRemovalHook(this);
    // Contexts still open are deleted here, while the stacks and the manager they may need still
    // exist.
    while (m_current)
        popActionContext();
}

LegacyActions* LegacyActions::of(CorePlayer& player) { return displayTreeOf(player).legacyActions; }

int32_t LegacyActions::rulesVersion() const
{
    const ScriptPlayer* movie = m_rulesMovie.movie();
    return movie ? movie->version() : contentVersion();
}

legacy::ScriptObject* LegacyActions::globalObjectsOf(const ScriptPlayer& movie) const
{
    if (!m_globalObjects || !movie.movieSecurityContext())
        return nullptr;
    return m_globalObjects(movie.movieSecurityContext(), movie.version());
}

bool LegacyActions::canAccessObject(const legacy::ScriptObject& object) const
{
    const void* owner = object.securityContext();
    const void* running = m_heap.currentSecurityContext();
    // The judge is asked only about two different, known contexts; every other case is allowed.
    if (!owner || !running || owner == running || !m_accessJudge)
        return true;
    return m_accessJudge(running, owner);
}

ScriptPlayer* LegacyActions::rootMovie() const
{
    TimelineListIterator timelines(m_registry.timelines);
    while (ListedTimeline* listed = timelines.next()) {
        auto* movie = dynamic_cast<ScriptPlayer*>(listed);
        if (movie && movie->isMovieRoot() && movie->depth() == 0 && movie->displayNode())
            return movie;
    }
    return nullptr;
}

int32_t LegacyActions::contentVersion() const { return m_current ? m_current->version() : m_heap.contentVersion(); }

void LegacyActions::pushActionContext(std::unique_ptr<ActionContext> context)
{
    m_current = context.release();
    ++m_depth;
}

void LegacyActions::popActionContext()
{
    ActionContext* context = m_current;
    if (!context)
        return;
    // The previous context is read and made current before the delete, so nothing that runs during
    // the deletion sees the dying one as current.
    m_current = context->previous();
    --m_depth;
    delete context;
    // Only the outermost pop reaps; a nested one leaves the table alone because outer code is
    // still running.
    if (!m_current && m_heap.collects() && !m_manager->onOwnExecutionContext())
        m_heap.collector().zeroCountTable().reap(true);
}

bool LegacyActions::debuggerConnected() const { return m_player.debuggerConnection() != nullptr; }

bool LegacyActions::playerHasVm() const { return m_player.oxmCore() != nullptr; }

void LegacyActions::debuggerEvent(int kind)
{
    if (DebuggerConnection* debugger = m_player.debuggerConnection())
        debugger->sendEvent(kind, std::string());
}

void LegacyActions::debuggerReleaseActions(bool step)
{
    m_hold = false;
    if (m_stopped)
        m_manager->continueSuspended(!step);
}

int LegacyActions::debuggerRunHeld()
{
    if (m_manager->isActive())
        m_player.refreshViewAfterDebuggerStop();
    return m_manager->processPending(0);
}

LegacyActions::Run LegacyActions::doActions(int flag)
{
    // Pending debugger requests come first; a non-zero answer returns with the lists untouched, so
    // they are still there for a later run.
    if (m_manager->processPending(0) != 0)
        return Run::Pumped;
    // The connection state: 1 while a debugger is connected.
    const int connection = debuggerConnected() ? 1 : 0;
    // A connection or a hold is enough by itself, but both together fail when the player has a VM.
    // For example, connected without a hold passes this part, a hold without a connection passes
    // too, and neither fails. The manager must also be active and idle, and the runtime neither
    // busy nor in platform work.
    const bool runs = (connection != 0 || m_hold) && !(connection == 1 && m_hold && playerHasVm()) && m_manager->isActive()
        && !m_busy && !m_manager->isExecuting() && m_platformState == 0 && !m_manager->suspendRequested();
    if (!runs) {
        clearActionLists();
        return Run::Dropped;
    }
    // Tested after the conditions above, so a stopped player keeps its lists only when they could
    // otherwise have run.
    if (m_stopped)
        return Run::Waiting;
    m_manager->runActions(flag);
    return Run::Ran;
}

void LegacyActions::clearActionLists()
{
    for (ActionList& list : m_registry.queues)
        list.dropLegacyEntries();
}

void LegacyActions::updateClipEventMasks()
{
    TimelineListIterator timelines(m_registry.timelines);
    while (ListedTimeline* listed = timelines.next()) {
        auto* timeline = dynamic_cast<ScriptThread*>(listed);
        // Null for a listed timeline of another type and for one whose clip object does not exist
        // yet; both are skipped.
        if (legacy::ClipScriptObject* object = timeline ? timeline->clipObject() : nullptr)
            object->setEventMask(timeline->clipEventMask());
    }
}

LegacyActions::FrameCounts LegacyActions::frameStep()
{
    if (m_heap.clipEventMasksDirty()) {
        updateClipEventMasks();
        m_heap.setClipEventMasksDirty(false);
    }
    ActionList* queues = m_registry.queues;
    // Joined before the run so that the blocks of the second event queue come ahead of those
    // already in the first.
    queues[TimelineRegistry::kEventQueues[0]].prependList(queues[TimelineRegistry::kEventQueues[1]]);
    FrameCounts counts;
    // Counted before doActions, which may empty the lists. With 2, 0, 3 and 1 entries queued is 6,
    // and dropped is 6 after a dropped run but 0 when the lists ran or wait.
    for (int i = 0; i < TimelineRegistry::kQueues; ++i)
        counts.queued += queues[i].legacyCount();
    if (doActions(0) == Run::Dropped)
        counts.dropped = counts.queued;
    return counts;
}

namespace {

// The events that input restriction holds back.
constexpr uint32_t kInputEvents = clipevents::kMouseMove | clipevents::kMouseDown | clipevents::kMouseUp | clipevents::kKeyDown | clipevents::kKeyUp;

} // namespace

// Call this only while an input judge is set, since it is invoked without a check.
bool LegacyActions::inputReaches(const ScriptThread& timeline) const
{
    const void* context = timeline.securityContext();
    return timeline.clipObject() && context && m_inputJudge(context);
}

bool LegacyActions::broadcastClipEvent(uint32_t flag, bool runNow)
{
    // Other events, such as those outside the mouse and key flags, pass even while input is
    // restricted.
    const bool held = m_inputJudge && (flag & kInputEvents) != 0;
    bool queued = false;
    TimelineListIterator timelines(m_registry.timelines);
    while (ListedTimeline* listed = timelines.next()) {
        auto* timeline = dynamic_cast<ScriptThread*>(listed);
        if (!timeline || (held && !inputReaches(*timeline)))
            continue;
        // The call stands left of the || so that it is made for each timeline, even after an
        // earlier one has queued something.
        queued = timeline->handleClipEvent(flag) || queued;
    }
    // The answer tells only that something was queued; doActions may still have dropped it.
    if (queued && runNow) {
        doActions(0);
        DoPlay(&m_player, 1, 0);
    }
    return queued;
}

void LegacyActions::trace(std::string_view text)
{
    const GlobalsSettings& settings = m_player.globals().settings();
    // Copied into a string because the view need not end in a null character, which the C string
    // passed on requires.
    if (settings.errorReportingEnable || settings.traceOutputFileEnable)
        m_player.traceOutput(std::string(text).c_str());
    if (m_telemetryTrace)
        m_telemetryTrace(kTraceMetric, text);
    if (DebuggerConnection* debugger = m_player.debuggerConnection())
        debugger->sendTrace(std::string(text));
}

} // namespace coreplayer
