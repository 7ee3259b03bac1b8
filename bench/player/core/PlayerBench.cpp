// The player's per-tick overhead, its asynchronous queue and its interval
// pass. Anchors: an empty entry through the guard (what every tick pays at
// least), a mutex-guarded std::deque of the same messages run in a loop,
// and a std::priority_queue timer wheel firing the same 1000 timers.

#include "base/Clock.h"
#include "player/core/clock/FramePacing.h"
#include "gc/collector/GC.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/heap/GCHeap.h"
#include "platform/files/CTFileManager.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/async/NetworkASyncMessageImpl.h"
#include "player/core/intervals/IntervalMgr.h"
#include "player/core/intervals/IntervalTimer.h"
#include "player/core/platform/CTPlayer.h"
#include "player/core/platform/CTPlayerFactory.h"
#include "player/entry/PlayerEntryGuard.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <queue>
#include <vector>
#include <stdlib.h>

namespace {

using namespace coreplayer;

// World sets up a running player in a temporary sandbox, driven by a clock that moves when a
// benchmark sets it, so the timing of frames and timers can be repeated exactly. Player benchmarks
// build one World each before their loop and then time entries, ticks, queued messages or timer
// passes on it. Messages find their receiver through targetId and add to the hits of the Target
// registered with the async manager. The two container benchmarks do equivalent queue and timer
// work with standard library types as a baseline.
struct World {
    World()
        : clock(0)
    {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable string,
        // and afterwards it holds the real directory name.
        std::string pattern = std::filesystem::temp_directory_path() / "playerbench-XXXXXX";
        root = mkdtemp(pattern.data()) ? pattern : "";
        (void)platform::CTFileManager(root).createLayout();
        GlobalsOptions options;
        options.sandboxRoot = root;
        options.ownsHeap = true;
        // The globals keep using this clock by address, which is why the clock is declared before
        // them and is destroyed after them.
        options.clock = &clock;
        // Installed before createPlayer runs, since the cast below relies on the player being a
        // CTPlayer.
        installCTPlayerFactory();
        globals = std::make_unique<CTGlobals>(options);
        globals->startup();
        player = static_cast<CTPlayer*>(globals->createPlayer(nullptr, nullptr));
        player->rootMovie().frameRate = 30;
        player->setMovieStarted(true);
        player->startMovieClock();
        target = std::make_unique<Target>(player);
        // The manager is given a raw pointer and World keeps ownership, so the destructor has to
        // unregister the target before freeing it.
        targetId = globals->asyncManager().add(target.get());
    }
    ~World()
    {
        globals->asyncManager().remove(target.get());
        target.reset();
        // The player goes before its globals are terminated, the reverse of the order they were
        // set up in.
        delete player;
        globals->terminate();
        std::error_code ignored;
        // The overload with an error code does not throw on file system errors, which matters
        // inside a destructor.
        std::filesystem::remove_all(root, ignored);
    }
    struct Target final : ASyncObject {
        using ASyncObject::ASyncObject;
        uint64_t hits = 0;
    };
    base::ManualClock clock;
    std::string root;
    std::unique_ptr<CTGlobals> globals;
    CTPlayer* player = nullptr;
    std::unique_ptr<Target> target;
    int32_t targetId = 0;
};

struct Message final : NetworkASyncMessageImpl {
    using NetworkASyncMessageImpl::NetworkASyncMessageImpl;
    // The cast holds because messages are created with targetId, which names a World::Target, or
    // are run on that target directly.
    void run(ASyncObject* target) override { ++static_cast<World::Target*>(target)->hits; }
};

void EmptyPlayerEntry(benchmark::State& state)
{
    World world;
    for (auto _ : state) {
        // ClobberMemory gives the otherwise empty body an effect the compiler must keep.
        PlayerEntryGuard::enter(*world.player, [] { benchmark::ClobberMemory(); });
    }
}
BENCHMARK(EmptyPlayerEntry);

// A tick between frames: the gate, the idle step, the statistics.
void IdleTick(benchmark::State& state)
{
    // The loop never moves the manual clock, unlike FrameTick, which is what keeps these ticks
    // between frames.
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
        // nextFrameTime is in milliseconds and the clock in nanoseconds. The extra millisecond
        // puts the clock safely past the due time despite truncation: 33.5 ms becomes 34500000 ns.
        world.clock.setNanos(uint64_t(world.player->framePacing().nextFrameTime() * 1e6) + 1000000);
        DoPlay(world.player, 1, 1);
    }
    // Lets a reader check that the frames run keep step with the iterations.
    state.counters["frames"] = world.player->framePacing().framesRun();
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
    // Uncontended here, since a single thread posts and drains; the cost measured is that of
    // locking once per push and once per pop.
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
                // The lock covers only the removal, and the message runs after it is released. The
                // break leaves the outer loop, and the guard unlocks on the way out.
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

constexpr int kTimers = 1000;

struct CountingTimer final : IntervalTimer {
    // The counter belongs to the benchmark function, so the timer must not fire after that
    // function returns.
    CountingTimer(IntervalMgr& manager, uint64_t* fired) : IntervalTimer(manager, 40, true, nullptr, nullptr), fired(fired) { }
    void fire(IntervalMgr&) override { ++*fired; }
    uint64_t* fired;
};

// One per-frame pass in which each of 1000 repeating 40 ms timers is due.
void IntervalPass1000(benchmark::State& state)
{
    World world;
    // The heap frame and the collector are entered before the first timer is allocated, and stay
    // entered until the timers have been cleared.
    KKgc::HeapEnterFrame frame;
    KKgc::GCAutoEnter enter(world.player->gc());
    IntervalMgr& manager = *world.player->intervals();
    uint64_t fired = 0;
    for (int i = 0; i < kTimers; ++i)
        manager.addTimer(new (world.player->gc(), KKgc::GC::kZero | KKgc::GC::kContainsPointers | KKgc::GC::kFinalize |
                                                      KKgc::GC::kExactlyTraced) CountingTimer(manager, &fired));
    uint64_t now = 0;
    for (auto _ : state) {
        // Advances by exactly one period, so each timer comes due once per pass: at 40 ms, 80 ms,
        // 120 ms and so on.
        now += 40;
        world.clock.setNanos(now * 1000000);
        manager.framePass();
    }
    // Guards the result: a pass that skipped or repeated timers would make the time per item
    // meaningless.
    if (fired != uint64_t(state.iterations()) * kTimers)
        state.SkipWithError("not every timer fired in every pass");
    state.SetItemsProcessed(int64_t(fired));
    // Drops the timers while the counter they point to and the collector scope are still alive.
    manager.clear();
}
BENCHMARK(IntervalPass1000);

void PriorityQueueTimers1000(benchmark::State& state)
{
    using Entry = std::pair<double, int>;
    // Entries are due time and timer number. std::greater puts the earliest due time on top, where
    // the default order would put the latest.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    for (int i = 0; i < kTimers; ++i)
        queue.push({40, i});
    uint64_t fired = 0;
    double now = 0;
    for (auto _ : state) {
        now += 40;
        while (!queue.empty() && queue.top().first <= now) {
            Entry due = queue.top();
            queue.pop();
            ++fired;
            // The new due time lies beyond now, which ends the inner loop: at 40 all 1000 entries
            // fire and are queued again for 80.
            queue.push({due.first + 40, due.second});
        }
        benchmark::DoNotOptimize(fired);
    }
    state.SetItemsProcessed(int64_t(fired));
}
BENCHMARK(PriorityQueueTimers1000);

} // namespace
