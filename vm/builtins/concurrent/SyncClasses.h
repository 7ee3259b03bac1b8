#pragma once
// The native classes of Mutex and Condition: script objects over the shared
// MutexData and ConditionData. Each Toplevel keeps one wrapper per native
// object. Blocking calls wait interruptibly for the worker attached on the
// calling thread (Isolate::current); terminating it ends them with the
// worker-terminated error.

#include "gc/barriers/FixedHeapRef.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/OxmObject.h"

namespace qorex {

class ConditionData;
class MutexData;
class Toplevel;

class MutexClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    bool get_isSupported();
};

class MutexObject final : public OxmObject {
public:
    MutexObject(DispatchTable* vtable, OxmObject* delegate);
    // Gives up every recursion level the destroying thread still holds.
    ~MutexObject() override;

    // Error 1520 when workers are not supported or no mutex can be made.
    void ctor();
    void lock();
    bool tryLock();
    // IllegalOperationError 1514 unless the calling thread owns the mutex.
    void unlock();

    // Error 1520 when the object has no native mutex.
    MutexData& data();
    // The Toplevel's Mutex object of 'data' (a mutex received from another
    // worker), made and registered on first use.
    static MutexObject* wrapperFor(Toplevel* toplevel, MutexData* data);

private:
    KKgc::FixedHeapRef<MutexData> m_data;
};

class ConditionClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    bool get_isSupported();
};

class ConditionObject final : public OxmObject {
public:
    ConditionObject(DispatchTable* vtable, OxmObject* delegate);
    ~ConditionObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // Error 1519 when workers are not supported; ArgumentError 2007 naming
    // "mutex" when 'mutex' is null.
    void ctor(MutexObject* mutex);
    MutexObject* get_mutex() { return m_mutex; }
    // True when the wait ended by its timeout (ms; -1 for none). ArgumentError
    // 1515 for another negative timeout; IllegalOperationError 1518 unless
    // the calling thread owns the mutex.
    bool wait(double timeout);
    // IllegalOperationError 1516 / 1517 unless the calling thread owns the mutex.
    void notify();
    void notifyAll();

    // Error 1519 when the object has no native condition.
    ConditionData& data();
    // The Toplevel's Condition object of 'data', over the Toplevel's Mutex
    // object of its mutex; made and registered on first use.
    static ConditionObject* wrapperFor(Toplevel* toplevel, ConditionData* data);

private:
    MutexObject* m_mutex = nullptr;   // counted
    KKgc::FixedHeapRef<ConditionData> m_data;
};

} // namespace qorex
