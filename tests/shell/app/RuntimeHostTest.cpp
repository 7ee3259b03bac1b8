// The runtime host: one host per process until its exit handler runs, the
// exit handler at most once (main's explicit call or the atexit routine),
// the process-wide objects deleted with it in registration order, the
// player and the globals ended after its collector's last collection, the root
// content's version check made by the host on its player, the platform
// host through which the runtime host makes that player, and what the
// host's initialisation makes for the application before any content
// loads (its movie, the VM core, its context, the root toplevel, the
// application's services in the core, the main movie's context, the
// debugger settings of a launch in debugger mode).

#include "shell/app/RuntimeHost.h"
#include "player/core/player/SettingsManager.h"
#include "player/core/security/PlayerSecurity.h"

#include "base/Clock.h"
#include "gc/collector/GC.h"
#include "gc/collector/GCObject.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/roots/GCRoot.h"
#include "platform/audioqueue/AudioBackEnd.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/platform/CTPlayer.h"
#include "player/core/player/DebuggerSettings.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/entry/PlayerEntryGuard.h"
#include "player/entry/PlayerScopes.h"
#include "player/vm/oxmcore/AppServices.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/StringCopies.h"
#include "shell/app/PlatformAppServices.h"
#include "tests/gc/GCTestSupport.h"
#include "tests/platform/files/TempSandbox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {
namespace {

struct Recorded final : runtime::Deleteable {
    Recorded(std::vector<int>& log, int n) : log(log), n(n) { }
    ~Recorded() override { log.push_back(n); }
    std::vector<int>& log;
    int n;
};

TEST(RuntimeHost, OneHostUntilTheExitHandlerRan)
{
    KKgc::test::ScopedHeap heap;
    QRIRuntime& host = QRIRuntime::instance();
    EXPECT_EQ(&QRIRuntime::instance(), &host);
    EXPECT_NE(host.gc(), nullptr);
    host.setExitCode(7);
    host.exitApplication(9);
    EXPECT_EQ(host.exitCode(), 9) << "both exits hand the code on";

    std::vector<int> deleted;
    new Recorded(deleted, 1);
    new Recorded(deleted, 2);
    new Recorded(deleted, 3);
    EXPECT_EQ(runtime::Deleteable::count(), 3u);
    EXPECT_TRUE(QRIRuntime::runExitHandler());
    EXPECT_EQ(deleted, (std::vector<int> {1, 2, 3}));
    EXPECT_EQ(runtime::Deleteable::count(), 0u);
    EXPECT_EQ(QRIRuntime::current(), nullptr);
    EXPECT_FALSE(QRIRuntime::runExitHandler()) << "it runs once";

    // A later call makes a new host.
    EXPECT_EQ(QRIRuntime::instance().exitCode(), 0);
    EXPECT_TRUE(QRIRuntime::runExitHandler());
}

TEST(RuntimeHost, WithoutAHeapTheHostMakesNothing)
{
    QRIRuntime& host = QRIRuntime::instance();
    EXPECT_EQ(host.gc(), nullptr);
    EXPECT_FALSE(host.applicationHostInitialise("/", "", false, false, nullptr, 0));
    EXPECT_EQ(host.player(), nullptr);
    EXPECT_FALSE(host.checkContentVersion("app:/main.qvx", 53));
    EXPECT_TRUE(QRIRuntime::runExitHandler());
}

// The process ends with the host alive: the atexit routine destroys it.
// When main ran the handler first, the routine finds it done.
TEST(RuntimeHostDeathTest, TheExitHandlerRunsOnceWhicheverComesFirst)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Announced final : runtime::Deleteable {
        ~Announced() override { std::fputs("host destroyed\n", stderr); }
    };
    EXPECT_EXIT(
        {
            QRIRuntime::instance();
            new Announced();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^host destroyed\n$");
    EXPECT_EXIT(
        {
            QRIRuntime::instance();
            new Announced();
            if (!QRIRuntime::runExitHandler())
                std::_Exit(3);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^host destroyed\n$");
}

TEST(RuntimeHost, TheHostsPlayerTakesTheContentVersionItAllows)
{
    KKgc::test::ScopedHeap heap;
    platform::test::TempSandbox sandbox;
    ASSERT_TRUE(sandbox.ready());
    sandbox.write("bundle/v31.qvx", std::string("XVQ") + char(31) + "rest");
    sandbox.write("bundle/v33.qvx", std::string("CVQ") + char(33) + "rest");
    sandbox.write("bundle/v5.qvx", std::string("ZVQ") + char(5) + "rest");
    base::ManualClock clock(0);

    QRIRuntime& host = QRIRuntime::instance();
    host.setPlayerOptions({sandbox.root(), &clock, false});
    ASSERT_TRUE(host.applicationHostInitialise("/start", "", false, false, nullptr, 0));
    EXPECT_FALSE(host.applicationHostInitialise("/start", "", false, false, nullptr, 0)) << "once";
    coreplayer::CTPlayer* player = host.player();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player, host.qvxPlayer()->player());
    EXPECT_EQ(host.maxQVXMajorVersion(), 32);
    EXPECT_EQ(host.currentDirectory(), "/start");
    EXPECT_EQ(player->applicationContentVersion(), 54);

    struct Case {
        const char* url;
        int32_t namespaceVersion;
        bool accepted;
        int32_t contentVersion;
    } cases[] = {
        {"app:/v33.qvx", 53, false, 54},   // newer than 32: the caller raises 3311
        {"app:/v31.qvx", 53, true, 51},
        {"http://example.com/v5.qvx", 53, true, 51},   // counts as 32 (53), and it never rises
        {"app:/v31.qvx", 40, true, 40},   // the namespace allows less
        {"app:/v5.qvx", 53, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(host.checkContentVersion(c.url, c.namespaceVersion), c.accepted);
        EXPECT_EQ(player->applicationContentVersion(), c.contentVersion);
    }
    EXPECT_TRUE(QRIRuntime::runExitHandler());
}

// The platform host starts the process globals before the derived host
// makes its player, and keeps the runtime host it was made under.
TEST(RuntimeHost, ThePlatformHostStartsTheGlobalsUnderTheCurrentHost)
{
    KKgc::test::ScopedHeap heap;
    platform::test::TempSandbox sandbox;
    ASSERT_TRUE(sandbox.ready());
    base::ManualClock clock(0);
    {
        QVXPlayer alone({sandbox.root(), &clock, false}, nullptr);
        EXPECT_EQ(alone.runtime(), nullptr) << "made outside a runtime host";
        EXPECT_NE(alone.globals().diagnosticLog(), nullptr) << "the globals were started";
        EXPECT_EQ(alone.player(), nullptr) << "no collector, no player";
    }
    QRIRuntime& host = QRIRuntime::instance();
    host.setPlayerOptions({sandbox.root(), &clock, false});
    ASSERT_TRUE(host.applicationHostInitialise("/start", "", false, false, nullptr, 0));
    PlatformHost* platformHost = host.qvxPlayer();
    EXPECT_EQ(platformHost->runtime(), &host);
    EXPECT_EQ(platformHost->player(), host.player());
    EXPECT_NE(platformHost->globals().diagnosticLog(), nullptr);
    EXPECT_TRUE(QRIRuntime::runExitHandler());
}

// What the host's collector still holds at the exit is finalized by the
// collector's last collection while the torn-down player and the globals
// are there; both go after it, and the player's end gives the globals
// their last shutdown: what they made (the process's sound mixer, which
// had taken the run's clock) is released and they are no longer current.
TEST(RuntimeHost, TheExitHandlerEndsThePlayerAndTheGlobalsAfterTheLastCollection)
{
    KKgc::test::ScopedHeap heap;
    platform::test::TempSandbox sandbox;
    ASSERT_TRUE(sandbox.ready());
    base::ManualClock clock(0);
    QRIRuntime& host = QRIRuntime::instance();
    host.setPlayerOptions({sandbox.root(), &clock, false});
    ASSERT_TRUE(host.applicationHostInitialise("/start", "", false, false, nullptr, 0));
    coreplayer::CTPlayer* player = host.player();
    ASSERT_NE(player, nullptr);
    coreplayer::CTGlobals* globals = &host.qvxPlayer()->globals();
    EXPECT_EQ(coreplayer::CTGlobals::current(), globals);
    ASSERT_NE(globals->soundMix(), nullptr);
    EXPECT_EQ(&platform::AudioBackEnd::clock(), &clock) << "the mixer plays on the run's clock";

    struct Seen {
        bool finalized = false;
        coreplayer::CTGlobals* globals = nullptr;
        bool playerClosing = false;
    } seen;
    struct Finalized final : KKgc::GCFinalizedObject {
        Finalized(Seen& seen, coreplayer::CTPlayer& player) : seen(seen), player(player) { }
        ~Finalized() override
        {
            seen.finalized = true;
            seen.globals = coreplayer::CTGlobals::current();
            seen.playerClosing = player.isClosing();
        }
        Seen& seen;
        coreplayer::CTPlayer& player;
    };
    Finalized* held = nullptr;
    EXPECT_EQ(coreplayer::PlayerEntryGuard::enter(*player, [&] { held = new (host.gc(), KKgc::GC::kZero) Finalized(seen, *player); }),
              coreplayer::EntryResult::Ran);
    ASSERT_NE(held, nullptr);
    // A root the collector forgets as it goes: the host's own collection
    // keeps the object, the last one finalizes it.
    auto root = std::make_unique<KKgc::GCRoot>(host.gc(), &held, sizeof held);
    EXPECT_TRUE(QRIRuntime::runExitHandler());
    EXPECT_TRUE(seen.finalized);
    EXPECT_EQ(seen.globals, globals) << "the globals were still current";
    EXPECT_TRUE(seen.playerClosing) << "the player was torn down, not gone";
    EXPECT_EQ(root->gc(), nullptr);
    EXPECT_EQ(coreplayer::CTGlobals::current(), nullptr) << "the globals' last shutdown ran";
    EXPECT_EQ(&platform::AudioBackEnd::clock(), &base::Clock::system()) << "the mixer was released";
}

// Initialisation makes, before any content, the application's movie (its
// version 23, the root toplevel's movie), the player's VM core (the
// player's too), the application sandbox's context (the table's own, at
// version 21) and the root toplevel; the root movie's context is then the
// table's context of the content's URL at the host's maximum version,
// whose realm takes the toplevel's domain.
TEST(RuntimeHost, InitialisationMakesTheApplicationsPartsBeforeAnyContent)
{
    KKgc::test::ScopedHeap heap;
    platform::test::TempSandbox sandbox;
    ASSERT_TRUE(sandbox.ready());
    base::ManualClock clock(0);
    QRIRuntime& host = QRIRuntime::instance();
    EXPECT_EQ(host.core(), nullptr);
    EXPECT_EQ(host.toplevel(), nullptr);
    EXPECT_EQ(host.createMainMovieLoader("app:/main.qvx"), nullptr) << "nothing before the initialisation";
    host.setPlayerOptions({sandbox.root(), &clock, false});
    ASSERT_TRUE(host.applicationHostInitialise("/start", "", false, false, nullptr, 0));
    coreplayer::CTPlayer* player = host.player();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(host.core(), nullptr);
    EXPECT_EQ(player->oxmCore(), host.core());
    EXPECT_EQ(host.core()->corePlayer(), player);
    EXPECT_EQ(player->rootMovie().version, Runtime::kApplicationMovieVersion);

    ASSERT_NE(host.appMovie(), nullptr);
    EXPECT_EQ(host.appMovie()->version(), 23);
    EXPECT_EQ(host.appMovie()->realm(), host.applicationRealm());
    coreplayer::PlayerToplevel* top = host.toplevel();
    ASSERT_NE(top, nullptr) << "made for the application's movie";
    EXPECT_EQ(top->movie(), host.appMovie());
    EXPECT_EQ(host.appMovie()->toplevel(), top);
    EXPECT_EQ(top->core(), static_cast<qorex::OxmCore*>(host.core()));

    coreplayer::SecurityContextTable& contexts = player->security().securityContexts();
    ASSERT_NE(host.appSecurityContext(), nullptr);
    EXPECT_EQ(host.appSecurityContext(), &contexts.applicationContext());
    EXPECT_EQ(host.appSecurityContext()->contentVersion(), 21);
    EXPECT_TRUE(host.appSecurityContext()->getSecurityDomain(0)->isApplicationSandbox());

    // The core's permission questions go to the application's services the
    // host gave it: a refusal is a SecurityError named for the permission.
    EXPECT_NE(dynamic_cast<PlatformAppServices*>(coreplayer::appServices(*host.core())), nullptr);
    coreplayer::PlayerEntryGuard::enter(*player, [&] {
        coreplayer::PlayerOxmCoreEnterScope current(host.core(), coreplayer::PlayerOxmCoreEnterScope::WatchdogEntry::No);
        coreplayer::SecurityContext* remote = contexts.contextForMovieURL("http://example.org/a.qvx", 32);
        const std::optional<qorex::OxmObject*> refused = coreplayer::askAppServices(*top, remote, "file");
        ASSERT_TRUE(refused.has_value());
        ASSERT_NE(*refused, nullptr);
        qorex::String* message = host.core()->atomToString(top->getPublicProperty((*refused)->atom(), host.core()->strings().internStringLatin1("message")));
        EXPECT_EQ(std::string(qorex::StringUtf8Copy(message).data()), "file");
        EXPECT_EQ(coreplayer::askAppServices(*top, host.appSecurityContext(), "window"), std::optional<qorex::OxmObject*>(nullptr));
    });

    host.setMaxQVXMajorVersion(33);
    coreplayer::SecurityContext* main = nullptr;
    EXPECT_EQ(coreplayer::PlayerEntryGuard::enter(*player, [&] { main = host.createMainMovieLoader("app:/main.qvx"); }),
              coreplayer::EntryResult::Ran);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(host.mainSecurityContext(), main);
    EXPECT_NE(main, host.appSecurityContext());
    EXPECT_EQ(main->identityURL(), "app:/main.qvx");
    EXPECT_EQ(main->contentVersion(), 33);
    EXPECT_TRUE(main->getSecurityDomain(0)->isApplicationSandbox());
    EXPECT_EQ(main->getSecurityDomain(0)->scriptDomain(), static_cast<void*>(host.applicationRealm()->domainEnv()->domain()));
    EXPECT_TRUE(QRIRuntime::runExitHandler());
}

// A host whose own initialisation step raises a script error: the error
// goes to the VM core's console, and the initialisation stops there.
class RaisingHost final : public Runtime {
public:
    explicit RaisingHost(bool raise) : m_raise(raise) { }
    ~RaisingHost() override { releaseApplication(); }

    bool applicationHostInitialise(const std::string&, const std::string&, bool, bool, const std::string*, int) override { return false; }
    void setExitCode(int32_t) override { }
    void cancelExit() override { }
    void onRuntimeInitialised(bool, bool) override
    {
        ++calls;
        core()->setHeadlessTraceSink([this](std::string_view line) { console.emplace_back(line); });
        if (m_raise)
            core()->errors().throwErrorV(qorex::BuiltinClassId::RangeError, 1125);
    }
    bool initialise(coreplayer::CTPlayer* player) { return runtimeInitialise("/start", false, false, nullptr, player); }

    int calls = 0;
    std::vector<std::string> console;

private:
    bool m_raise;
};

TEST(RuntimeHost, AScriptErrorOfTheInitialisationGoesToTheConsole)
{
    KKgc::test::ScopedHeap heap;
    platform::test::TempSandbox sandbox;
    ASSERT_TRUE(sandbox.ready());
    base::ManualClock clock(0);
    for (bool raise : {false, true}) {
        SCOPED_TRACE(raise ? "raising" : "quiet");
        KKgc::HeapEnterFrame frame;
        ASSERT_FALSE(frame.isRefused());
        frame.run([&] {
            KKgc::GC gc(heap.get());
            QVXPlayer platformPlayer({sandbox.root(), &clock, false}, &gc);
            ASSERT_NE(platformPlayer.player(), nullptr);
            {
                RaisingHost host(raise);
                EXPECT_EQ(host.initialise(platformPlayer.player()), !raise);
                EXPECT_EQ(host.calls, 1);
                ASSERT_NE(host.core(), nullptr);
                EXPECT_NE(host.toplevel(), nullptr) << "made before the step that raised";
                if (raise) {
                    ASSERT_EQ(host.console.size(), 1u);
                    EXPECT_EQ(host.console[0].rfind("RangeError: Error #1125", 0), 0u) << host.console[0];
                } else {
                    EXPECT_TRUE(host.console.empty());
                }
            }
            EXPECT_EQ(platformPlayer.player()->oxmCore(), nullptr) << "the host took its core back";
            KKgc::GCAutoEnter enter(&gc);
            platformPlayer.teardownPlayer();
        });
    }
}

// A host made on a platform player of the test's, initialised as a launch
// would be, in or out of debugger mode.
class LaunchedHost final : public Runtime {
public:
    ~LaunchedHost() override { releaseApplication(); }
    bool applicationHostInitialise(const std::string&, const std::string&, bool, bool, const std::string*, int) override { return false; }
    void setExitCode(int32_t) override { }
    void cancelExit() override { }
    bool initialise(coreplayer::CTPlayer* player, bool debuggerMode, const std::string* debugHost)
    {
        return runtimeInitialise("/start", debuggerMode, false, debugHost, player);
    }
};

TEST(RuntimeHost, ALaunchInDebuggerModeWritesTheDebuggerSettings)
{
    KKgc::test::ScopedHeap heap;
    platform::test::TempSandbox sandbox;
    ASSERT_TRUE(sandbox.ready());
    base::ManualClock clock(0);
    struct Case {
        const char* name;
        bool debuggerMode;
        int32_t port;           // the descriptor's incomingDebugPort
        const char* host;       // the debug host, or none
        bool storedElsewhere;   // the settings already name another machine
        coreplayer::DebuggerSettings expected;
    };
    const Case cases[] = {
        {"a host and no port", true, -1, "10.1.2.3", false, {false, "10.1.2.3", false, false, -1}},
        {"a port and no host", true, 7936, nullptr, false, {true, "", true, true, 7936}},
        {"port 0 listens", true, 0, nullptr, false, {true, "", true, true, 0}},
        {"no host keeps the stored machine", true, -1, nullptr, true, {false, "old.example.org", true, false, -1}},
        {"a host replaces the stored machine", true, 7936, "10.1.2.3", true, {false, "10.1.2.3", false, true, 7936}},
    };
    auto run = [&](bool debuggerMode, int32_t port, const char* debugHost, bool storedElsewhere,
                   const std::function<void(coreplayer::CTPlayer&)>& check) {
        KKgc::HeapEnterFrame frame;
        ASSERT_FALSE(frame.isRefused());
        frame.run([&] {
            KKgc::GC gc(heap.get());
            QVXPlayer platformPlayer({sandbox.root(), &clock, debuggerMode}, &gc);
            coreplayer::CTPlayer* player = platformPlayer.player();
            ASSERT_NE(player, nullptr);
            if (storedElsewhere)
                player->writeDebuggerSettings({false, "old.example.org", false, false, 7935});
            {
                LaunchedHost host;
                host.setIncomingDebugPort(port);
                const std::string hostText = debugHost ? debugHost : "";
                EXPECT_TRUE(host.initialise(player, debuggerMode, debugHost ? &hostText : nullptr));
                check(*player);
            }
            KKgc::GCAutoEnter enter(&gc);
            platformPlayer.teardownPlayer();
        });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run(c.debuggerMode, c.port, c.host, c.storedElsewhere, [&](coreplayer::CTPlayer& player) {
            const coreplayer::DebuggerSettings read = player.readDebuggerSettings();
            EXPECT_EQ(read.localhost, c.expected.localhost);
            EXPECT_EQ(read.machine, c.expected.machine);
            EXPECT_EQ(read.dontShow, c.expected.dontShow);
            EXPECT_EQ(read.listenForConnection, c.expected.listenForConnection);
            EXPECT_EQ(read.port, c.expected.port);
        });
    }
    // The settings manager's own keys.
    run(true, 7936, "10.1.2.3", false, [](coreplayer::CTPlayer& player) {
        coreplayer::SettingsManager& settings = player.settingsManager();
        EXPECT_FALSE(settings.getBool("debuggerLocalhost"));
        EXPECT_EQ(settings.getString("debuggerMachine"), "10.1.2.3");
        EXPECT_FALSE(settings.getBool("debuggerDontShow"));
        EXPECT_TRUE(settings.getBool("debuggerListenForConnection"));
        EXPECT_EQ(settings.getInt("debuggerPort"), 7936);
    });
    // Out of debugger mode nothing is written.
    run(false, 7936, "10.1.2.3", false, [](coreplayer::CTPlayer& player) {
        for (const char* key : {"debuggerLocalhost", "debuggerMachine", "debuggerDontShow", "debuggerListenForConnection", "debuggerPort"})
            EXPECT_TRUE(player.settingsManager().get(nullptr, key).isUndefined()) << key;
    });
}

} // namespace
} // namespace shell
