#pragma once
// The native classes of the player's Worker, WorkerDomain and
// MessageChannel: what the builtin block's plain ones do (WorkerHandle.h),
// and for Worker and MessageChannel the events of other workers' threads.
// A Worker with "workerState" listeners hears its isolate enter running
// and terminated (an exception counts as terminated); a MessageChannel
// with "channelMessage" listeners hears each message that arrives, and one
// with "channelState" listeners each state the channel has when the change
// reaches it and it has not reported yet. Adding the first message
// listener reports at once, one event each, the messages that arrived
// while none listened and still wait. The events are plain Events; the
// listeners read state or receive themselves.

#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/workers/script/WorkerEventPort.h"
#include "vm/builtins/workers/WorkerHandle.h"
#include "vm/core/classes/ClassClosure.h"

#include <cstdint>
#include <memory>

namespace coreplayer {

class PlayerMessageChannelObject;
class PlayerWorkerDomainObject;
class PlayerWorkerObject;

class PlayerWorkerClass final : public qorex::ClassClosure, public qorex::WorkerWrappers {
public:
    using ClassClosure::ClassClosure;
    bool get_isSupported() { return qorex::workerdomain::supported(toplevel()); }
    PlayerWorkerObject* get_current();
    qorex::OxmObject* workerFor(qorex::Isolate* isolate) override;
};

class PlayerWorkerObject final : public EventDispatcherObject, public qorex::WorkerHandle, private WorkerEventPort::Target {
public:
    using EventDispatcherObject::EventDispatcherObject;
    ~PlayerWorkerObject() override;

    bool get_isPrimordial() { return isPrimordial(); }
    qorex::String* get_state() { return stateText(core()); }
    void start() { WorkerHandle::start(toplevel()); }
    bool terminate() { return WorkerHandle::terminate(toplevel()); }
    void setSharedProperty(qorex::String* key, qorex::Atom value) { WorkerHandle::setSharedProperty(toplevel(), key, value); }
    qorex::Atom getSharedProperty(qorex::String* key) { return WorkerHandle::getSharedProperty(toplevel(), key); }
    PlayerMessageChannelObject* createMessageChannel(PlayerWorkerObject* receiver);

    void bind(qorex::Isolate* isolate);
    void listenerAdded(qorex::String* type) override { updatePort(); }
    void listenerRemoved(qorex::String* type) override { updatePort(); }

private:
    void portDelivered(WorkerEventPort::Kind kind, int32_t value) override;
    // Open while "workerState" listeners are there, registered with the relay.
    void updatePort();

    std::unique_ptr<WorkerEventPort> m_port;
};

class PlayerWorkerDomainClass final : public qorex::ClassClosure {
public:
    using ClassClosure::ClassClosure;
    bool get_isSupported() { return qorex::workerdomain::supported(toplevel()); }
    PlayerWorkerDomainObject* get_current() { return qorex::workerdomain::current<PlayerWorkerDomainObject>(toplevel(), this); }
};

class PlayerWorkerDomainObject final : public qorex::OxmObject {
public:
    using OxmObject::OxmObject;
    PlayerWorkerObject* createWorker(qorex::OxmObject* qvx, bool giveAppPrivileges);
    qorex::OxmObject* listWorkers() { return qorex::workerdomain::listWorkers(toplevel()); }
};

class PlayerMessageChannelClass final : public qorex::ClassClosure, public qorex::ChannelWrappers {
public:
    using ClassClosure::ClassClosure;
    qorex::OxmObject* channelFor(qorex::Channel* channel) override;
};

class PlayerMessageChannelObject final : public EventDispatcherObject, public qorex::ChannelHandle, private WorkerEventPort::Target {
public:
    using EventDispatcherObject::EventDispatcherObject;
    ~PlayerMessageChannelObject() override;

    void send(qorex::Atom arg, int32_t queueLimit) { ChannelHandle::send(toplevel(), arg, queueLimit); }
    qorex::Atom receive(bool blockUntilReceived) { return ChannelHandle::receive(toplevel(), blockUntilReceived); }
    bool get_messageAvailable() { return messageAvailable(); }
    qorex::String* get_state() { return stateText(core()); }
    void close() { ChannelHandle::close(); }
    // The capture flag is dropped: the listener registered without capture goes.
    void removeEventListener(qorex::String* type, qorex::OxmObject* listener, bool)
    {
        EventDispatcherObject::removeEventListener(type, listener, false);
    }

    void bind(qorex::Channel* channel);
    void listenerAdded(qorex::String* type) override;
    void listenerRemoved(qorex::String* type) override { updatePort(); }

private:
    void portDelivered(WorkerEventPort::Kind kind, int32_t value) override;
    bool hears(int32_t typeIndex);
    void dispatch(int32_t typeIndex);
    // Open while "channelMessage" or "channelState" listeners are there,
    // as one of the channel's listeners.
    void updatePort();

    std::unique_ptr<WorkerEventPort> m_port;
    // Messages that arrived while no message listener was there.
    int32_t m_unreported = 0;
    int32_t m_lastState = 0;
};

} // namespace coreplayer

namespace qorex {
using coreplayer::PlayerMessageChannelClass;
using coreplayer::PlayerMessageChannelObject;
using coreplayer::PlayerWorkerClass;
using coreplayer::PlayerWorkerDomainClass;
using coreplayer::PlayerWorkerDomainObject;
using coreplayer::PlayerWorkerObject;
} // namespace qorex
