#pragma once
// What a Worker, WorkerDomain or MessageChannel object does, whichever
// library declares its class: the builtin block's plain objects (the VM's
// runners) or an embedding's, whose Worker and MessageChannel are event
// dispatchers. A Worker object derives from OxmObject and WorkerHandle, a
// MessageChannel object from OxmObject and ChannelHandle; their class
// objects from WorkerWrappers and ChannelWrappers, which make the
// Toplevel's one object per isolate or channel (Toplevel::workerClass,
// Toplevel::messageChannelClass). The natives of each library forward
// here; errors are raised through the Toplevel given.

#include "gc/barriers/FixedHeapRef.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptFactories.h"
#include "vm/exec/workers/Channel.h"
#include "vm/exec/workers/Isolate.h"

#include <cstdint>
#include <vector>

namespace qorex {

class ByteArrayObject;
class ClassClosure;
class OxmCore;
class OxmObject;
class String;

// The Toplevel's object of 'native' when it has one, else a new instance
// of 'cls' bound to it (Object::bind registers it as the wrapper).
template<class Object, class Native> Object* wrapperOf(Toplevel* toplevel, ClassClosure* cls, Native* native)
{
    if (OxmObject* known = toplevel->findNativeWrapper(native))
        return static_cast<Object*>(known);
    auto* object = static_cast<Object*>(script::createInstance<Object>(cls));
    object->bind(native);
    return object;
}

// What the Worker class object of a library answers.
class WorkerWrappers {
public:
    // The Toplevel's Worker object of 'isolate', made and bound on first use.
    virtual OxmObject* workerFor(Isolate* isolate) = 0;

protected:
    ~WorkerWrappers() = default;
};

// What the MessageChannel class object of a library answers.
class ChannelWrappers {
public:
    // The Toplevel's MessageChannel object of 'channel', made and bound on first use.
    virtual OxmObject* channelFor(Channel* channel) = 0;

protected:
    ~ChannelWrappers() = default;
};

// The Toplevel's object of an isolate or a channel, of the class its
// library declares (Toplevel::workerClass, Toplevel::messageChannelClass);
// null when the Toplevel has no such class.
OxmObject* wrapWorker(Toplevel* toplevel, Isolate* isolate);
OxmObject* wrapChannel(Toplevel* toplevel, Channel* channel);

class WorkerHandle {
public:
    virtual ~WorkerHandle() = default;

    Isolate* isolate() const { return m_isolate.get(); }
    bool isPrimordial() const;
    // "new", "running" or "terminated" ("aborted" without an isolate).
    String* stateText(OxmCore* core) const;
    // IllegalOperationError 1512 when the worker failed to start before,
    // 1511 unless it is new, 1521 unless the caller is its parent.
    void start(Toplevel* toplevel);
    // True when the worker was running. IllegalOperationError 3732 for the
    // primordial worker; terminating the calling worker itself raises the
    // termination error.
    bool terminate(Toplevel* toplevel);
    // Undefined removes the key. Serialisation errors are the value's.
    void setSharedProperty(Toplevel* toplevel, String* key, Atom value);
    // Undefined when the key is absent.
    Atom getSharedProperty(Toplevel* toplevel, String* key);
    // A new channel from this worker to 'receiver', null without isolates;
    // ArgumentError 2007 naming "receiver" for null.
    KKgc::FixedHeapRef<Channel> channelTo(OxmCore* core, const WorkerHandle* receiver) const;

    // The code the worker runs, kept until it starts.
    void keepCode(std::vector<uint8_t> code) { m_code = std::move(code); }

protected:
    void setIsolate(Isolate* isolate) { m_isolate = isolate; }

private:
    // Hands the kept code to the aggregate's launcher and starts the
    // isolate's thread; false when the thread could not be started.
    bool startIsolate();

    KKgc::FixedHeapRef<Isolate> m_isolate;
    std::vector<uint8_t> m_code;
};

class ChannelHandle {
public:
    virtual ~ChannelHandle() = default;

    Channel* channel() const { return m_channel.get(); }
    // ArgumentError 3736 unless the caller is the sender; IOError 3738 when
    // the channel is closed. 'queueLimit' as Channel::send.
    void send(Toplevel* toplevel, Atom value, int32_t queueLimit);
    // ArgumentError 3737 unless the caller is the receiver; IOError 3738
    // when the channel is closed. Undefined when nothing was taken.
    Atom receive(Toplevel* toplevel, bool blockUntilReceived);
    bool messageAvailable() const;
    // "open", "closing" or "closed".
    String* stateText(OxmCore* core) const;
    void close();

protected:
    void setChannel(Channel* channel) { m_channel = channel; }

private:
    KKgc::FixedHeapRef<Channel> m_channel;
};

// The WorkerDomain natives of every library.
namespace workerdomain {
// Whether script code of 'toplevel' on the calling thread can create workers.
bool supported(Toplevel* toplevel);
// The calling worker's Worker object of the Toplevel; null where workers are not supported.
OxmObject* currentWorker(Toplevel* toplevel);
// Null where workers are not supported; ArgumentError 2007 naming "qvx"
// for null bytes. The privilege flag becomes the worker's sandbox
// (Isolate::setApplicationPrivileges); it counts only when the creating
// worker has the privileges itself.
OxmObject* createWorker(Toplevel* toplevel, ByteArrayObject* qvx, bool giveAppPrivileges);
// The Worker objects of the aggregate's isolates, by id, as a Vector of the Worker class.
OxmObject* listWorkers(Toplevel* toplevel);
// The one WorkerDomain object of the Toplevel (keyed by its class), made
// as an instance of 'Object' on first use; null where workers are not supported.
template<class Object> Object* current(Toplevel* toplevel, ClassClosure* domainClass)
{
    if (!supported(toplevel))
        return nullptr;
    if (OxmObject* known = toplevel->findNativeWrapper(domainClass))
        return static_cast<Object*>(known);
    auto* domain = static_cast<Object*>(script::createInstance<Object>(domainClass));
    toplevel->registerNativeWrapper(domainClass, domain);
    return domain;
}
} // namespace workerdomain

} // namespace qorex
