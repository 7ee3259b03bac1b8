// The process's background workers owned by the globals (made with the first
// initialize, the DisableMulticoreRenderer setting and the render-workers-off
// switch applied, gone with the last shutdown), and what a player's raster
// contexts ask of it: a painted scene comes out the same with and without
// workers.

#include "platform/threads/BackgroundThreadManager.h"
#include "platform/threads/ProcessorCount.h"
#include "render/raster/color/GradientRampCache.h"
#include "render/raster/context/RasterHost.h"
#include "tests/player/core/PlayerTestSupport.h"
#include "tools/rasterscene/Scene.h"
#include "tools/rasterscene/ScenePainter.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

// Runs the test as an idle device of 'count' processors.
struct Processors {
    explicit Processors(int32_t count)
    {
        platform::PlatformSetProcessorCount(count);
        platform::PlatformSetIdleProcessorCount(count);
    }
    // The counts are set through free functions and would outlast the test, so the destructor
    // hands back 0 and -1. It runs even when a failed ASSERT leaves the test early.
    ~Processors()
    {
        platform::PlatformSetProcessorCount(0);
        platform::PlatformSetIdleProcessorCount(-1);
    }
};

TEST(GlobalsWorkers, TheFirstInitializeMakesThePoolAndTheLastShutdownEndsIt)
{
    // The processor count has to be in place before initialize makes the pool, which takes its
    // size from it: 4 processors give 4 workers.
    Processors device(4);
    GlobalsSandbox world;
    auto globals = world.start(false, false);
    EXPECT_EQ(globals->backgroundThreads(), nullptr);
    globals->initialize();
    platform::BackgroundThreadManager* pool = globals->backgroundThreads();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->workerCount(), 4);
    EXPECT_FALSE(pool->isDisabled());
    // Initialisations are counted: the second one keeps the pool, the first shutdown leaves it to
    // the remaining holder, and the second shutdown ends it.
    globals->initialize();
    EXPECT_EQ(globals->backgroundThreads(), pool);
    globals->shutdown();
    EXPECT_EQ(globals->backgroundThreads(), pool);
    globals->shutdown();
    EXPECT_EQ(globals->backgroundThreads(), nullptr);
    globals->terminate();
}

TEST(GlobalsWorkers, TheSettingAndTheSwitchKeepWorkersFromBeingHandedOut)
{
    Processors device(4);
    struct Case {
        const char* userConfig;
        bool workersOff;
        int32_t workers;
        bool disabled;
    };
    // The setting and the switch act differently. The setting keeps the 4 workers but disables the
    // pool; the switch makes a pool with no workers, and a setting of 0 does not bring them back.
    const Case cases[] = {
        { "", false, 4, false },
        { "DisableMulticoreRenderer=1\n", false, 4, true },
        { "DisableMulticoreRenderer=0\n", false, 4, false },
        { "", true, 0, true },
        { "DisableMulticoreRenderer=0\n", true, 0, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.userConfig) + (c.workersOff ? " off" : ""));
        GlobalsSandbox world(ConfigFiles { c.userConfig });
        GlobalsOptions options = world.options(true, false);
        options.renderWorkersOff = c.workersOff;
        CTGlobals globals(options);
        globals.startup();
        globals.initialize();
        ASSERT_NE(globals.backgroundThreads(), nullptr);
        EXPECT_EQ(globals.backgroundThreads()->workerCount(), c.workers);
        EXPECT_EQ(globals.backgroundThreads()->isDisabled(), c.disabled);
        // Sixteen is more than the pool has, so an enabled pool hands out its 4 and a disabled one
        // hands out 0, even in the row where it still counts 4 workers.
        EXPECT_EQ(globals.backgroundThreads()->acquireThreads(16, nullptr, true), c.disabled ? 0 : c.workers);
        globals.shutdown();
        globals.terminate();
    }
}

