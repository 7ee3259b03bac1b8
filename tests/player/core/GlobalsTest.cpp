/*
 * Checks the life of the process-wide globals, from startup through initialize and shutdown to
 * terminate, and what they hold in between: settings, logs, the heap, the proxy server and
 * players. A test writes configuration files into a temporary sandbox, starts globals over it and
 * reads back the settings or the log files. Initializations are counted, and a player holds one
 * for as long as it lives, so the last shutdown or player deletion releases the shared state. The
 * heap is process state too: the globals own it, the test makes it, or there is none. What one
 * test left behind would reach the next, so tests release in order and several check that nothing
 * stays.
 */
#include "base/FaultInjection.h"
#include "base/vmpi/VMPILog.h"
#include "base/vmpi/VMPIThreads.h"
#include "gc/collector/GC.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/heap/GCHeap.h"
#include "net/netinfo/ProxyServer.h"
#include "player/core/globals/DiagnosticLog.h"
#include "player/core/globals/LogCategories.h"
#include "player/core/globals/PlayerFactoryRegistry.h"
#include "player/core/globals/PlayerList.h"
#include "player/core/platform/CTPlayer.h"
#include "player/core/platform/CTPlayerFactory.h"
#include "player/core/platform/TestPlayer.h"
#include "player/core/player/CorePlayer.h"
#include "tests/gc/GCTestSupport.h"
#include "tests/net/netinfo/ProxyEnvironment.h"
#include "tests/player/core/GlobalsFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace coreplayer {
namespace {

using KKgc::GCHeap;
using test::ConfigFiles;
using test::GlobalsSandbox;

// Device and inode together identify an open file. Descriptor 2 keeps its number when standard
// error is redirected, so the number alone would not show the change.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity standardErrorIdentity()
{
    // Zeroed first, so a failing fstat gives the pair 0, 0 and not stray stack contents.
    struct stat status {};
    fstat(STDERR_FILENO, &status);
    return { status.st_dev, status.st_ino };
}

TEST(CTGlobals, ADebuggerReadsKkCfgAndErrorReportsLandInTheTraceLog)
{
    // The odd capitals and the spaces around the equals sign are part of the test: names match
    // without case, and "yes" is read as 1.
    GlobalsSandbox world(ConfigFiles { "tracEoutputfileenable = yes\nMaxWarnings = 7\n" });
    FileIdentity before = standardErrorIdentity();
    auto globals = world.start(true, false);
    globals->initialize();
    EXPECT_EQ(globals->settings().traceOutputFileEnable, 1);
    EXPECT_EQ(globals->settings().maxWarnings, 7);
    EXPECT_EQ(globals->configDirectory(), world.sandbox.path("bundle"));
    globals->reportError("x");
    globals->reportError("%s=%d\n", "count", 3);
    // The two reports run together because no line end is added to a message. The file is read
    // before shutdown, so reports must reach it as they are made.
    EXPECT_EQ(world.sandbox.read("Documents/Logs/zolvolog.txt"), "xcount=3\n");
    globals->shutdown();
    // The last release gives standard error back.
    EXPECT_EQ(standardErrorIdentity(), before);
    globals->terminate();
}

TEST(CTGlobals, WithoutADebuggerKkCfgIsNotRead)
{
    // The last line of kks.cfg has no line end and must still be read.
    GlobalsSandbox world(ConfigFiles { "TraceOutputFileEnable = yes\nMaxWarnings = 7\n", "MaxWarnings = 9\nCacheSizeMethods=64" });
    auto globals = world.start(false, false);
    globals->initialize();
    EXPECT_EQ(globals->settings().traceOutputFileEnable, 0);
    // Neither 7 nor 9 arrives: kk.cfg is skipped without a debugger, and kks.cfg does not set this
    // value although its CacheSizeMethods counts. 100 is what remains.
    EXPECT_EQ(globals->settings().maxWarnings, 100);
    EXPECT_EQ(globals->settings().cacheSizeMethods, 64);   // kks.cfg is read either way
    globals->reportError("not in the log\n");
    EXPECT_FALSE(world.sandbox.exists("Documents/Logs/zolvolog.txt"));
    globals->shutdown();
    globals->terminate();
}

TEST(CTGlobals, TraceFileNameAndPolicyLogOfKkCfg)
{
    // ErrorReportingEnable alone is enough to open the trace log here; TraceOutputFileEnable is
    // not given.
    GlobalsSandbox world(ConfigFiles { "ErrorReportingEnable=1\nTraceOutputFileName = my_log-1.txt\nPolicyFileLog=1\n" });
    world.sandbox.write("Documents/Logs/policyfiles.txt", "old run\n");
    world.sandbox.write("Documents/Logs/my_log-1.txt", "old trace\n");
    auto globals = world.start(true, false);
    globals->initialize();
    globals->reportError("new\n");
    // Both logs start anew: the old trace is replaced by the new line, and the old policy log is
    // emptied although nothing was written to it.
    EXPECT_EQ(world.sandbox.read("Documents/Logs/my_log-1.txt"), "new\n");
    EXPECT_EQ(world.sandbox.read("Documents/Logs/policyfiles.txt"), "");
    globals->shutdown();
    globals->terminate();

    // The second world differs in PolicyFileLogAppend, which keeps the old policy log. The first
    // globals are terminated before these start, as the process holds one current set.
    GlobalsSandbox appending(ConfigFiles { "PolicyFileLog=1\nPolicyFileLogAppend=1\n" });
    appending.sandbox.write("Documents/Logs/policyfiles.txt", "old run\n");
    auto kept = appending.start(true, false);
    kept->initialize();
    EXPECT_EQ(appending.sandbox.read("Documents/Logs/policyfiles.txt"), "old run\n");
    kept->shutdown();
    kept->terminate();
}

TEST(CTGlobals, LeakReportOfACleanRunIsExactlyZeroBytes)
{
    GlobalsSandbox world(ConfigFiles { "EnableLeakFile=1\n" });
    auto globals = world.start(true, true);
    ASSERT_NE(GCHeap::instance(), nullptr);
    // The exit status that a process ends with when an owned heap runs out of memory; the death
    // test below sees the same 128.
    EXPECT_EQ(GCHeap::instance()->config().outOfMemoryExitStatus, 128u);
    EXPECT_EQ(GCHeap::instance()->config().initialPages, 512u);
    // The test makes no initialize call of its own. Creating the player does it, which is why the
    // settings are already read below.
    CorePlayer* player = globals->createPlayer(nullptr, nullptr);
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(globals->settings().enableLeakFile);
    delete player;
    // The report is read after terminate, once the owned heap is gone. The player had to be
    // deleted first, as its memory belongs to that heap.
    globals->terminate();
    EXPECT_EQ(GCHeap::instance(), nullptr);
    EXPECT_EQ(world.sandbox.read("Documents/Logs/leaks.txt"), "Leaked bytes: 0");
}

// The owned heap logs its list cookie before any configuration is read: the
// line waits, then goes to the trace log when kk.cfg opens one, and never to
// the terminal otherwise.
TEST(CTGlobals, TheDiagnosticLogWaitsForTheSettingsAndFollowsThem)
{
    const std::string line = "Vector smash protection is enabled.\n";
    VMPI_LogCallback before = VMPI_logCallback();
    struct Case {
        bool traced;
        DiagnosticLog::Destination destination;
    };
    for (Case c : {Case {true, DiagnosticLog::Destination::TraceLog}, Case {false, DiagnosticLog::Destination::SystemLog}}) {
        SCOPED_TRACE(c.traced);
        GlobalsSandbox world(ConfigFiles {c.traced ? "TraceOutputFileEnable=1\n" : ""});
        // Capturing begins before the globals start, because the heap's line is logged during
        // startup and a leak to the terminal at that point must be caught too.
        testing::internal::CaptureStderr();
        auto globals = world.start(c.traced, true);
        ASSERT_NE(globals->diagnosticLog(), nullptr);
        // After startup the destination is still open, so the line is held. After initialize
        // nothing is held and the destination is fixed.
        EXPECT_EQ(globals->diagnosticLog()->held(), line);
        globals->initialize();
        EXPECT_EQ(globals->diagnosticLog()->destination(), c.destination);
        EXPECT_EQ(globals->diagnosticLog()->held(), "");
        KKgcLog("after %d\n", 1);
        globals->shutdown();
        globals->terminate();
        // Read after shutdown, when the trace log has given standard error back to the capture.
        const std::string terminal = testing::internal::GetCapturedStderr();
        EXPECT_EQ(terminal.find("smash"), std::string::npos) << terminal;
        EXPECT_EQ(terminal.find("after 1"), std::string::npos) << terminal;
        if (c.traced)
            EXPECT_EQ(world.sandbox.read("Documents/Logs/zolvolog.txt"), line + "after 1\n");
        else
            EXPECT_FALSE(world.sandbox.exists("Documents/Logs/zolvolog.txt"));
        // The log callback that was in place before is checked once the globals object itself is
        // destroyed, not merely terminated.
        globals.reset();
        EXPECT_EQ(VMPI_logCallback(), before);
    }
}

TEST(CTGlobals, TheProxyServerIsMadeOnceWithTheGlobalsAndReadsItsSettingsOnRefresh)
{
    qnet::testing::ProxyEnvironment saved;
    qnet::testing::ProxyEnvironment::set("HTTP_PROXY", nullptr);
    qnet::testing::ProxyEnvironment::set("http_proxy", "http://127.0.0.1:8080");
    GlobalsSandbox world;
    auto globals = world.start(false, false);
    EXPECT_EQ(globals->proxyServer(), nullptr) << "before the first initialize";
    globals->initialize();
    qnet::ProxyServer* proxy = globals->proxyServer();
    ASSERT_NE(proxy, nullptr);
    // Puts the answer, host and port into one string. Host and port start as "none" and 0, so "0
    // none:0" also shows that a refusal leaves the caller's values untouched.
    auto ask = [&](bool secure) {
        std::string host = "none";
        int32_t port = 0;
        const int answer = globals->proxyServer()->getProxyForHost("media.example", 1935, secure, host, port);
        return std::to_string(answer) + " " + host + ":" + std::to_string(port);
    };
    EXPECT_EQ(ask(false), "1 127.0.0.1:8080");
    // The address came from http_proxy, which does not serve secure requests.
    EXPECT_EQ(ask(true), "0 none:0");
    // The settings stay as read until refreshSettings; a player's pair of
    // initialize and shutdown keeps the same server.
    qnet::testing::ProxyEnvironment::set("http_proxy", "http://127.0.0.1:0");
    // The count is now 2. The first shutdown below brings it to 1 and the server stays; the second
    // brings it to 0 and the server goes.
    globals->initialize();
    EXPECT_EQ(globals->proxyServer(), proxy);
    EXPECT_EQ(ask(false), "1 127.0.0.1:8080");
    globals->proxyServer()->refreshSettings();
    EXPECT_EQ(ask(false), "0 none:0") << "port 0 is no proxy";
    globals->shutdown();
    EXPECT_EQ(globals->proxyServer(), proxy);
    globals->shutdown();
    EXPECT_EQ(globals->proxyServer(), nullptr) << "gone with the last shutdown";
    globals->terminate();
}

TEST(CTGlobals, CreatePlayerOnAnAbortedHeapGivesNullAndKeepsTheCount)
{
    // The test makes this heap itself, so the globals are started with ownsHeap false and merely
    // put a hold on it.
    KKgc::GCHeapConfig config = KKgc::test::smallHeapConfig(32);
    config.hardLimitPages = 1000;
    GCHeap::init(config);
    GlobalsSandbox world;
    auto globals = world.start(false, false);
    globals->initialize();
    ASSERT_EQ(GCHeap::instance()->holdCount(), 1u);
    {
        KKgc::HeapEnterFrame frame;
        // 2000 pages exceed the hard limit of 1000. The allocation aborts the heap and leaves the
        // lambda early, which run reports as false.
        bool completed = frame.run([] { GCHeap::instance()->allocPages(0, 2000); });
        ASSERT_FALSE(completed);
    }
    // The globals' hold kept the aborted heap after its last frame.
    ASSERT_NE(GCHeap::instance(), nullptr);
    EXPECT_EQ(GCHeap::instance()->status(), KKgc::MemoryStatus::Aborting);
    EXPECT_TRUE(globals->outOfMemorySeen());
    EXPECT_EQ(globals->createPlayer(nullptr, nullptr), nullptr);
    // The count is still the test's own 1: the refused creation left no initialization behind that
    // would keep the heap alive past the shutdown below.
    EXPECT_EQ(globals->initializationCount(), 1);
    // The last release drops the hold, and the aborted heap goes with it.
    globals->shutdown();
    EXPECT_EQ(GCHeap::instance(), nullptr);
    globals->terminate();
}

TEST(CTGlobals, CreatePlayerWithoutAHeapGivesNull)
{
    GlobalsSandbox world;
    auto globals = world.start(false, false);
    EXPECT_EQ(globals->createPlayer(nullptr, nullptr), nullptr);
    // A refused creation leaves the count at 0, so terminate follows here without a shutdown.
    EXPECT_EQ(globals->initializationCount(), 0);
    globals->terminate();
}

// The globals name no concrete player: they make the one of their own
// factory, else the process's default, and none without either.
TEST(CTGlobals, CreatePlayerMakesTheInstalledFactorysPlayerAndNoneWithout)
{
    GlobalsSandbox world;
    auto globals = world.start(false, true);
    // The default factory belongs to the process, not to these globals. It is kept here and put
    // back below, both for the second half of the test and for later tests.
    const CTGlobals::PlayerFactory installed = defaultPlayerFactory();
    ASSERT_NE(installed, nullptr);
    setDefaultPlayerFactory(nullptr);
    EXPECT_EQ(globals->createPlayer(nullptr, nullptr), nullptr);
    EXPECT_EQ(globals->initializationCount(), 0);
    setDefaultPlayerFactory(installed);
    CorePlayer* player = globals->createPlayer(nullptr, nullptr);
    ASSERT_NE(player, nullptr);
    // createPlayer returns the base type; the cast shows that the installed factory's concrete
    // player was made.
    EXPECT_NE(dynamic_cast<CTPlayer*>(player), nullptr);
    delete player;
    globals->terminate();
}

TEST(CTGlobalsDeathTest, AnOwnedHeapOutOfMemoryEndsTheProcessWith128)
{
    // The limit comes from oem.cfg, the third of the files, and has to reach the owned heap before
    // the allocation.
    GlobalsSandbox world(ConfigFiles { "", "", "HeapHardLimit = 4\n" });
    // The statement runs in a child process, so neither the exit nor the heap touches the other
    // tests. Unlike the aborted heap above, which the test configured, this one does not return
    // from run: it ends the process.
    EXPECT_EXIT({
        auto globals = world.start(false, true);
        globals->initialize();
        KKgc::HeapEnterFrame frame;
        frame.run([] { GCHeap::instance()->allocPages(0, 2048); });
    }, testing::ExitedWithCode(128), "");
}

TEST(CTGlobalsDeathTest, StartupStopsWhenNoRandomBytesCanBeDrawn)
{
    GlobalsSandbox world;
    // The fault is injected inside the statement, hence in the child process alone; the test
    // process keeps its random bytes.
    EXPECT_DEATH({
        base::FaultInjection::failRandomBytes(-1);
        world.start(false, true);
    }, "no random bytes");
}

// Makes a player 'depth' frames below the caller, each frame holding a
// kilobyte, so the creation's own frame lies far below the caller's.
CorePlayer* createDeep(CTGlobals& globals, int depth)
{
    // Volatile, and read again after the call, so that the compiler can neither drop the array nor
    // turn the recursion into a jump. A depth of 64 makes 65 frames, at least 65 KB of stack.
    volatile char pad[1024];
    pad[0] = char(depth);
    CorePlayer* player = depth ? createDeep(globals, depth - 1) : globals.createPlayer(nullptr, nullptr);
    return pad[0] == char(depth) ? player : nullptr;
}

TEST(CTGlobals, PlayersRecordTheirThreadsStackBounds)
{
    GlobalsSandbox world;
    auto globals = world.start(false, true);
    CorePlayer* player = createDeep(*globals, 64);
    ASSERT_NE(player, nullptr);
    // A frame of the caller, shallower than the creation, is inside the bounds.
    char here = 0;
    // The stack grows downward, so the base is the upper bound and the limit the lower. This
    // address lies above the creation's frame; bounds taken from that frame instead of from the
    // thread would leave it out.
    uintptr_t address = reinterpret_cast<uintptr_t>(&here);
    EXPECT_GT(player->stackBase(), address);
    EXPECT_LT(player->stackLimit(), address);
    EXPECT_EQ(player->stackBase(), VMPI_threadStackBase());
    EXPECT_EQ(player->stackLimit(), VMPI_threadStackLimit());
    // A player made on another thread gets that thread's stack.
    CorePlayer* other = nullptr;
    uintptr_t otherBase = 0;
    // The join makes it safe to read the two variables the thread has written. The first thread's
    // stack is still in use meanwhile, so the two bases must differ.
    std::thread([&] {
        other = globals->createPlayer(nullptr, player);
        otherBase = VMPI_threadStackBase();
    }).join();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->stackBase(), otherBase);
    EXPECT_NE(other->stackBase(), player->stackBase());
    EXPECT_EQ(other->parent(), player);
    // The child goes before the player that is its parent.
    delete other;
    delete player;
    globals->terminate();
}

