/*
 * Ties the script's worker and channel objects to the isolates and channels behind them and turns
 * changes there into events. bind attaches an object to its native side and registers it as the
 * wrapper. Each listener change then runs updatePort, which opens or closes a WorkerEventPort, and
 * an open port reports back through portDelivered, where the event is dispatched. Channel objects
 * also count messages not yet reported and remember the last state seen.
 */
#include "player/workers/script/PlayerWorkers.h"

#include "player/events/helpers/EventHelpers.h"
#include "player/events/types/EventTypeIndex.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/exec/workers/Aggregate.h"
#include "vm/exec/workers/Channel.h"
#include "vm/exec/workers/Isolate.h"

namespace coreplayer {

namespace {

qorex::String* typeString(PlayerOxmCore* core, int32_t index) { return core->constantString(index); }

} // namespace

// ---- Worker ----

PlayerWorkerObject* PlayerWorkerClass::get_current()
{
    return static_cast<PlayerWorkerObject*>(qorex::workerdomain::currentWorker(toplevel()));
}

qorex::OxmObject* PlayerWorkerClass::workerFor(qorex::Isolate* isolate)
{
    return qorex::wrapperOf<PlayerWorkerObject>(toplevel(), this, isolate);
}

PlayerWorkerObject::~PlayerWorkerObject() = default;

void PlayerWorkerObject::bind(qorex::Isolate* isolate)
{
    setIsolate(isolate);
    toplevel()->registerNativeWrapper(isolate, this);
}

PlayerMessageChannelObject* PlayerWorkerObject::createMessageChannel(PlayerWorkerObject* receiver)
{
    KKgc::FixedHeapRef<qorex::Channel> channel = channelTo(core(), receiver);
    // No channel gives a null result, not a wrapper around nothing.
    return channel ? static_cast<PlayerMessageChannelObject*>(qorex::wrapChannel(toplevel(), channel.get())) : nullptr;
}

void PlayerWorkerObject::updatePort()
{
    PlayerOxmCore* core = playerCore();
    if (!hasListenersFor(typeString(core, eventtype::kWorkerState), false)) {
        // Dropping the port takes it out of the relay and ends its hold on this object, which may
        // then be collected.
        m_port.reset();
        return;
    }
    std::shared_ptr<WorkerStateRelay> relay = isolate() ? WorkerStateRelay::of(isolate()->aggregate()) : nullptr;
    // This runs for listeners of every type, so an open port is kept. If the isolate, relay or
    // player is lacking, nothing opens and the next listener change tries again.
    if (m_port || !relay || !core->corePlayer())
        return;
    const int32_t id = isolate()->id();
    // The cast to the private base has to be made here, because make_unique has no access to it.
    // The lambdas own a share of the relay and a copy of the id, so detaching does not need the
    // isolate.
    m_port = std::make_unique<WorkerEventPort>(*core->corePlayer(), *this, static_cast<WorkerEventPort::Target&>(*this),
        [relay, id](WorkerEventPort& port) { relay->add(id, &port); },
        [relay, id](WorkerEventPort& port) { relay->remove(id, &port); });
}

void PlayerWorkerObject::portDelivered(WorkerEventPort::Kind kind, int32_t)
{
    if (kind == WorkerEventPort::kWorkerState)
        dispatchSimpleEvent(this, typeString(playerCore(), eventtype::kWorkerState), false, false);
}

// ---- WorkerDomain ----

PlayerWorkerObject* PlayerWorkerDomainObject::createWorker(qorex::OxmObject* qvx, bool giveAppPrivileges)
{
    // The argument is coerced to ByteArray.
    auto* bytes = dynamic_cast<qorex::ByteArrayObject*>(qvx);
    // dynamic_cast yields null for a null argument and for an object of another class alike.
    return static_cast<PlayerWorkerObject*>(qorex::workerdomain::createWorker(toplevel(), bytes, giveAppPrivileges));
}

// ---- MessageChannel ----

qorex::OxmObject* PlayerMessageChannelClass::channelFor(qorex::Channel* channel)
{
    return qorex::wrapperOf<PlayerMessageChannelObject>(toplevel(), this, channel);
}

PlayerMessageChannelObject::~PlayerMessageChannelObject() = default;

void PlayerMessageChannelObject::bind(qorex::Channel* channel)
{
    setChannel(channel);
    // Starting from the present state means that only later changes make an event.
    m_lastState = int32_t(channel->state());
    toplevel()->registerNativeWrapper(channel, this);
}

bool PlayerMessageChannelObject::hears(int32_t typeIndex) { return hasListenersFor(typeString(playerCore(), typeIndex), false); }

void PlayerMessageChannelObject::dispatch(int32_t typeIndex)
{
    dispatchSimpleEvent(this, typeString(playerCore(), typeIndex), false, false);
}

void PlayerMessageChannelObject::listenerAdded(qorex::String* type)
{
    // Noted before updatePort, which may create the port.
    const bool opening = !m_port;
    updatePort();
    // The messages waiting from before anyone listened count as unreported.
    if (opening && m_port)
        m_unreported = int32_t(channel()->queueLength());
    // A state listener can open the port and set the count, but the waiting messages are reported
    // only when a message listener is added.
    if (playerCore()->constantStringIndex(type) != eventtype::kChannelMessage)
        return;
    // Listeners are looked for again before each event, since a handler may remove its own. If a
    // state listener remains, 3 waiting messages and a removal during the first event leave 2 for
    // the next message listener.
    for (; m_unreported > 0 && hears(eventtype::kChannelMessage); --m_unreported)
        dispatch(eventtype::kChannelMessage);
}

void PlayerMessageChannelObject::updatePort()
{
    PlayerOxmCore* core = playerCore();
    // Either type keeps the one port open, so messages also arrive here while only state listeners
    // exist. Once the port is closed the count is dropped; the next opening takes it from the
    // queue length.
    if (!hears(eventtype::kChannelMessage) && !hears(eventtype::kChannelState)) {
        m_port.reset();
        m_unreported = 0;
        return;
    }
    if (m_port || !channel() || !core->corePlayer())
        return;
    // The call is qualified because the new local already hides the member of the same name in its
    // own initializer. Both lambdas copy the reference, so detaching reaches the same channel that
    // was attached.
    KKgc::FixedHeapRef<qorex::Channel> channel { ChannelHandle::channel() };
    m_port = std::make_unique<WorkerEventPort>(*core->corePlayer(), *this, static_cast<WorkerEventPort::Target&>(*this),
        [channel](WorkerEventPort& port) { channel->addListener(&port); },
        [channel](WorkerEventPort& port) { channel->removeListener(&port); });
}

void PlayerMessageChannelObject::portDelivered(WorkerEventPort::Kind kind, int32_t)
{
    if (kind == WorkerEventPort::kChannelMessage) {
        if (hears(eventtype::kChannelMessage))
            dispatch(eventtype::kChannelMessage);
        else
            ++m_unreported;
        return;
    }
    // The state as it is now on this thread: a change reported after a
    // later one (closing after closed) makes no second event.
    const int32_t state = channel() ? int32_t(channel()->state()) : m_lastState;
    if (kind == WorkerEventPort::kChannelState && state != m_lastState) {
        // Stored before dispatching, so a delivery during the handler compares with the new state.
        // It is stored without listeners too, so one added later does not hear of an old change.
        m_lastState = state;
        if (hears(eventtype::kChannelState))
            dispatch(eventtype::kChannelState);
    }
}

} // namespace coreplayer
