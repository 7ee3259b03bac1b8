/*
 * Creates a script's global object and runs its initializer at most once per environment.
 * makeGlobal only creates the object, while initGlobal creates it if needed, marks the script as
 * started and then invokes the initializer. The global is held by a counted reference that is also
 * marked during tracing.
 */
#include "vm/core/methodenv/ScriptEnv.h"

#include "gc/collector/GC.h"
#include "gc/collector/GCPageHeader.h"
#include "vm/core/names/CountedRelease.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex {

using KKgc::GC;

ScriptEnv* ScriptEnv::create(GC* gc, MethodInfo* initializer, ScopeChain* scope)
{
    auto* env = new (gc->alloc(sizeof(ScriptEnv), GC::kZero | GC::kContainsPointers | GC::kFinalize |
                                                       GC::kExactlyTraced)) ScriptEnv;
    env->bind(gc, initializer, scope);
    return env;
}

ScriptEnv::~ScriptEnv() { releaseCountedSlot(&m_global); }

bool ScriptEnv::gcTrace(GC* gc, size_t cursor)
{
    // The base class marks its own fields; this override has to add the global because the object
    // is traced exactly.
    MethodEnv::gcTrace(gc, cursor);
    gc->markPointer(m_global);
    return false;
}

OxmObject* ScriptEnv::makeGlobal()
{
    if (m_global)
        return m_global;
    GC* gc = KKgc::pageHeaderOf(this)->gc;
    Toplevel* toplevel = vtable()->toplevel();
    // Without a toplevel there is no Object class to ask, and the global is made without a
    // prototype.
    ClassClosure* objectClass = toplevel ? toplevel->objectClass() : nullptr;
    OxmObject* global = OxmObject::create(gc, vtable(), objectClass ? objectClass->prototype() : nullptr);
    GC::writeBarrierRC(gc, this, &m_global, global);
    return m_global;
}

OxmObject* ScriptEnv::initGlobal(Atom* result)
{
    // Set first, so the caller reads undefined when the initializer is not run by this call.
    if (result)
        *result = kUndefinedAtom;
    if (m_initialized)
        return m_global;
    // Recorded before the initializer runs, so that a lookup from inside it
    // finds this global and a nested request does not run it again.
    makeGlobal();
    // The flag is not reset if the initializer throws: a later call returns the global as it was
    // left and does not try again.
    m_initialized = true;
    Atom argv[1] = { m_global->atom() };
    Atom returned = invoke(0, argv);
    if (result)
        *result = returned;
    return m_global;
}

} // namespace qorex