TEST(CTGlobals, CollectorOfANewPlayerFollowsTheSettings)
{
    // Both files set DisableDRC, to 1 and to 0. Deferred counting ends up on, while
    // DisableIncrementalGC, which kks.cfg does not mention, keeps its value from kk.cfg.
    GlobalsSandbox world(ConfigFiles { "DisableIncrementalGC=1\nDisableDRC=1\n", "DisableDRC=0\nEnableIncrementalValidation=1\n" });
    auto globals = world.start(true, true);
    globals->initialize();
    KKgc::GCConfig config = globals->playerCollectorConfig();
    EXPECT_EQ(config.mode, KKgc::GCConfig::kModeNonIncremental);
    EXPECT_TRUE(config.deferredRefCounting);   // kks.cfg wins
    EXPECT_TRUE(config.incrementalValidation);
    // Equal to the 512 initial pages of an owned heap.
    EXPECT_EQ(config.budgetFloorPages, 512u);
    CorePlayer* player = globals->createPlayer(nullptr, nullptr);
    ASSERT_NE(player, nullptr);
    EXPECT_NE(player->gc(), nullptr);
    EXPECT_TRUE(CorePlayer::isRegistered(player));
    EXPECT_EQ(globals->initializationCount(), 2);   // the test's and the player's
    delete player;
    // Deleting the player gives its initialization back, so just the test's own is left for the
    // shutdown.
    EXPECT_EQ(globals->initializationCount(), 1);
    globals->shutdown();
    globals->terminate();
}

