/*
 * Implements the script-side Mutex and Condition objects on top of native data that several
 * workers can share. An object gets its native part either from ctor, which creates it, or from
 * wrapperFor, which adopts an existing one; both register the pair with the Toplevel so that later
 * lookups find the same object. Operations reach the native part through data(), which raises an
 * error when there is none. A Condition also keeps its Mutex object alive through a counted
 * reference.
 */
#include "vm/builtins/concurrent/SyncClasses.h"

#include "gc/collector/GC.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/names/CountedRelease.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/telemetry/Telemetry.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptFactories.h"
#include "vm/exec/workers/Aggregate.h"
#include "vm/exec/workers/ConditionData.h"
#include "vm/exec/workers/Isolate.h"
#include "vm/exec/workers/MutexData.h"
#include "vm/exec/workers/SyncNativeChecks.h"

namespace qorex {

namespace {

// Null when no worker is attached to this thread; the wait then cannot be interrupted.
IsolateWaitState* currentWaitState()
{
    Isolate* isolate = Isolate::current();
    return isolate ? &isolate->waitState() : nullptr;
}

// Only an interruptible wait (one with a current worker) is ever interrupted.
[[noreturn]] void throwTerminated(OxmCore* core) { Isolate::current()->aggregate().throwTerminated(core); }

} // namespace

// The ctor methods test the same flag, so where this is false, constructing a Mutex or a Condition
// raises an error.
bool MutexClass::get_isSupported() { return toplevel()->workersSupported(); }
bool ConditionClass::get_isSupported() { return toplevel()->workersSupported(); }

// ---- Mutex. ----

MutexObject::MutexObject(DispatchTable* vtable, OxmObject* delegate) : OxmObject(vtable, delegate) { }

MutexObject::~MutexObject()
{
    // Reads m_data directly because data() would raise an error for an object whose ctor failed.
    // The loop is needed for recursive locks: a mutex locked three times by this thread takes
    // three unlocks before another thread can have it.
    if (MutexData* mutex = m_data.get()) {
        while (mutex->isOwnedByCurrentThread() && mutex->unlock()) { }
    }
}

MutexData& MutexObject::data()
{
    if (!m_data)
        core()->errors().throwErrorV(BuiltinClassId::Error, kMutexInitError);
    return *m_data;
}

void MutexObject::ctor()
{
    if (!toplevel()->workersSupported())
        core()->errors().throwErrorV(BuiltinClassId::Error, kMutexInitError);
    m_data = MutexData::create();
    if (!m_data)
        core()->errors().throwErrorV(BuiltinClassId::Error, kMutexInitError);
    // Without this, wrapperFor would make a second object when the same native mutex comes back to
    // this Toplevel.
    toplevel()->registerNativeWrapper(m_data.get(), this);
}

MutexObject* MutexObject::wrapperFor(Toplevel* toplevel, MutexData* data)
{
    if (OxmObject* known = toplevel->findNativeWrapper(data))
        return static_cast<MutexObject*>(known);
    ClassClosure* mutexes = toplevel->getBuiltinClass(BuiltinClassId::Mutex);
    auto* mutex = static_cast<MutexObject*>(script::createInstance<MutexObject>(mutexes));
    // Set directly instead of through ctor, which would create a new native mutex rather than
    // share this one.
    mutex->m_data = data;
    toplevel->registerNativeWrapper(data, mutex);
    return mutex;
}

void MutexObject::lock()
{
    // A false result means that the wait was interrupted by termination and the mutex was not
    // acquired.
    if (!data().lock(currentWaitState()))
        throwTerminated(core());
    TelemetrySpan span(core()->telemetry(), ".player.mutex.lock");
}

bool MutexObject::tryLock()
{
    MutexData& mutex = data();
    TelemetrySpan span(core()->telemetry(), ".player.mutex.trylock");
    return mutex.tryLock();
}

void MutexObject::unlock() { unlockMutex(core(), data()); }

// ---- Condition. ----

ConditionObject::ConditionObject(DispatchTable* vtable, OxmObject* delegate) : OxmObject(vtable, delegate) { }

// Gives back the count taken on the Mutex object when m_mutex was stored.
ConditionObject::~ConditionObject() { releaseCountedSlot(&m_mutex); }

bool ConditionObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    // m_mutex is a raw pointer, so the collector learns of it only here. m_data is held by its own
    // reference type and is not marked.
    gc->markPointer(m_mutex);
    return false;
}

ConditionData& ConditionObject::data()
{
    if (!m_data)
        core()->errors().throwErrorV(BuiltinClassId::Error, kConditionInitError);
    return *m_data;
}

void ConditionObject::ctor(MutexObject* mutex)
{
    OxmCore* c = core();
    if (!toplevel()->workersSupported())
        c->errors().throwErrorV(BuiltinClassId::Error, kConditionInitError);
    if (!mutex)
        c->errors().throwErrorV(BuiltinClassId::ArgumentError, kNullParameter, c->strings().internConstantString("mutex"));
    // Raises the mutex error if the Mutex object has no native part, before any field of this
    // object is changed.
    MutexData& mutexData = mutex->data();
    // The barrier does the reference counting that the destructor's release relies on; a plain
    // assignment would leave the count one short.
    KKgc::GC::writeBarrierRC(gc(), this, &m_mutex, mutex);
    m_data = ConditionData::create(&mutexData);
    if (!m_data)
        c->errors().throwErrorV(BuiltinClassId::Error, kConditionInitError);
    toplevel()->registerNativeWrapper(m_data.get(), this);
}

ConditionObject* ConditionObject::wrapperFor(Toplevel* toplevel, ConditionData* data)
{
    if (OxmObject* known = toplevel->findNativeWrapper(data))
        return static_cast<ConditionObject*>(known);
    // Looked up through the registry, so conditions over one native mutex share a single Mutex
    // object in this Toplevel.
    MutexObject* mutex = MutexObject::wrapperFor(toplevel, data->mutex());
    ClassClosure* conditions = toplevel->getBuiltinClass(BuiltinClassId::Condition);
    auto* condition = static_cast<ConditionObject*>(script::createInstance<ConditionObject>(conditions));
    KKgc::GC::writeBarrierRC(condition->gc(), condition, &condition->m_mutex, mutex);
    condition->m_data = data;
    toplevel->registerNativeWrapper(data, condition);
    return condition;
}

bool ConditionObject::wait(double timeout)
{
    ConditionData& condition = data();
    TelemetrySpan span(core()->telemetry(), ".player.condition.wait");
    ConditionData::WaitResult result = waitOnCondition(core(), condition, timeout, currentWaitState());
    // Termination is raised as an error, so a false return means that the wait ended without a
    // timeout or an interruption.
    if (result == ConditionData::WaitResult::Interrupted)
        throwTerminated(core());
    return result == ConditionData::WaitResult::TimedOut;
}

void ConditionObject::notify() { notifyCondition(core(), data()); }
void ConditionObject::notifyAll() { notifyAllCondition(core(), data()); }

} // namespace qorex
