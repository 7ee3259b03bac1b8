#include "vm/builtins/workers/WorkerClasses.h"

#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/builtins/vector/VectorClass.h"
#include "vm/builtins/workers/MessageChannelClasses.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptFactories.h"
#include "vm/exec/workers/Aggregate.h"
#include "vm/exec/workers/Channel.h"
#include "vm/exec/workers/Isolate.h"

#include <algorithm>
#include <string>

namespace qorex {

namespace {

[[noreturn]] void throwNullArgument(OxmCore* core, const char* name)
{
    CoreErrors::of(core).throwErrorV(BuiltinClassId::ArgumentError, kNullParameter, CoreStrings::of(core).internConstantString(name));
}

// Shared-property keys are UTF-8 bytes; a null key is the text "null".
std::string keyBytes(String* key)
{
    if (!key)
        return "null";
    StringUtf8Copy copy(key);
    return std::string(copy.data(), size_t(copy.length()));
}

WorkerClass* workerClassOf(Toplevel* toplevel) { return static_cast<WorkerClass*>(toplevel->workerClass()); }

} // namespace

// ---- Worker. ----

bool WorkerClass::get_isSupported() { return WorkerDomainObject::workersSupported(toplevel()); }

WorkerObject* WorkerClass::get_current()
{
    Isolate* isolate = Isolate::current();
    if (!isolate || !toplevel()->workersSupported())
        return nullptr;
    return workerFor(isolate);
}

WorkerObject* WorkerClass::workerFor(Isolate* isolate)
{
    if (OxmObject* known = toplevel()->findNativeWrapper(isolate))
        return static_cast<WorkerObject*>(known);
    auto* worker = static_cast<WorkerObject*>(script::createInstance<WorkerObject>(this));
    worker->bindIsolate(isolate);
    return worker;
}

WorkerObject::WorkerObject(DispatchTable* vtable, OxmObject* delegate) : OxmObject(vtable, delegate) { }

void WorkerObject::bindIsolate(Isolate* isolate)
{
    m_isolate = isolate;
    toplevel()->registerNativeWrapper(isolate, this);
}

bool WorkerObject::get_isPrimordial() { return m_isolate && m_isolate->isPrimordial(); }

String* WorkerObject::internalGetState()
{
    return CoreStrings::of(core()).internConstantString(m_isolate ? scriptVisibleStateName(m_isolate->state()) : "aborted");
}

void WorkerObject::start()
{
    Toplevel* t = toplevel();
    // A failed worker is not new either: its own error comes first.
    if (m_isolate && m_isolate->hasFailed())
        t->throwIllegalOperationError(kStartFailedError);
    if (!m_isolate || m_isolate->state() != IsolateState::New)
        t->throwIllegalOperationError(kAlreadyStartedError);
    Isolate* caller = Isolate::current();
    if (!caller || caller->id() != m_isolate->parentId())
        t->throwIllegalOperationError(kNotParentError);
    (void)startIsolate();
}

bool WorkerObject::startIsolate()
{
    Aggregate& aggregate = m_isolate->aggregate();
    WorkerLauncher* launcher = aggregate.workerLauncher();
    if (!launcher) {
        aggregate.setIsolateState(*m_isolate, IsolateState::Failed);
        return false;
    }
    m_isolate->setEntry(launcher->entryFor(std::move(m_code)));
    m_code = {};
    return aggregate.spawnIsolate(*m_isolate);
}

bool WorkerObject::terminate()
{
    if (!m_isolate)
        return false;
    if (m_isolate->isPrimordial())
        toplevel()->throwIllegalOperationError(kPrimordialTerminateError);
    return m_isolate->aggregate().terminateIsolate(m_isolate->id(), core());
}

void WorkerObject::internalSetSharedProperty(String* key, Atom value)
{
    if (!m_isolate)
        return;
    MessageItem item = makeMessageItem(core(), value, m_isolate->aggregate().objectCodec(), toplevel());
    m_isolate->setSharedProperty(keyBytes(key), std::move(item));
}

Atom WorkerObject::internalGetSharedProperty(String* key)
{
    if (!m_isolate)
        return kUndefinedAtom;
    std::optional<MessageItem> item = m_isolate->getSharedProperty(keyBytes(key));
    if (!item)
        return kUndefinedAtom;
    return item->materialize(core(), m_isolate->aggregate().objectCodec(), toplevel());
}

MessageChannelObject* WorkerObject::createMessageChannel(WorkerObject* receiver)
{
    if (!receiver)
        throwNullArgument(core(), "receiver");
    if (!m_isolate || !receiver->m_isolate)
        return nullptr;
    Aggregate& aggregate = m_isolate->aggregate();
    KKgc::FixedHeapRef<Channel> channel { Channel::create(aggregate.nextChannelId(), m_isolate->id(), receiver->m_isolate->id()) };
    return MessageChannelObject::wrapperFor(toplevel(), channel.get());
}

// ---- WorkerDomain. ----

bool WorkerDomainObject::workersSupported(Toplevel* toplevel)
{
    Isolate* isolate = Isolate::current();
    return toplevel->workersSupported() && isolate && isolate->aggregate().workerLauncher();
}

bool WorkerDomainClass::get_isSupported() { return WorkerDomainObject::workersSupported(toplevel()); }

WorkerDomainObject* WorkerDomainClass::get_current()
{
    if (!WorkerDomainObject::workersSupported(toplevel()))
        return nullptr;
    // Keyed by the class object: one domain object per Toplevel.
    if (OxmObject* known = toplevel()->findNativeWrapper(this))
        return static_cast<WorkerDomainObject*>(known);
    auto* domain = static_cast<WorkerDomainObject*>(script::createInstance<WorkerDomainObject>(this));
    toplevel()->registerNativeWrapper(this, domain);
    return domain;
}

WorkerObject* WorkerDomainObject::createWorker(ByteArrayObject* qvx, bool giveAppPrivileges)
{
    if (!workersSupported(toplevel()))
        return nullptr;
    if (!qvx)
        throwNullArgument(core(), "qvx");
    return createWorkerFromBytes(qvx, giveAppPrivileges);
}

WorkerObject* WorkerDomainObject::createWorkerFromBytes(ByteArrayObject* bytes, bool giveAppPrivileges)
{
    Isolate* caller = Isolate::current();
    KKgc::FixedHeapRef<Isolate> isolate = caller->aggregate().newIsolate(caller->id());
    if (!isolate)
        return nullptr;
    // Only a worker that has the application's privileges can hand them on.
    isolate->setApplicationPrivileges(giveAppPrivileges && caller->hasApplicationPrivileges());
    WorkerObject* worker = workerClassOf(toplevel())->workerFor(isolate.get());
    const ByteArrayBuffer& buffer = bytes->array()->buffer();
    const uint8_t* data = buffer.getData();
    worker->keepCode(data ? std::vector<uint8_t>(data, data + buffer.getLength()) : std::vector<uint8_t>());
    return worker;
}

OxmObject* WorkerDomainObject::listWorkers()
{
    Toplevel* t = toplevel();
    auto* vectors = static_cast<VectorClass*>(t->getBuiltinClass(BuiltinClassId::Vector));
    OxmObject* list = vectors->newVector(t->workerClass(), 0);
    Isolate* caller = Isolate::current();
    if (!caller)
        return list;
    std::vector<int32_t> ids = caller->aggregate().listWorkers();
    std::sort(ids.begin(), ids.end());
    uint32_t index = 0;
    for (int32_t id : ids) {
        if (KKgc::FixedHeapRef<Isolate> isolate = caller->aggregate().findIsolate(id))
            list->setUintProperty(index++, workerClassOf(t)->workerFor(isolate.get())->atom());
    }
    return list;
}

} // namespace qorex
