#pragma once
// The native classes of Worker and WorkerDomain. A Worker object wraps one
// isolate of the calling thread's aggregate; each Toplevel keeps one
// wrapper per isolate (WorkerClass::workerFor). WorkerDomain.current is one
// object per Toplevel. Workers are supported where the calling thread runs
// a worker whose aggregate has a launcher, and the Toplevel allows them.

#include "gc/barriers/FixedHeapRef.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/OxmObject.h"

#include <cstdint>
#include <vector>

namespace qorex {

class ByteArrayObject;
class Isolate;
class MessageChannelObject;
class String;
class Toplevel;

class WorkerDomainObject;
class WorkerObject;

class WorkerClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    bool get_isSupported();
    // The calling worker's Worker object; null where workers are not supported.
    WorkerObject* get_current();

    // The Toplevel's Worker object of 'isolate', made and registered on first use.
    WorkerObject* workerFor(Isolate* isolate);
};

class WorkerObject final : public OxmObject {
public:
    WorkerObject(DispatchTable* vtable, OxmObject* delegate);

    bool get_isPrimordial();
    // IllegalOperationError 1512 when the worker failed to start before,
    // 1511 unless it is new, 1521 unless the caller is its parent.
    void start();
    // True when the worker was running. IllegalOperationError 3732 for the
    // primordial worker; terminating the calling worker itself raises the
    // termination error.
    bool terminate();
    // "new", "running" or "terminated" ("aborted" without an isolate).
    String* internalGetState();
    // Undefined removes the key. Serialisation errors are the value's.
    void internalSetSharedProperty(String* key, Atom value);
    // Undefined when the key is absent.
    Atom internalGetSharedProperty(String* key);
    // A channel from this worker to 'receiver'; ArgumentError 2007 naming
    // "receiver" for null.
    MessageChannelObject* createMessageChannel(WorkerObject* receiver);

    // Wraps 'isolate' and registers this object as the Toplevel's wrapper of it.
    void bindIsolate(Isolate* isolate);
    Isolate* isolate() const { return m_isolate.get(); }
    // The code the worker runs, kept until it starts.
    void keepCode(std::vector<uint8_t> code) { m_code = std::move(code); }
    // Hands the kept code to the aggregate's launcher and starts the
    // isolate's thread; false when the thread could not be started.
    bool startIsolate();

private:
    KKgc::FixedHeapRef<Isolate> m_isolate;
    std::vector<uint8_t> m_code;
};

class WorkerDomainClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    bool get_isSupported();
    // One per Toplevel; null where workers are not supported.
    WorkerDomainObject* get_current();
};

class WorkerDomainObject final : public OxmObject {
public:
    using OxmObject::OxmObject;

    // Null where workers are not supported; ArgumentError 2007 naming "qvx"
    // for null bytes. The privilege flag becomes the worker's sandbox
    // (Isolate::setApplicationPrivileges), which its player's content gets; it
    // counts only when the creating worker has the privileges itself.
    WorkerObject* createWorker(ByteArrayObject* qvx, bool giveAppPrivileges);
    // The Worker objects of the aggregate's isolates, as a Vector.<Worker>.
    OxmObject* listWorkers();

    // Whether script code of 'toplevel' on the calling thread can create workers.
    static bool workersSupported(Toplevel* toplevel);
    WorkerObject* createWorkerFromBytes(ByteArrayObject* bytes, bool giveAppPrivileges);
};

// WorkerState holds its texts as constants.
class WorkerStateClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
};

} // namespace qorex