// A host's collector mode reaches the players' collectors; the settings
// files still turn incremental collection off over it.
TEST(CTGlobals, TheHostsCollectorModeReachesThePlayer)
{
    // A host mode of 0 stands for no choice and gives the incremental default. In the last row the
    // host asks for greedy, but the settings file wins.
    const struct {
        const char* userConfig;
        uint32_t hostMode, expected;
    } cases[] = {
        {"", 0, KKgc::GCConfig::kModeIncremental},
        {"", KKgc::GCConfig::kModeGreedy, KKgc::GCConfig::kModeGreedy},
        {"DisableIncrementalGC=1\n", KKgc::GCConfig::kModeGreedy, KKgc::GCConfig::kModeNonIncremental},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.userConfig) + " host mode " + std::to_string(c.hostMode));
        GlobalsSandbox world(ConfigFiles { c.userConfig });
        // The options are changed before the globals are made, so start() cannot be used and its
        // steps are repeated here, the installing of the factory included.
        GlobalsOptions options = world.options(true, true);
        options.collectorMode = c.hostMode;
        installCTPlayerFactory();
        auto globals = std::make_unique<CTGlobals>(options);
        globals->startup();
        globals->initialize();
        EXPECT_EQ(globals->playerCollectorConfig().mode, c.expected);
        CorePlayer* player = globals->createPlayer(nullptr, nullptr);
        ASSERT_NE(player, nullptr);
        // Checks the collector the player really got, not just the configuration that was computed
        // for it.
        EXPECT_EQ(player->gc()->isGreedy(), c.expected == KKgc::GCConfig::kModeGreedy);
        delete player;
        globals->shutdown();
        globals->terminate();
    }
}

