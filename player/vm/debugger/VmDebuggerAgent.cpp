// The agent's life, what the debugger base calls, modules and breakpoints,
// and the values the tool names.

#include "player/vm/debugger/VmDebuggerAgent.h"

#include "base/ScopedCount.h"
#include "player/vm/debugger/DebuggerPeer.h"
#include "player/vm/debugger/ValueRecords.h"
#include "player/vm/debugger/WatchRecord.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "scriptblocks/player/ids/StackOverflowErrorIds.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/debugger/DebugFrame.h"
#include "vm/core/debugger/SourceFile.h"
#include "vm/core/debugger/TvxFile.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/CallStackEntry.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/frames/StackTrace.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace coreplayer {

using namespace qorex;

namespace {

constexpr uint32_t kListCapacity = 4;

std::string lowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

VmDebuggerAgent* VmDebuggerAgent::create(PlayerOxmCore* core)
{
    auto* agent = new (core->gc(), Debugger::allocFlags()) VmDebuggerAgent(core);
    agent->setCodeModel(&agent->m_codeModel);
    return agent;
}

// The core's debugger hook is defined with the agent it makes, so the VM
// core below needs nothing of the debugger.
Debugger* PlayerOxmCore::createDebugger(int32_t)
{
    if (!m_debugging)
        return nullptr;
    return VmDebuggerAgent::create(this);
}

VmDebuggerAgent::VmDebuggerAgent(PlayerOxmCore* core)
    : Debugger(core, TraceLevel::Off)
    , m_exported(core->gc())
    , m_watches(core->gc(), kListCapacity)
    , m_modules(core->gc(), kListCapacity)
{
}

VmDebuggerAgent::~VmDebuggerAgent()
{
    setCodeModel(nullptr);
}

bool VmDebuggerAgent::gcTrace(KKgc::GC* gc, size_t cursor)
{
    Debugger::gcTrace(gc, cursor);
    m_exported.gcTrace(gc);
    m_watches.gcTrace(gc);
    m_modules.gcTrace(gc);
    return false;
}

PlayerOxmCore* VmDebuggerAgent::playerCore() const { return static_cast<PlayerOxmCore*>(core()); }

bool VmDebuggerAgent::setEnabled(bool enabled)
{
    bool old = m_enabled;
    m_enabled = enabled;
    return old;
}

// ---- What the debugger base calls. ----

void VmDebuggerAgent::stop()
{
    // Only an enabled agent with a connected tool stops.
    if (!m_enabled)
        return;
    if (!m_peer || !m_peer->isConnected()) {
        m_enabled = false;
        return;
    }
    // A request's script code reached a stop: no nested stop.
    if (m_inDebugger) {
        restoreStepping();
        return;
    }
    // The reason is read before anything of the stop changes it.
    const bool requested = std::exchange(m_stopRequested, false);
    const int32_t reason = lineStopReason(requested, !requested && watchChanged());
    // Script time does not pass while the tool holds the script.
    {
        base::ScopedFlag stopped(m_inDebugger);
        playerCore()->suspendScriptTimer();
        if (m_peer->registeredMovieCount() > 0) {
            writeStopNotice(reason);
            m_peer->runSuspendedLoop();
        }
        playerCore()->resumeScriptTimer();
    }
    // Exported ids end with the stop; watches are read again.
    m_exported.clear(this);
    refreshWatches();
    if (!m_peer->isConnected())
        m_enabled = false;
}

int32_t VmDebuggerAgent::lineStopReason(bool requested, bool watched)
{
    // A halt or a fault: the transport knows which.
    if (requested)
        return BreakReason::kNone;
    if (watched)
        return BreakReason::kWatch;
    DebugFrame* top = frameAt(0);
    SourceFile* file;
    int32_t line;
    if (top && top->sourceLocation(&file, &line) && file->hasBreakpoint(line))
        return BreakReason::kBreakpoint;
    return BreakReason::kStep;
}

void VmDebuggerAgent::writeStopNotice(int32_t reason)
{
    std::vector<StopFrame> frames;
    for (int32_t i = 0, n = frameCount(); i < n; ++i) {
        DebugFrame* frame = frameAt(i);
        if (!frame)
            break;
        StopFrame entry;
        SourceFile* file;
        int32_t line;
        if (frame->sourceLocation(&file, &line)) {
            entry.moduleId = moduleIdOf(file);
            entry.line = line;
        }
        entry.word = uint32_t(entry.line) << 16 | (uint32_t(entry.moduleId) & 0xFFFF);
        MethodInfo* method = frame->entry()->method();
        entry.method = method ? utf8Text(method->getMethodName()) : utf8Text(frame->entry()->label());
        frames.push_back(std::move(entry));
    }
    const Atom self = frameThis(0);
    const uint32_t thisId = isObjectAtom(self) ? m_exported.exportValue(this, self) : 0;
    m_peer->sendStopNotice(reason, thisId, frames);
}

bool VmDebuggerAgent::filterException(Exception* e, bool willBeCaught)
{
    // Only while enabled, connected and not reporting already; flagged exceptions and those outside script code are not reported.
    // A throw in the tool's own evaluation is its answer, not an event.
    if (!m_enabled || m_reporting || m_inDebugger || !m_peer || !m_peer->isConnected()
        || e->hasFlag(Exception::kNeverCaught | Exception::kNoTelemetry) || core()->hasNoScriptFrames())
        return false;
    base::ScopedFlag reporting(m_reporting);
    PlayerOxmCore* c = playerCore();
    Atom value = e->atom();
    std::string text;
    ExceptionFrame frame(c);
    try {
        // A stack overflow is reported by its message alone.
        Toplevel* toplevel = toplevelOf(value);
        bool overflow = toplevel && isObjectAtom(value)
            && c->isType(value, c->playerLibraryPool()->getClassTraits(
                                    scriptblocks::player::classes::StackOverflowError::id)->instanceTraits());
        if (overflow)
            value = toplevel->getPublicProperty(value, c->strings().internStringLatin1("message"));
        // The text: the value and its stack trace.
        text = utf8Text(c->atomToString(value));
        if (e->stackTrace())
            text += "\n" + utf8Text(e->stackTrace()->format(c));
        // The value's record, except for an overflow.
        legacy::ByteBuffer bytes;
        if (!overflow) {
            bytes.writeU8(willBeCaught ? 1 : 0);
            RecordWriter(c, m_exported, this, bytes).value(0, "", 0, value);
        }
        m_peer->sendException(text, bytes);
    } catch (const ScriptException&) {
        frame.beginCatch();
        return false;
    }
    // A fault stop the transport asked for stops here, at the throw.
    if (m_stopRequested)
        stop();
    return true;
}

void VmDebuggerAgent::enterMethodHook(MethodEnv*)
{
    if (!m_enabled || m_inDebugger || !m_peer || !m_peer->isConnected())
        return;
    // A halt stops at the method's next line check, where the tool sees a
    // line and its variables.
    if (m_peer->takeHaltRequest())
        m_stopRequested = true;
}

void VmDebuggerAgent::processPool(PoolObject* pool, int32_t blockLength)
{
    Debugger::processPool(pool, blockLength);
    TvxFile* file = tvxFileOf(pool);
    int32_t first = moduleCount() + 1;
    for (int32_t i = 0, n = file ? file->sourceCount() : 0; i < n; ++i) {
        SourceFile* source = file->sourceAt(i);
        if (!moduleIdOf(source))
            m_modules.add(source);
    }
    if (!m_peer)
        return;
    if (!m_firstListSent) {
        m_firstListSent = true;
        m_peer->announceModules(1, moduleCount(), true);
    } else if (m_peer->isConnected() && moduleCount() >= first) {
        m_peer->announceModules(first, moduleCount() - first + 1, false);
    }
}

// ---- Modules and breakpoints. ----

SourceFile* VmDebuggerAgent::moduleSource(int32_t moduleId) const
{
    return moduleId >= 1 && moduleId <= moduleCount() ? m_modules.get(uint32_t(moduleId - 1)) : nullptr;
}

int32_t VmDebuggerAgent::moduleIdOf(const SourceFile* file) const
{
    int32_t index = file ? m_modules.indexOf(file) : -1;
    return index >= 0 ? index + 1 : 0;
}

int32_t VmDebuggerAgent::setBreakpoint(int32_t moduleId, int32_t line)
{
    SourceFile* source = moduleSource(moduleId);
    return source ? source->setBreakpoint(line) : 0;
}

int32_t VmDebuggerAgent::clearBreakpoint(int32_t moduleId, int32_t line)
{
    SourceFile* source = moduleSource(moduleId);
    return source ? source->clearBreakpoint(line) : 0;
}

void VmDebuggerAgent::clearAllBreakpoints()
{
    for (int32_t id = 1; id <= moduleCount(); ++id)
        moduleSource(id)->clearAllBreakpoints();
}

// ---- Values the tool names. ----

Atom VmDebuggerAgent::valueOfId(uint32_t id) const
{
    Atom value = m_exported.valueOf(id);
    return isObjectAtom(value) || isNamespaceAtom(value) ? value : kUndefinedAtom;
}

Atom VmDebuggerAgent::parseTypedValue(const TypedValue& value)
{
    PlayerOxmCore* c = playerCore();
    std::string type = lowerAscii(value.type);
    if (type == "object") {
        std::optional<uint64_t> id = parseObjectId(value.text, 10);
        return id && *id <= UINT32_MAX ? valueOfId(uint32_t(*id)) : kUndefinedAtom;
    }
    if (type == "string") {
        String* s = c->strings().newStringUTF8(value.text.data(), int32_t(value.text.size()));
        return s ? s->toAtom() : kUndefinedAtom;
    }
    if (type == "number") {
        String* s = c->strings().newStringUTF8(value.text.data(), int32_t(value.text.size()));
        return c->doubleToAtom(s ? c->atomToNumber(s->toAtom()) : 0.0);
    }
    if (type == "boolean")
        return booleanAtom(lowerAscii(value.text) == "true");
    if (type == "null")
        return kNullObjectAtom;
    return kUndefinedAtom;
}

Toplevel* VmDebuggerAgent::toplevelOf(Atom value)
{
    if (isObjectAtom(value))
        return atomPointer<OxmObject>(value)->vtable()->toplevel();
    for (int32_t i = 0, n = frameCount(); i < n; ++i) {
        Atom self = frameThis(i);
        if (isObjectAtom(self))
            return atomPointer<OxmObject>(self)->vtable()->toplevel();
    }
    return nullptr;
}

Atom VmDebuggerAgent::frameThis(int32_t index)
{
    DebugFrame* frame = frameAt(index);
    Atom self = kUndefinedAtom;
    if (frame)
        frame->receiver(&self);
    return self;
}

} // namespace coreplayer
