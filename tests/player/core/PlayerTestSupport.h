#pragma once
// A heap, a manual clock, the player globals and players made on them, each
// with a collector of its own, for the player core's tests.

#include "base/Clock.h"
#include "player/core/clock/FramePacing.h"
#include "gc/collector/GC.h"
#include "gc/heap/GCHeap.h"
#include "player/core/async/ASyncManager.h"
#include "player/core/async/NetworkASyncMessageImpl.h"
#include "player/core/platform/TestPlayer.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/globals/PlayerList.h"
#include "tests/gc/GCTestSupport.h"
#include "tests/player/core/GlobalsFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace coreplayer::test {

// A heap, a manual clock and started globals over a sandbox; the fixture
// holds one initialisation of the globals (as an application host does), so
// the settings it reads stay while players come and go. Players made here
// and not deleted by the test go with the fixture.
class PlayerFixture {
public:
    explicit PlayerFixture(const ConfigFiles& files = {}, bool renderWorkersOff = false,
        bool backgroundWorkOnCallingThread = false)
        : sandbox(files)
        , clock(0)
    {
        GlobalsOptions options = sandbox.options(false, false);
        options.clock = &clock;
        options.renderWorkersOff = renderWorkersOff;
        options.backgroundWorkOnCallingThread = backgroundWorkOnCallingThread;
        globals = std::make_unique<CTGlobals>(options);
        globals->startup();
        globals->setPlayerFactory(&makeTestPlayer);
        globals->initialize();
    }
    ~PlayerFixture()
    {
        // The players a test left, the latest first (a deleted one is no
        // longer listed, even when a later player took its address).
        for (auto made = m_made.rbegin(); made != m_made.rend(); ++made)
            if (PlayerList::instance() && PlayerList::instance()->contains(*made))
                delete *made;
        globals->shutdown();
        globals->terminate();
    }

    TestPlayer* makePlayer(CorePlayer* parent = nullptr)
    {
        auto* player = static_cast<TestPlayer*>(globals->createPlayer(nullptr, parent));
        if (player)
            m_made.push_back(player);
        return player;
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
    ASyncManager& asyncManager() { return globals->asyncManager(); }
    GlobalsSettings& settings() { return globals->settings(); }
    uint32_t livePlayers() const { return PlayerList::instance() ? PlayerList::instance()->count() : 0; }

    static ListedPlayer* makeTestPlayer(CTGlobals& globals, KKgc::GC* gc, CorePlayer* parent, bool ownsGC)
    {
        return new TestPlayer(globals, gc, parent, ownsGC);
    }

    KKgc::test::ScopedHeap heap;
    GlobalsSandbox sandbox;
    base::ManualClock clock;
    std::unique_ptr<CTGlobals> globals;

private:
    std::vector<CorePlayer*> m_made;
};

// The player fixture with its globals made again for a collector mode
// (KKgc::GCConfig::kMode*; 0 keeps the fixture's own).
class CollectorFixture : public PlayerFixture {
public:
    explicit CollectorFixture(uint32_t collectorMode)
    {
        if (!collectorMode)
            return;
        globals->shutdown();
        globals->terminate();
        GlobalsOptions options = sandbox.options(false, false);
        options.clock = &clock;
        options.collectorMode = collectorMode;
        globals = std::make_unique<CTGlobals>(options);
        globals->startup();
        globals->setPlayerFactory(&makeTestPlayer);
        globals->initialize();
    }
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

// Ticks at each next frame's time until 'frames' more frames have run.
inline void advanceFrames(PlayerFixture& fixture, TestPlayer* player, int frames)
{
    int target = player->framePacing().framesRun() + frames;
    for (int guard = 0; player->framePacing().framesRun() < target && guard < 10 * frames; ++guard) {
        fixture.setMs(player->framePacing().nextFrameTime());
        player->tick();
    }
    ASSERT_EQ(player->framePacing().framesRun(), target);
}

} // namespace coreplayer::test