TEST(CTGlobals, MakeAndTerminateAHundredTimesLeavesNoProcessState)
{
    GlobalsSandbox world(ConfigFiles { "TraceOutputFileEnable=1\nEnableLeakFile=1\n", "EnableFileLogging=4\n", "ScreenDPI=200\n" });
    FileIdentity before = standardErrorIdentity();
    for (int round = 0; round < 100; ++round) {
        auto globals = world.start(true, true);
        CorePlayer* root = globals->createPlayer(nullptr, nullptr);
        ASSERT_NE(root, nullptr) << round;
        // The child is given the root's collector, so it is deleted before the root.
        CorePlayer* child = globals->createPlayer(root->gc(), root);
        ASSERT_NE(child, nullptr) << round;
        EXPECT_EQ(CTGlobals::current(), globals.get());
        EXPECT_EQ(globals->settings().screenDPI, 200);
        EXPECT_EQ(logCategoryMask(), 4u);
        // Root and child are both listed. The list itself exists while players hold the globals
        // initialized and is gone after terminate.
        EXPECT_EQ(PlayerList::instance()->count(), 2u);
        delete child;
        delete root;
        globals->terminate();
        // These checks stop the test at once, since state left by one round would spoil the rounds
        // after it.
        ASSERT_EQ(GCHeap::instance(), nullptr) << round;
        ASSERT_EQ(CTGlobals::current(), nullptr) << round;
        ASSERT_EQ(PlayerList::instance(), nullptr) << round;
        ASSERT_EQ(logCategoryMask(), 0u) << round;
        ASSERT_TRUE(standardErrorIdentity() == before) << round;
    }
    // One report after a hundred runs: each run replaces the file and does not add to it.
    EXPECT_EQ(world.sandbox.read("Documents/Logs/leaks.txt"), "Leaked bytes: 0");
}

