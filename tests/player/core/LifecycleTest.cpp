/*
 * Takes whole players through construction, ticks, pausing, throttling, reset and shutdown on a
 * manual clock, and checks the counters and platform calls they leave behind. The fixture is made
 * first in each test because its players share its clock, settings, async manager and globals,
 * whose initialization count shows whether a player gave back what it took. Queued messages are
 * addressed by the id of a target registered with the async manager, and a tick runs them. A
 * requested shutdown is carried out by tick() or DoPlay(), which deletes the player, so tests that
 * take that path must not delete it themselves or touch it afterwards.
 */
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "player/core/movie/MovieLevels.h"
#include "player/core/clock/FramePacing.h"
#include "tests/player/core/PlayerTestSupport.h"
#include "tests/player/core/URLTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <utility>

namespace coreplayer {
namespace {

using test::CountingMessage;
using test::PlayerFixture;
using test::Target;

TEST(CorePlayer, ConstructionDefaultsForRootAndChildPlayers)
{
    PlayerFixture fixture;
    TestPlayer* root = fixture.makePlayer();
    TestPlayer* child = fixture.makePlayer(root);
    EXPECT_EQ(root->rootPlayer(), root);
    EXPECT_FALSE(root->isChildPlayer());
    EXPECT_EQ(root->maxCallDepth(), 256);
    EXPECT_EQ(child->rootPlayer(), root);
    EXPECT_TRUE(child->isChildPlayer());
    EXPECT_EQ(child->maxCallDepth(), 175);
    EXPECT_TRUE(CorePlayer::isRegistered(root));
    // Two players and the fixture make 3; once both players are deleted the count is back at the
    // fixture's 1.
    EXPECT_EQ(fixture.globals->initializationCount(), 3);   // the fixture holds one
    const legacy::ScriptAtom version = root->rootVariables()->getMember("$version");
    ASSERT_TRUE(version.isString());
    EXPECT_EQ(version.stringValue(), "IOS 21,0,0,157");
    EXPECT_EQ(root->renderMode(), RenderMode::Auto);
    EXPECT_EQ(root->framePacing().renderQuality(), 1);
    // The child goes before the root that its rootPlayer() points to.
    delete child;
    EXPECT_FALSE(CorePlayer::isRegistered(child));
    delete root;
    EXPECT_EQ(fixture.globals->initializationCount(), 1);
    EXPECT_EQ(fixture.livePlayers(), 0u);
}

TEST(CorePlayer, ALegacyPrototypeWalkCutAtItsLimitTellsTheDebuggerOnce)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    test::RecordingDebugger debugger;
    player->setDebuggerConnection(&debugger);
    legacy::ScriptHeap& heap = player->legacyHeap();
    LegacyObject* object = heap.makeObject();
    LegacyObject* tail = object;
    // Hangs kMaxPrototypes objects in a row behind the first one, the shortest chain here that
    // takes a walk to the limit.
    for (int i = 0; i < legacy::ScriptObject::kMaxPrototypes; ++i) {
        LegacyObject* proto = heap.makeObject();
        tail->setProto(proto);
        tail = proto;
    }
    // The name must be one that no object has: a hit would end the walk before the limit. The cut
    // walk answers undefined and also turns actions off for the heap.
    EXPECT_TRUE(object->getMember("missing").isUndefined());
    EXPECT_TRUE(heap.actionsDisabled());
    EXPECT_EQ(debugger.events, std::vector<std::string> { "3 " });
    // With the debugger detached the same lookup still ends in undefined, and the recorder keeps
    // its one event.
    player->setDebuggerConnection(nullptr);
    EXPECT_TRUE(object->getMember("missing").isUndefined());
    EXPECT_EQ(debugger.events.size(), 1u);
    delete player;
}

TEST(CorePlayer, TheLegacyObjectsThePlayerHoldsStayReachableWhateverContentDoes)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    legacy::ScriptHeap& heap = player->legacyHeap();
    // Content replaces `_global.System` and everything under it.
    heap.global()->setMemberByName("System", legacy::ScriptAtom::null());
    // Nothing in the heap refers to this object. It is the counter-check: a list that simply held
    // every object would contain it too.
    LegacyObject* dropped = heap.makeObject();
    // Taken after System was replaced, so the player's objects must be reachable by some path
    // other than `_global.System`.
    const std::vector<LegacyObject*> reachable = heap.reachableObjects();
    auto has = [&](const LegacyObject* object) { return std::find(reachable.begin(), reachable.end(), object) != reachable.end(); };
    EXPECT_TRUE(has(player->rootVariables()));
    EXPECT_TRUE(has(player->capabilitiesObject()));
    EXPECT_TRUE(has(player->legacyObject()));
    EXPECT_FALSE(has(dropped));
    delete player;
}

