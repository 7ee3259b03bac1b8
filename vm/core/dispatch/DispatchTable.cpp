/*
 * Allocates dispatch tables with their method array inline, traces them for the collector and
 * stores into them through write barriers. A table starts with its links to toplevel, base and
 * type set and its method entries null; the setters fill in the rest later.
 */
#include "vm/core/dispatch/DispatchTable.h"

#include "gc/collector/GC.h"
#include "gc/collector/GCPageHeader.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

#include <algorithm>

namespace qorex {

using KKgc::GC;

DispatchTable::DispatchTable(DispatchTable* base, uint32_t methodCount)
    : m_createInstance(base ? base->createInstance() : &ClassClosure::corruptCreateInstance),
      m_methodCount(methodCount)
{
}

DispatchTable* DispatchTable::create(GC* gc, Traits* traits, DispatchTable* base, Toplevel* toplevel)
{
    TraitsBindings* bindings = traits ? traits->getTraitsBindings() : nullptr;
    return create(gc, traits, base, toplevel, bindings ? bindings->methodCount() : 0);
}

DispatchTable* DispatchTable::create(GC* gc, Traits* traits, DispatchTable* base, Toplevel* toplevel,
                                     uint32_t methodCount)
{
    // The class already declares one array element, so 5 methods need 4 more pointers; 0 or 1 need
    // none.
    size_t extra = methodCount > 1 ? size_t(methodCount - 1) * sizeof(MethodEnv*) : 0;
    // The constructor does not touch m_methods, so kZero is what makes unresolved entries null for
    // gcTrace and methodEnv.
    void* memory = gc->allocExtra(sizeof(DispatchTable), extra,
                                  GC::kZero | GC::kContainsPointers | GC::kFinalize | GC::kExactlyTraced);
    auto* table = new (memory) DispatchTable(base, methodCount);
    GC::writeBarrier(gc, table, &table->m_toplevel, toplevel);
    GC::writeBarrier(gc, table, &table->m_base, base);
    GC::writeBarrier(gc, table, &table->m_traits, traits);
    return table;
}

// The fixed fields are marked with the first slice only; true asks for another call. With 1200
// methods, cursors 0 and 1 return true and cursor 2 marks the last 200 and returns false.
bool DispatchTable::gcTrace(GC* gc, size_t cursor)
{
    if (cursor == 0) {
        gc->markPointer(m_toplevel);
        gc->markPointer(m_init);
        gc->markPointer(m_base);
        gc->markPointer(m_ivtable);
        gc->markPointer(m_traits);
        // The tag bit must be cleared first, or a stub's word would not be the address of its
        // object.
        for (uintptr_t word : m_imt)
            gc->markPointer(reinterpret_cast<void*>(word & ~kImtStubTag));
    }
    size_t begin = cursor * kTraceSlice;
    size_t end = std::min<size_t>((cursor + 1) * kTraceSlice, m_methodCount);
    for (size_t i = begin; i < end; ++i)
        gc->markPointer(m_methods[i]);
    return (cursor + 1) * kTraceSlice < m_methodCount;
}

void DispatchTable::setIvtable(DispatchTable* ivtable)
{
    // The table stores no collector pointer; it is reached through the header of the page the
    // table lies in.
    GC::writeBarrier(KKgc::pageHeaderOf(this)->gc, this, &m_ivtable, ivtable);
}

void DispatchTable::setInit(MethodEnv* env)
{
    GC::writeBarrier(KKgc::pageHeaderOf(this)->gc, this, &m_init, env);
}

void DispatchTable::setImtSlot(uint32_t i, uintptr_t word)
{
    // The tag does not disturb the barrier, which only needs the referent marked.
    KKgc::pageHeaderOf(this)->gc->markingBarrier(this);
    m_imt[i] = word;
}

void DispatchTable::setMethodEnv(uint32_t dispatchId, MethodEnv* env)
{
    GC::writeBarrier(KKgc::pageHeaderOf(this)->gc, this, &m_methods[dispatchId], env);
}

} // namespace qorex
