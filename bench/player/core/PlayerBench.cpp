// The player's per-tick overhead and its asynchronous queue. Anchors: an
// empty entry through the guard (what every tick pays at least), and a
// mutex-guarded std::deque of the same messages run in a loop.

#include "base/Clock.h"
#include "gc/heap/GCHeap.h"
#include "platform/files/CTFileManager.h"
#include "player/core/CTGlobals.h"
#include "player/core/async/NetworkASyncMessageImpl.h"
#include "player/core/platform/LinuxPlayer.h"
#include "player/host/PlayerEntryGuard.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdlib.h>

namespace {

using namespace coreplayer;

struct World {
    World()
        : clock(0)
    {
        std::string pattern = std::filesystem::temp_directory_path() / "playerbench-XXXXXX";
        root = mkdtemp(pattern.data()) ? pattern : "";
        (void)platform::CTFileManager(root).createLayout();
        GlobalsOptions options;
        options.sandboxRoot = root;
        options.ownsHeap = true;
        options.clock = &clock;
        globals = std::make_unique<CTGlobals>(options);
        globals->startup();
        player = static_cast<LinuxPlayer*>(globals->createPlayer(nullptr, nullptr));
        player->rootMovie().frameRate = 30;
        player->setMovieStarted(true);
        player->startMovieClock();
        target = std::make_unique<Target>(player);
        targetId = globals->asyncManager().add(target.get());
    }
    ~World()
    {
        globals->asyncManager().remove(target.get());
        target.reset();
        delete player;
        globals->terminate();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    struct Target final : ASyncObject {
        using ASyncObject::ASyncObject;
        uint64_t hits = 0;
    };
    base::ManualClock clock;
    std::string root;
    std::unique_ptr<CTGlobals> globals;
    LinuxPlayer* player = nullptr;
    std::unique_ptr<Target> target;
    int32_t targetId = 0;
};

struct Message final : NetworkASyncMessageImpl {
    using NetworkASyncMessageImpl::NetworkASyncMessageImpl;
    void run(ASyncObject* target) override { ++static_cast<World::Target*>(target)->hits; }
};

void EmptyPlayerEntry(benchmark::State& state)
{
    World world;
    for (auto _ : state) {
        PlayerEntryGuard::enter(*world.player, [] { benchmark::ClobberMemory(); });
    }
}
BENCHMARK(EmptyPlayerEntry);

// A tick between frames: the gate, the idle step, the statistics.
void IdleTick(benchmark::State& state)
{
    World world;
    for (auto _ : state)
        DoPlay(world.player, 1, 1);
}
BENCHMARK(IdleTick);

// A tick that runs a frame each time.
void FrameTick(benchmark::State& state)
{
    World world;
    for (auto _ : state) {
        world.clock.setNanos(uint64_t(world.player->nextFrameTime() * 1e6) + 1000000);
        DoPlay(world.player, 1, 1);
    }
    state.counters["frames"] = world.player->framesRun();
}
BENCHMARK(FrameTick);

void RunAsyncMessages1000(benchmark::State& state)
{
    World world;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            world.player->postAsyncMessage(new Message(world.targetId));
        world.player->runAsyncMessages(CorePlayer::kBeforeStartBudgetMs);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(RunAsyncMessages1000);

void MutexDeque1000(benchmark::State& state)
{
    World world;
    std::mutex lock;
    std::deque<std::unique_ptr<NetworkASyncMessageImpl>> queue;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            std::lock_guard hold(lock);
            queue.push_back(std::make_unique<Message>(world.targetId));
        }
        for (;;) {
            std::unique_ptr<NetworkASyncMessageImpl> message;
            {
                std::lock_guard hold(lock);
                if (queue.empty())
                    break;
                message = std::move(queue.front());
                queue.pop_front();
            }
            message->run(world.target.get());
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(MutexDeque1000);

} // namespace