TEST(CTGlobals, ActivityLevelFollowsTheThrottleHoldsOfOpenPlayers)
{
    GlobalsSandbox world;
    auto globals = world.start(false, false);
    globals->initialize();
    TestPlayer a(*globals, nullptr, nullptr, false);
    TestPlayer b(*globals, nullptr, nullptr, false);
    // A script hold of an open player gives level 1, even when another open player has a platform
    // hold. Platform holds alone give 2, and no holds give 0. Holds of a closing player do not
    // count: in the fourth row a has both kinds and the level is 0, in the last its script hold
    // does not pull b's 2 down to 1.
    struct Case {
        bool aClosing;
        int32_t aScript, aPlatform, bScript, bPlatform;
        int32_t level;
    } cases[] = {
        { false, 0, 0, 0, 0, 0 },
        { false, 0, 1, 0, 0, 2 },
        { false, 0, 1, 1, 0, 1 },
        { true, 1, 1, 0, 0, 0 },
        { true, 1, 0, 0, 3, 2 },
    };
    for (const Case& c : cases) {
        a.setClosing(c.aClosing);
        a.setThrottleHolds(c.aScript, c.aPlatform);
        b.setThrottleHolds(c.bScript, c.bPlatform);
        globals->updatePlatformActivity();
        EXPECT_EQ(globals->activityLevel(), c.level) << c.aClosing << c.aScript << c.aPlatform << c.bScript << c.bPlatform;
    }
    globals->shutdown();
}

} // namespace
} // namespace coreplayer
