/*
 * Carries changes from any thread to the object that listens for them. post wraps a change in a
 * PortMessage for the manager, and running that message calls deliver, which passes it to the
 * target. WorkerStateRelay spreads an isolate's state changes over the ports registered under its
 * id.
 */
#include "player/workers/script/WorkerEventPort.h"

#include "player/core/async/NetworkASyncMessageImpl.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/CorePlayer.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/exec/workers/Isolate.h"

#include <utility>

namespace coreplayer {

namespace {

class PortMessage final : public NetworkASyncMessageImpl {
public:
    PortMessage(int32_t id, WorkerEventPort::Kind kind, int32_t value) : NetworkASyncMessageImpl(id), m_kind(kind), m_value(value) { }
    // The cast holds because post, which creates these messages, names the port itself as target.
    void run(ASyncObject* target) override { static_cast<WorkerEventPort*>(target)->deliver(m_kind, m_value); }

private:
    const WorkerEventPort::Kind m_kind;
    const int32_t m_value;
};

} // namespace

// The root refers to the slot m_held, so m_held must stay declared before m_root: set up earlier,
// destroyed later.
WorkerEventPort::WorkerEventPort(CorePlayer& player, qorex::OxmObject& object, Target& target,
                                 std::function<void(WorkerEventPort&)> attach, std::function<void(WorkerEventPort&)> detach)
    : ASyncObject(&player)
    , m_manager(player.globals().asyncManager())
    , m_target(target)
    , m_detach(std::move(detach))
    , m_held(&object)
    , m_root(std::make_unique<KKgc::GCRoot>(object.gc(), &m_held, sizeof m_held))
{
    // Registered before attaching, since other threads may post as soon as attach has run and post
    // goes through the manager.
    m_manager.add(this);
    attach(*this);
}

WorkerEventPort::~WorkerEventPort()
{
    onPlayerEnd();
    leaveManager();
}

void WorkerEventPort::onPlayerEnd()
{
    // Emptied before the call, so the destructor's pass after a player's end does not detach
    // twice.
    if (m_detach)
        std::exchange(m_detach, nullptr)(*this);
    m_root.reset();
}

void WorkerEventPort::post(Kind kind, int32_t value)
{
    auto* message = new PortMessage(id(), kind, value);
    // A false result leaves the message with this method, which must delete it.
    if (!m_manager.postIfActive(this, message, nullptr, id()))
        delete message;
}

void WorkerEventPort::deliver(Kind kind, int32_t value) { m_target.portDelivered(kind, value); }

// ---- WorkerStateRelay ----

std::shared_ptr<WorkerStateRelay> WorkerStateRelay::of(qorex::Aggregate& aggregate)
{
    auto* relay = dynamic_cast<WorkerStateRelay*>(aggregate.stateObserver());
    return relay ? relay->shared_from_this() : nullptr;
}

void WorkerStateRelay::add(int32_t isolateId, WorkerEventPort* port)
{
    std::lock_guard hold(m_lock);
    m_ports.emplace(isolateId, port);
}

void WorkerStateRelay::remove(int32_t isolateId, WorkerEventPort* port)
{
    // isolateStateChanged posts under the same lock, so once remove returns the relay is no longer
    // using the port and it can be destroyed.
    std::lock_guard hold(m_lock);
    auto [first, last] = m_ports.equal_range(isolateId);
    for (auto it = first; it != last; ++it) {
        // Several ports may share an isolate id, so the pointer decides which entry goes.
        if (it->second == port) {
            m_ports.erase(it);
            return;
        }
    }
}

void WorkerStateRelay::isolateStateChanged(qorex::Isolate& isolate, qorex::IsolateState state)
{
    if (state != qorex::IsolateState::Running && state != qorex::IsolateState::Terminated && state != qorex::IsolateState::Exception)
        return;
    std::lock_guard hold(m_lock);
    auto [first, last] = m_ports.equal_range(isolate.id());
    for (auto it = first; it != last; ++it)
        it->second->post(WorkerEventPort::kWorkerState, int32_t(state));
}

} // namespace coreplayer
