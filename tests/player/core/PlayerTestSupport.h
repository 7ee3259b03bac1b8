#pragma once
// A heap, a manual clock, the player globals and players made on them, each
// with a collector of its own, for the player core's tests.

#include "base/Clock.h"
#include "gc/collector/GC.h"
#include "gc/heap/GCHeap.h"
#include "player/core/async/ASyncManager.h"
#include "player/core/async/NetworkASyncMessageImpl.h"
#include "player/core/platform/TestPlayer.h"
#include "player/core/seam/PlayerGlobals.h"
#include "tests/gc/GCTestSupport.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>

namespace coreplayer::test {

class PlayerFixture {
public:
    explicit PlayerFixture(uint64_t startMs = 0)
        : clock(0)
        , globals(clock)
    {
        clock.setNanos(startMs * 1000000);
    }

    TestPlayer* makePlayer(CorePlayer* parent = nullptr)
    {
        auto* gc = new KKgc::GC(KKgc::GCHeap::instance());
        return new TestPlayer(&globals, gc, parent, true);
    }

    // A started root movie at 'rate' frames per second.
    TestPlayer* makeStartedPlayer(double rate)
    {
        TestPlayer* player = makePlayer();
        player->rootMovie().frameRate = rate;
        player->rootMovie().url = "app:/movies/lab.qvx";
        player->setMovieStarted(true);
        player->startMovieClock();
        return player;
    }

    void setMs(double ms) { clock.setNanos(uint64_t(std::llround(ms * 1e6))); }

    KKgc::test::ScopedHeap heap;
    base::ManualClock clock;
    PlayerGlobals globals;
};

// An asynchronous object of a player.
struct Target final : ASyncObject {
    explicit Target(CorePlayer* player) : ASyncObject(player) { }
};

// A message that counts its runs and destructions and may run a hook.
struct CountingMessage final : NetworkASyncMessageImpl {
    CountingMessage(int32_t id, std::atomic<int>* runs, std::atomic<int>* destroyed,
        std::function<void()> hook = nullptr)
        : NetworkASyncMessageImpl(id)
        , runs(runs)
        , destroyed(destroyed)
        , hook(std::move(hook))
    {
    }
    ~CountingMessage() override
    {
        if (destroyed)
            ++*destroyed;
    }
    void run(ASyncObject*) override
    {
        if (runs)
            ++*runs;
        if (hook)
            hook();
    }
    std::atomic<int>* runs;
    std::atomic<int>* destroyed;
    std::function<void()> hook;
};

} // namespace coreplayer::test
