// Construction, stepping and the line hook.

#include "gc/maps/AddressMap.h"
#include "vm/core/debugger/Debugger.h"

#include "vm/core/debugger/DebuggerCodeModel.h"
#include "vm/core/debugger/SourceFile.h"
#include "vm/core/debugger/TvxFile.h"
#include "vm/core/frames/CallStackEntry.h"
#include "vm/core/names/CountedRelease.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace qorex {

using KKgc::GC;

namespace {

constexpr uint32_t kPoolTableCapacity = 16;
constexpr uint32_t kTvxFileListCapacity = 128;

} // namespace

Debugger::Debugger(OxmCore* core, TraceLevel outputLevel, const base::Clock& clock)
    : m_outputLevel(outputLevel)
    , m_clock(clock)
    , m_startMillis(clock.nowMillis())
    , m_core(core)
    , m_tvxFiles(core->gc(), kTvxFileListCapacity)
    , m_poolTable(kPoolTableCapacity)
{
}

Debugger::~Debugger()
{
    m_busy = true;
    m_outputLevel = TraceLevel::Off;
    m_listenerLevel = TraceLevel::Off;
    releaseListener();
    m_busy = false;
    m_poolTable.clear();
}

void Debugger::releaseListener()
{
    // A listener dying in the same sweep may be finalized already: forget it.
    releaseAtomSlot(&m_listener);
}

uint32_t Debugger::allocFlags()
{
    return GC::kZero | GC::kContainsPointers | GC::kFinalize | GC::kExactlyTraced;
}

bool Debugger::gcTrace(GC* gc, size_t)
{
    gc->markAtom(m_listener);
    m_tvxFiles.gcTrace(gc);
    // Pools stay alive while their tables are here, so an address is never reused for another.
    for (uint32_t i = 0; i < m_poolTable.capacity(); ++i) {
        uintptr_t key = m_poolTable.entries()[i].key;
        if (key != KKgc::GCHashtable::kEmptyKey && key != KKgc::GCHashtable::kDeletedKey)
            gc->markPointer(reinterpret_cast<const void*>(key));
    }
    return false;
}

int32_t Debugger::currentDepth() const
{
    const CallStackEntry* entry = m_core->callStackTop();
    return entry ? entry->depth() : 0;
}

void Debugger::stepInto()
{
    m_stepping = { true, -1, currentDepth() };
}

void Debugger::stepOver()
{
    int32_t depth = currentDepth();
    m_stepping = { true, depth, depth };
}

void Debugger::stepOut()
{
    int32_t depth = currentDepth();
    m_stepping = { true, depth - 1, depth };
}

void Debugger::restoreStepping()
{
    m_stepping = m_savedStepping;
}

void Debugger::debugLine(int32_t line)
{
    // The entry takes the new line.
    CallStackEntry* entry = m_core->callStackTop();
    if (!entry)
        return;
    int32_t old = entry->line();
    entry->setSourcePosition(entry->sourceFile(), line);
    // A repeated line changes nothing; the first after a reset is not traced.
    if (line == old && old != -1)
        return;
    if (old != -1)
        traceLine(line);
    // Stepping: stop at the depths the command asked for.
    bool returned = false;
    if (m_stepping.active) {
        int32_t depth = entry->depth();
        bool depthTest;
        if (m_stepping.lineDepth == -1) {
            if (old == -1)
                return;
            depthTest = true;
        } else {
            returned = depth < m_stepping.lineDepth;
            depthTest = old != -1 && !returned;
        }
        if (depthTest && (m_stepping.stopDepth == -1 || depth <= m_stepping.stopDepth)) {
            stopAtLine();
            return;
        }
    }
    // Breakpoints are tested on a new line of the same method.
    bool hit = returned;
    if (old != -1 && !returned)
        hit = breakpointAt(*entry, line);
    // Without a hit the agent decides, except on the first line after a reset.
    if ((old == -1 || hit) ? hit : shouldStopHere())
        stopAtLine();
}

void Debugger::debugFile(String* name)
{
    if (CallStackEntry* entry = m_core->callStackTop())
        entry->setSourcePosition(name, entry->line());
}

void Debugger::stopAtLine()
{
    // The agent may restore the stepping state this stop saved; the saved
    // state of an outer stop is put back afterwards.
    Stepping outer = m_savedStepping;
    m_savedStepping = m_stepping;
    m_stepping = Stepping {};
    stop();
    m_savedStepping = outer;
}

bool Debugger::breakpointAt(const CallStackEntry& entry, int32_t line) const
{
    SourceFile* source = sourceOf(entry);
    return source && source->hasBreakpoint(line);
}

SourceFile* Debugger::sourceOf(const CallStackEntry& entry) const
{
    if (!m_model || !entry.method() || !entry.sourceFile())
        return nullptr;
    PoolObject* pool = m_model->debugPoolOf(entry.method());
    TvxFile* file = pool ? tvxFileOf(pool) : nullptr;
    return file ? file->sourceNamed(entry.sourceFile()) : nullptr;
}

TvxFile* Debugger::tvxFileOf(const PoolObject* pool) const
{
    uintptr_t index = m_poolTable.get(reinterpret_cast<uintptr_t>(pool));
    return index ? m_tvxFiles.get(uint32_t(index - 1)) : nullptr;
}

void Debugger::addTvxFile(PoolObject* pool, TvxFile* file)
{
    uintptr_t key = reinterpret_cast<uintptr_t>(pool);
    if (m_poolTable.get(key))
        return;
    uint32_t length = m_tvxFiles.add(file);
    m_poolTable.put(key, length);
}

} // namespace qorex
