#pragma once
// The player's pool of shader job workers: up to 16 threads named
// "ShaderJobManager", one per processor, each running its band of rows of
// every queued job into the job's private buffer. Jobs complete in queue
// order on the player thread: once per tick (poll, "complete" sent) or all
// at once (finishAll, no event). One recursive lock guards the queue; row
// counters and done masks are atomic. Queued jobs are rooted here.
//
// Results are delivered outside the lock, so a "complete" listener may
// start another job (even one that waits) without deadlocking the pool.

#include "player/core/player/PlayerListeners.h"
#include "player/vm/oxmcore/CoreServices.h"
#include "platform/threads/PlatformEvent.h"
#include "platform/threads/TSafeThread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace KKgc {
class GC;
class RootedPointerArray;
}

namespace coreplayer {

class PlayerOxmCore;
class ShaderJobObject;

class ShaderJobManager final : public CoreService, public PlayerEventListener {
public:
    static constexpr int32_t kMaxWorkers = 16;

    // 'workers' 0: the processor count, at most 16. With a player the pool
    // is polled on its ticks.
    ShaderJobManager(KKgc::GC* gc, CorePlayer* player, int32_t workers = 0);
    // shutdown, then the threads and events go.
    ~ShaderJobManager() override;

    // The core's manager, made on first need (a service of the core).
    static ShaderJobManager& of(PlayerOxmCore& core);
    static ShaderJobManager* existing(const PlayerOxmCore& core);
    // Replaces the core's manager (null: none); for a pool of another size.
    static void replace(PlayerOxmCore& core, std::unique_ptr<ShaderJobManager> manager);

    int32_t workerCount() const { return m_workerCount; }
    // Appends 'job' and wakes the idle workers.
    void enqueue(ShaderJobObject* job);
    // Delivers the finished jobs at the head of the queue, in order, with
    // "complete"; wakes the workers for what is left.
    void poll();
    // Waits for every worker, then delivers every queued job without event.
    void finishAll();
    // Empties the queue and ends the threads.
    void shutdown();

    void tick(CorePlayer&) override { poll(); }

private:
    struct Worker {
        std::atomic<bool> quit { false };
        std::atomic<bool> busy { false };
        int32_t index = 0;
        platform::TSafeThread thread { platform::ThreadType::ShaderJobManager };
        platform::PlatformEvent wake;
        platform::PlatformEvent done;
    };

    void wakeWorkers();
    void workerMain(Worker& worker);
    ShaderJobObject* nextJob(Worker& worker);
    void runBand(ShaderJobObject& job, int32_t index);
    // Unlinks the head; the caller delivers it and then unroots it.
    ShaderJobObject* takeHead();
    void deliver(const std::vector<ShaderJobObject*>& jobs, bool dispatch);
    void unroot(ShaderJobObject* job);

    KKgc::GC* m_gc;
    CorePlayer* m_player;
    std::recursive_mutex m_lock;
    ShaderJobObject* m_head = nullptr;
    std::unique_ptr<KKgc::RootedPointerArray> m_roots;
    int32_t m_workerCount;
    uint32_t m_allWorkers;
    Worker m_workers[kMaxWorkers];
};

} // namespace coreplayer
