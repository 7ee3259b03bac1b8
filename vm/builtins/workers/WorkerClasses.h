#pragma once
// The builtin block's native classes of Worker and WorkerDomain, the plain
// objects of the VM's runners (an embedding may declare its own in their
// place: WorkerHandle.h). A Worker object wraps one isolate of the calling
// thread's aggregate; each Toplevel keeps one wrapper per isolate
// (workerFor). WorkerDomain.current is one object per Toplevel. Workers are
// supported where the calling thread runs a worker whose aggregate has a
// launcher, and the Toplevel allows them.

#include "vm/builtins/workers/WorkerHandle.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/OxmObject.h"

namespace qorex {

class ByteArrayObject;
class MessageChannelObject;

class WorkerDomainObject;
class WorkerObject;

class WorkerClass final : public ClassClosure, public WorkerWrappers {
public:
    using ClassClosure::ClassClosure;
    bool get_isSupported() { return workerdomain::supported(toplevel()); }
    // The calling worker's Worker object; null where workers are not supported.
    WorkerObject* get_current();

    OxmObject* workerFor(Isolate* isolate) override;
};

class WorkerObject final : public OxmObject, public WorkerHandle {
public:
    WorkerObject(DispatchTable* vtable, OxmObject* delegate) : OxmObject(vtable, delegate) { }

    bool get_isPrimordial() { return isPrimordial(); }
    void start() { WorkerHandle::start(toplevel()); }
    bool terminate() { return WorkerHandle::terminate(toplevel()); }
    String* internalGetState() { return stateText(core()); }
    void internalSetSharedProperty(String* key, Atom value) { setSharedProperty(toplevel(), key, value); }
    Atom internalGetSharedProperty(String* key) { return getSharedProperty(toplevel(), key); }
    MessageChannelObject* createMessageChannel(WorkerObject* receiver);

    // Wraps 'isolate' and registers this object as the Toplevel's wrapper of it.
    void bind(Isolate* isolate);
};

class WorkerDomainClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    bool get_isSupported() { return workerdomain::supported(toplevel()); }
    // One per Toplevel; null where workers are not supported.
    WorkerDomainObject* get_current() { return workerdomain::current<WorkerDomainObject>(toplevel(), this); }
};

class WorkerDomainObject final : public OxmObject {
public:
    using OxmObject::OxmObject;

    WorkerObject* createWorker(ByteArrayObject* qvx, bool giveAppPrivileges);
    OxmObject* listWorkers() { return workerdomain::listWorkers(toplevel()); }
};

// WorkerState holds its texts as constants.
class WorkerStateClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
};

} // namespace qorex
