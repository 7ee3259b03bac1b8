/*
 * Keeps a garbage-collected reference to a reviver function and hands each walk to a JSONReviver
 * made for that one call, so the object holds no walk state between calls.
 */
#include "vm/builtins/json/WalkerObject.h"

#include "vm/builtins/json/JSONReviver.h"
#include "gc/collector/GC.h"
#include "vm/core/functions/FunctionObject.h"
#include "vm/core/names/CountedRelease.h"

namespace qorex {

WalkerObject* WalkerObject::create(KKgc::GC* gc, DispatchTable* ivtable, OxmObject* prototype)
{
    return new (allocate(gc, ivtable, sizeof(WalkerObject))) WalkerObject(ivtable, prototype);
}

WalkerObject::WalkerObject(DispatchTable* ivtable, OxmObject* prototype) : OxmObject(ivtable, prototype) { }

WalkerObject::~WalkerObject() { releaseCountedSlot(&m_reviver); }

bool WalkerObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    gc->markPointer(m_reviver);
    return false;
}

// Stored through the barrier, which keeps the reference count and the collector's marking right; a
// plain assignment would upset the release in the destructor.
void WalkerObject::setReviver(FunctionObject* reviver) { KKgc::GC::writeBarrierRC(gc(), this, &m_reviver, reviver); }

Atom WalkerObject::walk(Atom holder, String* name) { return JSONReviver(toplevel(), m_reviver).walk(holder, name); }

} // namespace qorex