TEST(CorePlayer, FiftyPlayersEachWithItsOwnCollector)
{
    PlayerFixture fixture;
    // Two rounds of 25 make the fifty. The second round starts after every player of the first is
    // gone, so it also shows that their teardown leaves the shared globals usable.
    for (int round = 0; round < 2; ++round) {
        std::vector<TestPlayer*> players;
        for (int i = 0; i < 25; ++i)
            players.push_back(fixture.makeStartedPlayer(24));
        for (TestPlayer* player : players) {
            // The clock is shared, so it moves 50 ms before each player's tick, which is more than
            // the 41.7 ms frame of a 24 fps movie.
            fixture.clock.advanceMillis(50);
            player->tick();
        }
        EXPECT_EQ(fixture.livePlayers(), 25u);
        for (TestPlayer* player : players)
            delete player;
    }
    EXPECT_EQ(fixture.livePlayers(), 0u);
    EXPECT_EQ(fixture.globals->initializationCount(), 1);
}

TEST(CorePlayer, DestructionDestroysEveryQueuedMessageOnceUnderItsLock)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    // A second player is needed to own the foreign target, and it has to outlive the first one's
    // destruction.
    TestPlayer* other = fixture.makePlayer();
    Target own(player);
    Target foreign(other);
    int32_t ownId = fixture.asyncManager().add(&own);
    int32_t foreignId = fixture.asyncManager().add(&foreign);
    std::atomic<int> runs { 0 };
    std::atomic<int> destroyed { 0 };
    player->postAsyncMessage(new CountingMessage(ownId, &runs, &destroyed));
    player->postAsyncMessage(new CountingMessage(foreignId, &runs, &destroyed));   // survives the prune
    player->postAsyncMessage(new CountingMessage(ownId, &runs, &destroyed));
    delete player;
    // Two messages for its own target and one for the foreign target: all are destroyed, and none
    // is run on the way out.
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(runs, 0);
    fixture.asyncManager().remove(&own);
    fixture.asyncManager().remove(&foreign);
    delete other;
}

TEST(CorePlayer, AnEntryOfAPlayerAskedToShutDownRunsTheShutdown)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makeStartedPlayer(30);
    player->requestShutdown();
    // The request only marks the player. It is still alive here, and the next entry does the work.
    EXPECT_TRUE(player->mustShutdown());
    DoPlay(player, 1, 1);   // deletes it
    EXPECT_EQ(fixture.livePlayers(), 0u);
    // Back at the fixture's own 1: the shutdown released the player's share of the globals as well
    // as the player.
    EXPECT_EQ(fixture.globals->initializationCount(), 1);
}

TEST(CorePlayer, ATickOfAPlayerThatMustShutDownEndsIt)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makeStartedPlayer(30);
    Target target(player);
    int32_t id = fixture.asyncManager().add(&target);
    // Asked before the tick: the tick shuts it down at once.
    player->requestShutdown();
    // False tells the caller that the player is gone, so the pointer may not be used until it is
    // assigned again below.
    EXPECT_FALSE(player->tick());
    EXPECT_EQ(fixture.livePlayers(), 0u);
    // Asked by a message inside the tick: the rest of the queue is not run,
    // the tick finishes on a live player and then ends it.
    player = fixture.makeStartedPlayer(30);
    Target second(player);
    int32_t secondId = fixture.asyncManager().add(&second);
    std::atomic<int> runs { 0 };
    std::atomic<int> destroyed { 0 };
    // The hook runs in the middle of the tick and uses the player, which is why the tick may not
    // delete it before the queue has been dealt with.
    player->postAsyncMessage(new CountingMessage(secondId, &runs, &destroyed, [player] { player->requestShutdown(); }));
    player->postAsyncMessage(new CountingMessage(secondId, &runs, &destroyed));
    // Puts the clock exactly on the next frame time, so the tick is due and does its work.
    fixture.setMs(player->framePacing().nextFrameTime());
    EXPECT_FALSE(player->tick());
    EXPECT_EQ(runs, 1);
    // Both messages are destroyed though one ran: the message left in the queue is freed with the
    // player, not leaked.
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(fixture.livePlayers(), 0u);
    fixture.asyncManager().remove(&target);
    fixture.asyncManager().remove(&second);
    (void)id;
}

