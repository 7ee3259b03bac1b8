/*
 * Gives script-level Worker, MessageChannel and WorkerDomain objects their behaviour by forwarding
 * to the isolate or channel each one holds. createWorker makes an isolate in the caller's
 * aggregate, wraps it and leaves a copy of the code in the wrapper; start later hands that code to
 * the launcher and spawns the isolate. Isolate::current() tells which worker is calling, and that
 * identity decides who may start, send or receive. A handle that is not bound yet has no isolate
 * or channel, so the methods test for that before they use it.
 */
#include "vm/builtins/workers/WorkerHandle.h"

#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/builtins/vector/VectorClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/exec/workers/Aggregate.h"
#include "vm/exec/workers/Channel.h"
#include "vm/exec/workers/ChannelNatives.h"
#include "vm/exec/workers/Isolate.h"

#include <algorithm>
#include <string>

namespace qorex {

namespace {

// Does not return, so callers use the checked pointer right after the test without an else branch.
[[noreturn]] void throwNullArgument(OxmCore* core, const char* name)
{
    CoreErrors::of(core).throwErrorV(BuiltinClassId::ArgumentError, kNullParameter, CoreStrings::of(core).internConstantString(name));
}

// Shared-property keys are UTF-8 bytes; a null key is the text "null".
std::string keyBytes(String* key)
{
    // A null key and the string "null" therefore name the same property.
    if (!key)
        return "null";
    StringUtf8Copy copy(key);
    return std::string(copy.data(), size_t(copy.length()));
}

// The wrapper interface is a separate base of the class object, hence the dynamic_cast; the result
// is null when the Toplevel's class does not implement it, and callers test for that.
WorkerWrappers* workersOf(Toplevel* toplevel) { return dynamic_cast<WorkerWrappers*>(toplevel->workerClass()); }

// The calling worker; 'notEndpointError' (ArgumentError) when there is none
// or the object is not bound.
Isolate& callingEndpoint(OxmCore* core, const Channel* channel, int32_t notEndpointError)
{
    // Only the presence of a channel and of a calling worker is checked here. The isolate returned
    // goes on to sendMessage or receiveMessage as the caller. Once this returns, send and receive
    // may dereference m_channel.
    Isolate* caller = Isolate::current();
    if (!channel || !caller)
        CoreErrors::of(core).throwErrorV(BuiltinClassId::ArgumentError, notEndpointError);
    return *caller;
}

} // namespace

OxmObject* wrapWorker(Toplevel* toplevel, Isolate* isolate)
{
    WorkerWrappers* workers = workersOf(toplevel);
    return workers ? workers->workerFor(isolate) : nullptr;
}

OxmObject* wrapChannel(Toplevel* toplevel, Channel* channel)
{
    auto* channels = dynamic_cast<ChannelWrappers*>(toplevel->messageChannelClass());
    return channels ? channels->channelFor(channel) : nullptr;
}

// ---- Worker. ----

bool WorkerHandle::isPrimordial() const { return m_isolate && m_isolate->isPrimordial(); }

String* WorkerHandle::stateText(OxmCore* core) const
{
    return CoreStrings::of(core).internConstantString(m_isolate ? scriptVisibleStateName(m_isolate->state()) : "aborted");
}

void WorkerHandle::start(Toplevel* toplevel)
{
    // A failed worker is not new either: its own error comes first.
    if (m_isolate && m_isolate->hasFailed())
        toplevel->throwIllegalOperationError(kStartFailedError);
    // This test also stops an unbound handle, so the lines below can use m_isolate unchecked.
    if (!m_isolate || m_isolate->state() != IsolateState::New)
        toplevel->throwIllegalOperationError(kAlreadyStartedError);
    Isolate* caller = Isolate::current();
    // Only the creating worker may start it: with parentId 1, a call from worker 2 throws. The
    // result of startIsolate is dropped, so a launch that fails raises nothing from this call.
    if (!caller || caller->id() != m_isolate->parentId())
        toplevel->throwIllegalOperationError(kNotParentError);
    (void)startIsolate();
}

// Needs a bound isolate, which start has checked.
bool WorkerHandle::startIsolate()
{
    Aggregate& aggregate = m_isolate->aggregate();
    WorkerLauncher* launcher = aggregate.workerLauncher();
    if (!launcher) {
        // Without a launcher no thread can run, so the isolate is marked Failed and does not stay
        // New.
        aggregate.setIsolateState(*m_isolate, IsolateState::Failed);
        return false;
    }
    // The entry has to be in place before spawnIsolate, since the new thread runs it. The code
    // bytes are given up here, because a worker starts at most once.
    m_isolate->setEntry(launcher->entryFor(std::move(m_code)));
    m_code = {};
    return aggregate.spawnIsolate(*m_isolate);
}

bool WorkerHandle::terminate(Toplevel* toplevel)
{
    // An unbound handle has nothing to stop and answers false; the primordial test below needs the
    // isolate.
    if (!m_isolate)
        return false;
    if (m_isolate->isPrimordial())
        toplevel->throwIllegalOperationError(kPrimordialTerminateError);
    return m_isolate->aggregate().terminateIsolate(m_isolate->id(), toplevel->core());
}

void WorkerHandle::setSharedProperty(Toplevel* toplevel, String* key, Atom value)
{
    if (!m_isolate)
        return;
    // The value is serialised before the isolate's properties are touched, so a value that cannot
    // be serialised leaves the old property as it was.
    MessageItem item = makeMessageItem(toplevel->core(), value, m_isolate->aggregate().objectCodec(), toplevel);
    m_isolate->setSharedProperty(keyBytes(key), std::move(item));
}

Atom WorkerHandle::getSharedProperty(Toplevel* toplevel, String* key)
{
    if (!m_isolate)
        return kUndefinedAtom;
    std::optional<MessageItem> item = m_isolate->getSharedProperty(keyBytes(key));
    if (!item)
        return kUndefinedAtom;
    // The stored item is turned back into a value for the calling Toplevel, with the same
    // aggregate codec that setSharedProperty used to write it.
    return item->materialize(toplevel->core(), m_isolate->aggregate().objectCodec(), toplevel);
}

KKgc::FixedHeapRef<Channel> WorkerHandle::channelTo(OxmCore* core, const WorkerHandle* receiver) const
{
    // Tested before the isolates, so a null receiver throws even when this handle is unbound.
    if (!receiver)
        throwNullArgument(core, "receiver");
    if (!m_isolate || !receiver->m_isolate)
        return {};
    Aggregate& aggregate = m_isolate->aggregate();
    // The sender's id comes before the receiver's: a call on worker 1 with worker 2 as receiver
    // makes a channel from 1 to 2.
    return KKgc::FixedHeapRef<Channel> { Channel::create(aggregate.nextChannelId(), m_isolate->id(), receiver->m_isolate->id()) };
}

// ---- MessageChannel. ----

void ChannelHandle::send(Toplevel* toplevel, Atom value, int32_t queueLimit)
{
    // An unbound channel or a thread without a worker is reported with the same error number as a
    // wrong sender.
    Isolate& caller = callingEndpoint(toplevel->core(), m_channel.get(), kNotSender);
    (void)sendMessage(toplevel->core(), *m_channel, caller, value, queueLimit, toplevel);
}

Atom ChannelHandle::receive(Toplevel* toplevel, bool blockUntilReceived)
{
    // Throws before any waiting begins when the channel is unbound or the thread runs no worker.
    Isolate& caller = callingEndpoint(toplevel->core(), m_channel.get(), kNotReceiver);
    return receiveMessage(toplevel->core(), *m_channel, caller, blockUntilReceived, toplevel);
}

bool ChannelHandle::messageAvailable() const { return m_channel && m_channel->messageAvailable(); }

String* ChannelHandle::stateText(OxmCore* core) const
{
    // An unbound handle counts as closed.
    ChannelState state = m_channel ? m_channel->state() : ChannelState::Closed;
    const char* text = state == ChannelState::Open ? "open" : state == ChannelState::Closing ? "closing" : "closed";
    return CoreStrings::of(core).internConstantString(text);
}

void ChannelHandle::close()
{
    if (m_channel)
        m_channel->close();
}

// ---- WorkerDomain. ----

namespace workerdomain {

bool supported(Toplevel* toplevel)
{
    // Null on a thread that runs no worker, so it is tested before the aggregate is reached for
    // its launcher.
    Isolate* isolate = Isolate::current();
    return toplevel->workersSupported() && isolate && isolate->aggregate().workerLauncher();
}

OxmObject* currentWorker(Toplevel* toplevel)
{
    Isolate* isolate = Isolate::current();
    WorkerWrappers* workers = workersOf(toplevel);
    if (!isolate || !toplevel->workersSupported() || !workers)
        return nullptr;
    return workers->workerFor(isolate);
}

OxmObject* createWorker(Toplevel* toplevel, ByteArrayObject* qvx, bool giveAppPrivileges)
{
    WorkerWrappers* workers = workersOf(toplevel);
    // Comes before the check of the bytes, so null bytes give null and no error where workers are
    // not supported. It also establishes that Isolate::current() is not null, which the use of
    // 'caller' below relies on.
    if (!supported(toplevel) || !workers)
        return nullptr;
    if (!qvx)
        throwNullArgument(toplevel->core(), "qvx");
    Isolate* caller = Isolate::current();
    KKgc::FixedHeapRef<Isolate> isolate = caller->aggregate().newIsolate(caller->id());
    if (!isolate)
        return nullptr;
    // Only a worker that has the application's privileges can hand them on.
    isolate->setApplicationPrivileges(giveAppPrivileges && caller->hasApplicationPrivileges());
    OxmObject* worker = workers->workerFor(isolate.get());
    const ByteArrayBuffer& buffer = qvx->array()->buffer();
    const uint8_t* data = buffer.getData();
    // Copies the bytes, so later script changes to the ByteArray do not alter the code that will
    // run. A ByteArray without storage gives empty code. The cast goes across from OxmObject to
    // WorkerHandle, two separate bases of the worker object.
    dynamic_cast<WorkerHandle&>(*worker).keepCode(data ? std::vector<uint8_t>(data, data + buffer.getLength()) : std::vector<uint8_t>());
    return worker;
}

OxmObject* listWorkers(Toplevel* toplevel)
{
    auto* vectors = static_cast<VectorClass*>(toplevel->getBuiltinClass(BuiltinClassId::Vector));
    // Made before the checks below, so a thread without a worker gets an empty Vector and not
    // null.
    OxmObject* list = vectors->newVector(toplevel->workerClass(), 0);
    Isolate* caller = Isolate::current();
    WorkerWrappers* workers = workersOf(toplevel);
    if (!caller || !workers)
        return list;
    std::vector<int32_t> ids = caller->aggregate().listWorkers();
    std::sort(ids.begin(), ids.end());
    uint32_t index = 0;
    for (int32_t id : ids) {
        // The ids are a snapshot, and an isolate may be gone by the time it is looked up. The
        // index moves on only for those found, so the Vector has no gaps: ids 3, 1, 2 with 2 gone
        // put worker 1 at index 0 and worker 3 at index 1.
        if (KKgc::FixedHeapRef<Isolate> isolate = caller->aggregate().findIsolate(id))
            list->setUintProperty(index++, workers->workerFor(isolate.get())->atom());
    }
    return list;
}

} // namespace workerdomain

} // namespace qorex
