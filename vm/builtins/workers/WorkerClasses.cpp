/*
 * Ties the script classes for workers to the workerdomain functions and wrapper helpers, narrowing
 * the general objects these return to the concrete script types.
 */
#include "vm/builtins/workers/WorkerClasses.h"

#include "vm/builtins/workers/MessageChannelClasses.h"
#include "vm/exec/workers/Channel.h"

namespace qorex {

WorkerObject* WorkerClass::get_current() { return static_cast<WorkerObject*>(workerdomain::currentWorker(toplevel())); }

OxmObject* WorkerClass::workerFor(Isolate* isolate) { return wrapperOf<WorkerObject>(toplevel(), this, isolate); }

void WorkerObject::bind(Isolate* isolate)
{
    setIsolate(isolate);
    toplevel()->registerNativeWrapper(isolate, this);
}

MessageChannelObject* WorkerObject::createMessageChannel(WorkerObject* receiver)
{
    // The local reference keeps the channel alive until its wrapper has been made; without a
    // channel the script gets null.
    KKgc::FixedHeapRef<Channel> channel = channelTo(core(), receiver);
    // The unchecked cast relies on channelFor making MessageChannelObject wrappers.
    return channel ? static_cast<MessageChannelObject*>(wrapChannel(toplevel(), channel.get())) : nullptr;
}

WorkerObject* WorkerDomainObject::createWorker(ByteArrayObject* qvx, bool giveAppPrivileges)
{
    return static_cast<WorkerObject*>(workerdomain::createWorker(toplevel(), qvx, giveAppPrivileges));
}

} // namespace qorex