TEST(CorePlayer, AbortedContentSendsQuitOnceAndResets)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makeStartedPlayer(30);
    // At 30 fps a frame lasts 33.3 ms, so a step of 40 ms makes one due on each tick.
    fixture.clock.advanceMillis(40);
    player->tick();
    int framesBefore = player->framePacing().framesRun();
    player->setContentAborted();
    // Three ticks, so that a second quit command or a second reset would show in the counts below.
    for (int i = 0; i < 3; ++i) {
        fixture.clock.advanceMillis(40);
        player->tick();
    }
    ASSERT_EQ(player->commands.size(), 1u);
    EXPECT_EQ(player->commands[0], "DIDareruv:quit");
    EXPECT_TRUE(player->quitSent());
    EXPECT_TRUE(player->quitRequested());
    EXPECT_EQ(player->resetCount(), 1);
    EXPECT_FALSE(player->movieStarted());
    // The number of frames stands where it was before the abort, although each of the three ticks
    // came after a full frame interval.
    EXPECT_EQ(player->framePacing().framesRun(), framesBefore);
    delete player;
}

TEST(CorePlayer, PauseLogsEveryTimeAndOneResumeEndsIt)
{
    // The log text checked at the end depends on file logging being switched on in this
    // configuration.
    PlayerFixture fixture(test::ConfigFiles { "", "EnableFileLogging=4\n", "" });
    TestPlayer* player = fixture.makeStartedPlayer(30);
    // Taken after the start, so the comparison counts the stops caused by pausing and nothing
    // earlier.
    int stopsBefore = player->timerStops;
    player->pause();
    player->pause();
    EXPECT_TRUE(player->paused());
    EXPECT_EQ(player->timerStops, stopsBefore + 1);   // the timer stops once
    player->resume();
    EXPECT_FALSE(player->paused());
    player->resume();   // not paused: nothing
    // The second pause writes its line although it changes nothing, while the second resume writes
    // none: pauses are not counted, and one resume undoes both.
    EXPECT_EQ(fixture.sandbox.sandbox.read("Documents/Logs/playerlifeevents.txt"),
        "Player paused [lab.qvx]\r\nPlayer paused [lab.qvx]\r\nPlayer resumed [lab.qvx]\r\n");
    delete player;
}

TEST(CorePlayer, APausedPlayerRunsNoFrames)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makeStartedPlayer(30);
    player->pause();
    for (int i = 0; i < 5; ++i) {
        fixture.clock.advanceMillis(40);
        player->tick();
    }
    // The five ticks cover 200 ms, about six frame intervals, and none of them runs a frame.
    EXPECT_EQ(player->framePacing().framesRun(), 0);
    player->resume();
    fixture.clock.advanceMillis(40);
    player->tick();
    // One tick after the resume runs one frame; it does not catch up on those that fell due during
    // the pause.
    EXPECT_EQ(player->framePacing().framesRun(), 1);
    delete player;
}

TEST(CorePlayer, ThrottleRunsTheTimerAt250AndUnthrottleRestoresTheInterval)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makeStartedPlayer(30);
    int32_t interval = player->playTimerInterval();
    EXPECT_EQ(interval, 6667);   // lrint(33.333 × 200)
    player->throttle();
    EXPECT_TRUE(player->throttled());
    EXPECT_EQ(player->lastTimerInterval, 250);
    player->throttle();   // once only
    // Slowing the timer and asking for it twice leaves the run count at 1, so throttling changes
    // the interval of a running timer and does not add a run.
    EXPECT_EQ(player->playTimerRuns(), 1);
    player->unthrottle();
    EXPECT_FALSE(player->throttled());
    EXPECT_EQ(player->lastTimerInterval, interval);
    EXPECT_EQ(player->playTimerRuns(), 1);
    // A platform hold release throttles a player with a throttle policy.
    player->setThrottlePolicy(1);
    player->setPlatformHold(true);
    player->setPlatformHold(false);
    EXPECT_TRUE(player->throttled());
    // Taking the hold again lifts the throttle. Of the three calls two take it and one releases
    // it, which leaves the count at 1.
    player->setPlatformHold(true);
    EXPECT_FALSE(player->throttled());
    EXPECT_EQ(player->platformThrottleHolds(), 1);
    delete player;
}

