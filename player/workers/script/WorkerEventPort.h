#pragma once
// How a Worker or MessageChannel object hears what other workers' threads
// change. Its port is registered with the globals' asynchronous-object
// registry under the object's player: a change on any thread is posted to
// that player as a message, which runs on the object's own thread inside
// the player's entry and hands the change to the object there (no script
// ever runs on another worker's thread). While the port is open it holds
// its object, so a Worker or MessageChannel stays alive while it is
// listened to; the player's end lets it go.
//
// A port is a channel's listener itself; the worker states reach ports
// through WorkerStateRelay, the aggregate's state observer, with which a
// port registers for one isolate.

#include "player/core/async/ASyncManager.h"
#include "vm/exec/workers/Aggregate.h"
#include "vm/exec/workers/Channel.h"

#include "gc/roots/GCRoot.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace qorex {
class OxmObject;
}

namespace coreplayer {

class CorePlayer;

class WorkerEventPort final : public ASyncObject, public qorex::ChannelListener {
public:
    enum Kind : int32_t { kWorkerState, kChannelMessage, kChannelState };

    // What the port's object does with a change, on its own thread.
    class Target {
    public:
        virtual void portDelivered(Kind kind, int32_t value) = 0;

    protected:
        ~Target() = default;
    };

    // On the object's thread: registered under 'player', holding 'object'.
    // 'detach' makes whatever posts to the port (a channel, the relay) let
    // go of it; it runs once, when the player ends or the port goes.
    WorkerEventPort(CorePlayer& player, qorex::OxmObject& object, Target& target, std::function<void(WorkerEventPort&)> attach,
                    std::function<void(WorkerEventPort&)> detach);
    // Detached, then out of the registry.
    ~WorkerEventPort() override;
    WorkerEventPort(const WorkerEventPort&) = delete;
    WorkerEventPort& operator=(const WorkerEventPort&) = delete;

    // Any thread: the change goes to the object's thread (nothing once the
    // player has ended).
    void post(Kind kind, int32_t value);
    // The object's thread.
    void deliver(Kind kind, int32_t value);

    // The object is let go and nothing posts to the port any more.
    void onPlayerEnd() override;

    void messageArrived(qorex::Channel&) override { post(kChannelMessage, 0); }
    void stateChanged(qorex::Channel&, qorex::ChannelState state) override { post(kChannelState, int32_t(state)); }

private:
    ASyncManager& m_manager;
    Target& m_target;
    std::function<void(WorkerEventPort&)> m_detach;
    qorex::OxmObject* m_held;
    std::unique_ptr<KKgc::GCRoot> m_root;
};

// The aggregate's state observer in a played movie: every change of an
// isolate to running, terminated or exception is posted to the ports
// registered for it. Its lock is taken under the aggregate's monitor,
// never the other way round.
// Shared by its maker and the ports registered with it, so that a port of
// a player that ends after the workers still finds it.
class WorkerStateRelay final : public qorex::IsolateStateObserver, public std::enable_shared_from_this<WorkerStateRelay> {
public:
    // The relay of the aggregate, null when it has none.
    static std::shared_ptr<WorkerStateRelay> of(qorex::Aggregate& aggregate);

    void add(int32_t isolateId, WorkerEventPort* port);
    void remove(int32_t isolateId, WorkerEventPort* port);

    void isolateStateChanged(qorex::Isolate& isolate, qorex::IsolateState state) override;

private:
    std::mutex m_lock;
    std::unordered_multimap<int32_t, WorkerEventPort*> m_ports;
};

} // namespace coreplayer