TEST(PlayerRasterHost, AnswersForItsPlayer)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    render::RasterHost& host = player->rasterHost();
    EXPECT_EQ(host.gradientRampCache(), &player->gradientRampCache());
    EXPECT_EQ(host.backgroundThreads(), fixture.globals->backgroundThreads());
    EXPECT_TRUE(host.multicoreRenderingEnabled());
    // The host was fetched before these changes, so it must read the version from the player at
    // each call. 7 and 8 lie on the two sides of the version 8 boundary.
    for (int32_t version : { 6, 7, 8, 14 }) {
        player->rootMovie().version = version;
        EXPECT_EQ(host.contentVersion(), version);
        EXPECT_EQ(host.isVersion8Content(), version >= 8) << version;
    }
    EXPECT_FALSE(player->contentAborted());
    host.abortContent();
    EXPECT_TRUE(player->contentAborted());
    delete player;
}

// A player on globals of its own, with or without render workers (the heap
// is the caller's).
struct WorkerWorld {
    explicit WorkerWorld(bool workersOff)
        : clock(0)
    {
        GlobalsOptions options = sandbox.options(false, false);
        options.clock = &clock;
        options.renderWorkersOff = workersOff;
        globals = std::make_unique<CTGlobals>(options);
        globals->startup();
        globals->setPlayerFactory(&PlayerFixture::makeTestPlayer);
        globals->initialize();
        player = globals->createPlayer(nullptr, nullptr);
    }
    // The player goes first, while its globals are still initialised; then the one initialize of
    // the constructor is matched by one shutdown before terminate.
    ~WorkerWorld()
    {
        delete player;
        globals->shutdown();
        globals->terminate();
    }

    GlobalsSandbox sandbox;
    // Declared before `globals` and so destroyed after them, as they are given a pointer to it.
    base::ManualClock clock;
    std::unique_ptr<CTGlobals> globals;
    CorePlayer* player = nullptr;
};

TEST(PlayerRasterHost, APaintComesOutTheSameWithAndWithoutTheGlobalsWorkers)
{
    // Eight processors let the first world have workers to share the paint between.
    Processors device(8);
    // The first shape needs a gradient ramp, which the cache check below relies on. The second
    // overlaps it inside a multiply group, so the comparison also covers blending with what is
    // already painted.
    const char* text = R"({"width": 320, "height": 240, "format": 0, "antialias": 4, "background": "#ffffffff",
        "items": [
            {"path": "M 10 10 L 300 30 Q 320 200 150 230 Z",
             "fill": {"radial": [160, 120, 110], "focal": 0.4, "spread": "reflect",
                      "stops": [[0, "#ff2040c0"], [128, "#80f0a000"], [255, "#ff102010"]]}},
            {"group": "multiply", "items": [
                {"path": "M 0 120 L 320 0 L 320 240 Z", "rule": "evenodd", "fill": "#c0ff8040"}]}
        ]})";
    rasterscene::Scene scene;
    std::string error;
    ASSERT_TRUE(rasterscene::readScene(text, scene, error)) << error;
    // One heap serves both worlds, since WorkerWorld makes none; declared out here, it outlives
    // them.
    KKgc::test::ScopedHeap heap;
    rasterscene::PaintResult a, b;
    {
        // The block ends this world's player and globals before the second world starts, so the
        // two sets of globals do not exist at the same time. Only the paint result is carried out.
        WorkerWorld with(false);
        a = rasterscene::paintScene(scene, with.player->rasterHost());
        // The gradient's ramp went back to the player's cache with the paint.
        EXPECT_EQ(with.player->gradientRampCache().size(), 0u);
    }
    {
        WorkerWorld without(true);
        b = rasterscene::paintScene(scene, without.player->rasterHost());
    }
    // Without these two checks the pixels could match merely because both paints ran without
    // workers.
    EXPECT_GT(a.workersUsed, 0);
    EXPECT_EQ(b.workersUsed, 0);
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    // Compared through a plain boolean, a mismatch reports that the buffers differ but not where.
    EXPECT_TRUE(a.pixels == b.pixels);
}

} // namespace
} // namespace coreplayer::test