TEST(CorePlayer, ScriptHoldsOverrideTheTimerOfSlowMovies)
{
    PlayerFixture fixture;
    // The 41.7 ms frame is longer than the 20 ms override, so the override makes this movie's
    // timer faster.
    TestPlayer* player = fixture.makeStartedPlayer(24);   // 41.7 ms a frame
    int startsBefore = player->timerStarts;
    player->addScriptHold(true);
    EXPECT_EQ(player->playTimerOverride(), 20);
    EXPECT_EQ(player->timerStarts, startsBefore + 1);
    // The override in the timer's unit, on the scale used for frame intervals: 20 × 200 = 4000.
    EXPECT_EQ(player->lastTimerInterval, 4000);
    player->addScriptHold(true);   // no change of the override: no restart
    EXPECT_EQ(player->timerStarts, startsBefore + 1);
    // Two holds were added, so two releases are needed before the override goes back to 0.
    player->addScriptHold(false);
    player->addScriptHold(false);
    EXPECT_EQ(player->playTimerOverride(), 0);
    player->addScriptHold(false);   // never below 0
    EXPECT_EQ(player->scriptThrottleHolds(), 0);
    delete player;
}

TEST(CorePlayer, PlatformEvents)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makeStartedPlayer(30);
    // Keeps the kinds in order of arrival, so the final comparison shows both which events are
    // passed on and in what sequence.
    struct Recorder : CorePlayer::EventListener {
        void platformEvent(CorePlayer&, int kind, const void*) override { kinds.push_back(kind); }
        std::vector<int> kinds;
    } recorder;
    player->addEventListener(&recorder);
    player->setThrottlePolicy(1);
    // The policy was set just before; this event then throttles the player, as the release of a
    // platform hold does.
    player->handlePlatformEvent(3, nullptr);
    EXPECT_TRUE(player->throttled());
    // The event's data is an untyped pointer, so the array must have the type and order the player
    // reads: 32-bit width, then height.
    int32_t resolution[2] = { 2048, 1536 };
    player->handlePlatformEvent(9, resolution);
    for (const auto& [name, expected] : { std::pair { "screenResolutionX", 2048.0 }, std::pair { "screenResolutionY", 1536.0 } }) {
        const legacy::ScriptAtom value = player->capabilitiesObject()->getMember(name);
        ASSERT_TRUE(value.isNumber()) << name;
        EXPECT_EQ(value.numberValue(), expected) << name;
    }
    player->pause();
    // This kind ends a pause.
    player->handlePlatformEvent(13, nullptr);
    EXPECT_FALSE(player->paused());
    int data = 1;
    for (int kind : { 2, 5, 7, 8, 12, 13, 14 })
        player->handlePlatformEvent(kind, &data);
    // Kinds 2 and 14 are not passed on, nor were 3 and 9 above. The 13 sent with null while the
    // player was paused is missing too, or it would stand first; the later one, sent with data, is
    // there.
    EXPECT_EQ(recorder.kinds, (std::vector<int> { 5, 7, 8, 12, 13 }));
    player->removeEventListener(&recorder);
    delete player;
}

TEST(CorePlayer, MemoryStatus)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makeStartedPlayer(30);
    player->memoryStatusChange(KKgc::MemoryStatus::FreeMemoryRequest, KKgc::MemoryStatus::FreeMemoryRequest);
    // The request is only noted here; the next tick deals with it and clears the flag.
    EXPECT_TRUE(player->memoryPurgeRequested());
    fixture.clock.advanceMillis(40);
    player->tick();
    EXPECT_FALSE(player->memoryPurgeRequested());
    // Reaching the soft limit leaves the content running. Only the later change to Aborting aborts
    // it and also marks the shared globals.
    player->memoryStatusChange(KKgc::MemoryStatus::Normal, KKgc::MemoryStatus::SoftLimit);
    EXPECT_FALSE(player->contentAborted());
    player->memoryStatusChange(KKgc::MemoryStatus::SoftLimit, KKgc::MemoryStatus::Aborting);
    EXPECT_TRUE(player->contentAborted());
    EXPECT_TRUE(fixture.globals->outOfMemorySeen());
    delete player;
}

