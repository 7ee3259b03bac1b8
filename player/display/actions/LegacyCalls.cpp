// The call protocol of legacy functions: finding the function and its
// `this`, the recursion limit, construction, native calls with their
// arguments popped from the argument stack, deferred calls and broadcasts.

#include "player/display/actions/LegacyActions.h"

#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/core/intervals/IntervalTimer.h"
#include "player/core/player/CorePlayer.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/runner/ScriptThread.h"

#include <array>
#include <cmath>
#include <utility>

namespace coreplayer {

namespace {

using legacy::ScriptAtom;
using legacy::ScriptObject;

// Arguments up to this many are copied to the machine stack for the call;
// more go to a value stack of their own (a root, counted).
constexpr int32_t kStackArguments = 32;
// Attributes of the members a construct call sets.
constexpr uint16_t kConstructorAttributes = 257;
constexpr uint16_t kHiddenConstructorAttributes = 129;

ScriptAtom nameOf(legacy::ScriptHeap& heap, std::string_view text)
{
    ScriptAtom name;
    name.setName(heap, text);
    return name;
}

} // namespace

bool LegacyActions::scriptAborted() const { return m_scriptAborted || m_heap.actionsDisabled(); }

int32_t LegacyActions::recursionLimit() const { return m_player.isRootPlayer() ? kRootRecursionLimit : kRecursionLimit; }

void LegacyActions::popArguments(int32_t count, legacy::ValueStack& out)
{
    for (int32_t i = 0; i < count; ++i)
        out.push(m_arguments.pop());
}

bool LegacyActions::callMethod(const Call& call)
{
    const int32_t given = std::max(call.argumentCount, 0);
    auto refuse = [&](const ScriptAtom& result) {
        m_arguments.release(std::min<uint32_t>(uint32_t(given), m_arguments.size()));
        m_arguments.push(result);
        return false;
    };
    if (scriptAborted())
        return refuse(ScriptAtom());
    // A call while the debugger holds the action thread waits for the run's end.
    if (m_manager->insideRun() && !m_manager->onActionThread()) {
        addDeferredCall(call);
        m_arguments.push(ScriptAtom());
        return false;
    }

    // The function and its `this`.
    ScriptAtom function;
    ScriptObject* self = call.thisObject;
    if (call.function) {
        function = ScriptAtom::object(call.function);
    } else if (!call.name.empty() && self) {
        if (!self->lookupMember(nameOf(m_heap, call.name), function))
            return refuse(ScriptAtom());
    } else if (!call.name.empty()) {
        // A variable of the timeline: its clip object, then `_global`.
        ScriptObject* clip = call.timeline ? call.timeline->ensureClipObject(m_heap) : nullptr;
        const ScriptAtom name = nameOf(m_heap, call.name);
        if (clip && clip->lookupMember(name, function))
            self = clip;
        else if (m_heap.global()->lookupMember(name, function))
            self = m_heap.global();
        else
            return refuse(ScriptAtom());
    } else {
        function = ScriptAtom::object(call.thisObject);
        self = nullptr;
    }

    if (m_depth >= recursionLimit() || m_nativeDepth >= recursionLimit()) {
        debuggerEvent(kRecursionLimitEvent);
        m_scriptAborted = true;
        return refuse(ScriptAtom());
    }
    ScriptObject* callee = function.objectValue();
    if (!callee)
        return refuse(ScriptAtom());

    if (call.construct) {
        if (!call.function || !self)
            self = m_heap.makeObject();
        if (ScriptObject* proto = callee->getMember("prototype").objectValue())
            self->setProto(proto);
        if (!m_heap.caseSensitive())
            self->setMemberByName("constructor", ScriptAtom::object(callee), kConstructorAttributes);
        self->setMemberByName("__constructor__", ScriptAtom::object(callee), kHiddenConstructorAttributes);
        if (call.timeline) {
            // Construct actions that destroy the timeline end the call.
            if (call.constructActions && !call.timeline->runConstructActions())
                return refuse(ScriptAtom());
            call.timeline->copyPendingVariables();
        }
    }

    const int32_t count = std::min<int32_t>(given, int32_t(m_arguments.size()));
    // No native routine: nothing is called (there is no interpreter for
    // script functions), construct calls included.
    if (!callee->isFunction() || !callee->nativeMethod()->handler)
        return refuse(ScriptAtom());

    ScriptAtom result;
    // The arguments live on the machine stack (scanned) or on a value stack.
    std::array<ScriptAtom, kStackArguments> onStack;
    std::unique_ptr<legacy::ValueStack> spilled;
    std::span<const ScriptAtom> args;
    if (count <= kStackArguments) {
        for (int32_t i = 0; i < count; ++i)
            onStack[size_t(i)] = m_arguments.pop();
        args = std::span<const ScriptAtom>(onStack.data(), size_t(count));
    } else {
        spilled = std::make_unique<legacy::ValueStack>(m_heap);
        popArguments(count, *spilled);
        args = std::span<const ScriptAtom>(spilled->at(0), size_t(count));
    }
    m_arguments.release(uint32_t(given - count));
    // The limit was tested above: at most recursionLimit() calls are in progress.
    ++m_nativeDepth;
    legacy::NativeCall native { m_heap, self, 0, args, result };
    native.isConstruct = call.construct;
    native.callee = callee;
    native.movie = call.timeline;
    legacy::callNative(native);
    --m_nativeDepth;
    // A constructor may replace the new object or refuse it (undefined).
    if (call.construct)
        m_arguments.push(native.thisObject ? ScriptAtom::object(native.thisObject) : ScriptAtom());
    else
        m_arguments.push(result);
    return false;
}

bool LegacyActions::callMethodAndRun(const Call& call)
{
    const bool queued = callMethod(call);
    if (queued)
        doActions(1);
    return queued;
}

ScriptAtom LegacyActions::callWithArguments(Call call, std::span<const ScriptAtom> args)
{
    for (size_t i = args.size(); i-- > 0;)
        m_arguments.push(args[i]);
    call.argumentCount = int32_t(args.size());
    callMethodAndRun(call);
    return m_arguments.pop();
}

bool LegacyActions::broadcastMessage(ScriptObject* object, const ScriptAtom& eventName, std::span<const ScriptAtom> args)
{
    if (!object)
        return false;
    for (size_t i = args.size(); i-- > 0;) {
        const ScriptAtom& value = args[i];
        const bool goneClip = value.isMovieClip() && !value.toScriptThread();
        m_arguments.push(goneClip ? ScriptAtom::null() : value);
    }
    m_arguments.push(eventName);
    Call call;
    call.thisObject = object;
    call.name = "broadcastMessage";
    call.argumentCount = int32_t(args.size()) + 1;
    callMethodAndRun(call);
    const ScriptAtom answer = m_arguments.pop();
    return answer.isBoolean() && answer.booleanValue();
}

bool LegacyActions::addDeferredInterval(IntervalTimer& timer)
{
    if (m_deferred.size() >= kMaxDeferredCalls)
        return false;
    DeferredCall record;
    record.interval = &timer;
    m_deferred.push_back(std::move(record));
    return true;
}

void LegacyActions::markIntervalDeferredCallsDone(const IntervalTimer& timer)
{
    for (std::vector<DeferredCall>* records : { &m_deferred, m_runningDeferred }) {
        if (!records)
            continue;
        for (DeferredCall& record : *records)
            if (record.interval == &timer)
                record.done = true;
    }
}

bool LegacyActions::addDeferredCall(const Call& call)
{
    const int32_t count = std::min<int32_t>(std::max(call.argumentCount, 0), int32_t(m_arguments.size()));
    if (m_deferred.size() >= kMaxDeferredCalls) {
        m_arguments.release(uint32_t(count));
        return false;
    }
    DeferredCall record;
    record.thisObject = call.thisObject ? call.thisObject->getHandle() : nullptr;
    if (call.timeline)
        record.timeline = call.timeline->ensureClipObject(m_heap)->getHandle();
    record.function = call.function ? call.function->getHandle() : nullptr;
    record.name = std::string(call.name);
    record.argumentCount = count;
    record.construct = call.construct;
    record.firstArgument = m_deferredArguments.size();
    // Kept in argument order.
    popArguments(count, m_deferredArguments);
    m_deferred.push_back(std::move(record));
    return true;
}

void LegacyActions::runDeferredCalls()
{
    std::vector<DeferredCall> records;
    records.swap(m_deferred);
    std::vector<DeferredCall>* outer = std::exchange(m_runningDeferred, &records);
    if (debuggerConnected()) {
        // Indexed: what a record's call does may mark later ones done.
        for (size_t at = 0; at < records.size(); ++at) {
            DeferredCall& record = records[at];
            if (record.done)
                continue;
            record.done = true;
            if (record.interval) {
                record.interval->deferredCompletion();
                continue;
            }
            ScriptObject* self = record.thisObject ? record.thisObject->resolve() : nullptr;
            ScriptObject* clip = record.timeline ? record.timeline->resolve() : nullptr;
            ScriptThread* timeline = clip ? LegacyClips::timelineOf(clip) : nullptr;
            if ((record.thisObject && !self) || (record.timeline && !timeline))
                continue;
            // Pushed last first.
            for (int32_t i = record.argumentCount; i-- > 0;)
                m_arguments.push(*m_deferredArguments.at(record.firstArgument + uint32_t(i)));
            Call call;
            call.thisObject = self;
            call.timeline = timeline;
            call.name = record.name;
            call.argumentCount = record.argumentCount;
            call.construct = record.construct;
            call.function = record.function ? record.function->resolve() : nullptr;
            callMethodAndRun(call);
            m_arguments.pop();
        }
    }
    m_runningDeferred = outer;
    m_deferredArguments.truncate(0);
}

double LegacyActions::popNumber()
{
    const ScriptAtom value = m_arguments.pop();
    return legacy::atomToNumberCoerced(value, m_heap.rules());
}

} // namespace coreplayer