TEST(CorePlayer, RenderModeFromTheDescriptor)
{
    PlayerFixture fixture;
    struct Case {
        const char* mode;
        const char* depthAndStencil;
        RenderMode expected;
        // How often the player should ask the platform about depth and stencil, over both calls
        // below.
        int queries;
    };
    const Case cases[] = {
        { nullptr, nullptr, RenderMode::Auto, 0 },
        { "cpu", nullptr, RenderMode::Cpu, 0 },
        { "gpu", "true", RenderMode::Gpu, 0 },
        { "direct", "true", RenderMode::Direct, 1 },
        { "direct", nullptr, RenderMode::Direct, 0 },
        { "Direct", nullptr, RenderMode::Auto, 0 },
    };
    for (const Case& c : cases) {
        TestPlayer* player = fixture.makePlayer();
        player->readRenderMode(c.mode, c.depthAndStencil);
        player->readRenderMode(c.mode, c.depthAndStencil);   // asked once only
        EXPECT_EQ(player->renderMode(), c.expected) << (c.mode ? c.mode : "none");
        // The query takes both the mode "direct" and the value "true": "gpu" with "true" asks
        // nothing, nor does "direct" without a value.
        EXPECT_EQ(player->depthAndStencilQueries, c.queries) << (c.mode ? c.mode : "none");
        EXPECT_EQ(player->depthAndStencil(), c.queries == 1);
        TestPlayer* child = fixture.makePlayer(player);
        // The child never reads a descriptor; it takes the mode its parent already has.
        EXPECT_EQ(child->renderMode(), c.expected);
        delete child;
        delete player;
    }
}

TEST(CorePlayer, RenderDepthNeverGoesBelowZero)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    // Pairs of the direction passed and the depth expected after it: 0 goes one deeper, 1 comes
    // one back, 2 changes nothing. The depth runs 0, 1, 2, 2, 1, 0, 0, so coming back at 0 is
    // tried at both ends.
    const std::pair<int, int> steps[] = { { 1, 0 }, { 0, 1 }, { 0, 2 }, { 2, 2 }, { 1, 1 }, { 1, 0 }, { 1, 0 } };
    for (auto [direction, depth] : steps) {
        player->adjustRenderDepth(direction);
        EXPECT_EQ(player->renderDepth(), depth) << direction;
    }
    delete player;
}

TEST(CorePlayer, PlayTimerStartsOnceAndCountsItsRuns)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    EXPECT_TRUE(player->startPlayTimer(0));
    // An interval of 0 is raised to 1.
    EXPECT_EQ(player->playTimerInterval(), 1);
    EXPECT_EQ(player->timerStarts, 1);
    // The timer already runs, so this call succeeds without starting it again, and the run count
    // stays at 1.
    EXPECT_TRUE(player->startPlayTimer(20));
    EXPECT_EQ(player->timerStarts, 1);
    EXPECT_EQ(player->playTimerRuns(), 1);
    player->stopPlayTimer();
    player->stopPlayTimer();
    EXPECT_EQ(player->timerStops, 1);
    // From here the platform refuses to start a timer; the failure is handed to the caller and no
    // run is counted.
    player->timerAnswer = 0;
    EXPECT_FALSE(player->startPlayTimer(20));
    EXPECT_EQ(player->playTimerRuns(), 0);
    // Not started: no restart.
    EXPECT_FALSE(player->restartPlayTimer());
    delete player;
}

TEST(CorePlayer, CursorVisibilityWithAndWithoutDeferral)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    // The call returns whether the cursor was visible before it, not whether it is now.
    EXPECT_TRUE(player->setCursorVisible(false));   // was visible
    EXPECT_FALSE(player->setCursorVisible(false));  // was hidden
    EXPECT_FALSE(player->setCursorVisible(true));
    // The platform is told on every call, 0 for hide and 1 for show, also when the hide is
    // repeated.
    EXPECT_EQ(player->cursorCodes, (std::vector<int> { 0, 0, 1 }));
    player->setCursorDeferral(true);
    EXPECT_TRUE(player->setCursorVisible(false));
    // With deferral on a hide is only noted: the cursor still counts as shown and no fourth code
    // goes out.
    EXPECT_TRUE(player->cursorHidePending());
    EXPECT_FALSE(player->cursorHidden());
    EXPECT_EQ(player->cursorCodes.size(), 3u);
    // Returns true because the pending hide never took effect; showing the cursor drops it.
    EXPECT_TRUE(player->setCursorVisible(true));
    EXPECT_FALSE(player->cursorHidePending());
    delete player;
}

TEST(CorePlayer, BitmapLimitsFollowTheRootMovieVersion)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    struct Case {
        int version;
        int64_t w, h;
        bool valid;
        // What maxBitmapWidth and maxBitmapHeight report. It does not decide validity by itself:
        // in version 10 a width of 8192 equals it and is refused, and in version 13 a width of
        // 32768 is far below it and is refused with a height of 16384.
        int32_t side;
    };
    const Case cases[] = {
        { 9, 2880, 2880, true, 2880 }, { 9, 2881, 1, false, 2880 },
        { 10, 8191, 2048, true, 8192 }, { 10, 8192, 1, false, 8192 },
        { 13, 16384, 16384, true, 107374182 }, { 13, 32768, 16384, false, 107374182 },
    };
    for (const Case& c : cases) {
        // One player serves all the cases, so the limits must follow the version at each call and
        // not be fixed when the player is made.
        player->rootMovie().version = c.version;
        EXPECT_EQ(player->isBitmapSizeValid(c.w, c.h), c.valid) << c.version << " " << c.w << "x" << c.h;
        EXPECT_EQ(player->maxBitmapWidth(), c.side);
        EXPECT_EQ(player->maxBitmapHeight(), c.side);
    }
    delete player;
}

TEST(CorePlayer, LevelsAboveTheLimitNeedForce)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makeStartedPlayer(30);
    // 0x7efffffc is the highest level given without force; this is the one above it.
    EXPECT_EQ(player->levels().getOrCreate(0x7efffffd, false, false), nullptr);
    RootMovie* forced = player->levels().getOrCreate(0x7efffffd, false, true);
    ASSERT_NE(forced, nullptr);
    RootMovie* top = player->levels().getOrCreate(0x7efffffc, false, false);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->level, 0x7efffffc);
    EXPECT_EQ(player->levels().getOrCreate(0x7efffffc, true, false), top);   // the existing one
    // The forced level and the top one; asking for the top one again added nothing, and the root
    // movie at level 0 is not counted.
    EXPECT_EQ(player->levels().count(), 2u);
    RootMovie* import = player->levels().newImport(5);
    EXPECT_EQ(player->levels().findImport(5), import);
    EXPECT_EQ(player->levels().findImport(0x7efffffc), nullptr);   // levels are not imports
    player->levels().unload(0x7efffffc);
    // Imports count as well: 2 levels + 1 import − 1 unloaded = 2.
    EXPECT_EQ(player->levels().count(), 2u);
    // Level 0 without keep resets the player (and unloads every level).
    EXPECT_EQ(player->levels().getOrCreate(0, false, false), &player->rootMovie());
    EXPECT_EQ(player->resetCount(), 1);
    EXPECT_EQ(player->levels().count(), 0u);
    delete player;
}

TEST(CorePlayer, AShutdownRequestedInsideATickWaitsForTheNextEntry)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makeStartedPlayer(30);
    Target target(player);
    int32_t id = fixture.asyncManager().add(&target);
    std::atomic<int> runs { 0 };
    std::atomic<int> destroyed { 0 };
    // The first message asks for the shutdown; the second must not run, and
    // the player must outlive the tick that runs them.
    player->postAsyncMessage(new CountingMessage(id, &runs, &destroyed, [player] { player->requestShutdown(); }));
    player->postAsyncMessage(new CountingMessage(id, &runs, &destroyed));
    fixture.setMs(player->framePacing().nextFrameTime());
    // Through DoPlay the player survives the tick that asked for the shutdown, whereas a direct
    // tick(), as tested further up, ends it on the way out.
    DoPlay(player, 1, 1);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(player->mustShutdown());
    EXPECT_EQ(fixture.livePlayers(), 1u);
    // The target refers to the player, so it is taken off the manager while the player still
    // exists.
    fixture.asyncManager().remove(&target);
    DoPlay(player, 1, 1);   // the next outer entry shuts it down
    EXPECT_EQ(fixture.livePlayers(), 0u);
    // The second message never ran, yet it was destroyed along with the player.
    EXPECT_EQ(destroyed, 2);
}

TEST(CorePlayer, ThirdPartyStorageSetting)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    struct Case {
        int32_t setting;
        int platformAnswer;
        bool allowed;
    };
    // Setting 1 allows access even though the platform would say no, 2 leaves the answer to the
    // platform, and 0 with a platform answer of no refuses.
    for (Case c : { Case { 1, 0, true }, Case { 2, 0, false }, Case { 2, 1, true }, Case { 0, 0, false } }) {
        fixture.settings().thirdPartyStorage = c.setting;
        player->thirdPartyAnswer = c.platformAnswer;
        EXPECT_EQ(player->allowThirdPartyLSOAccess(), c.allowed) << c.setting << " " << c.platformAnswer;
    }
    delete player;
}

} // namespace
} // namespace coreplayer
