// A player's debugger as the VM agent's transport, over a debugging core:
// the greeting with the script's modules and the not-synchronised notice,
// the options that reach the player and its core, the exception event, the
// debugger hold and the end with its exit flag; and worker players sharing
// the root's agent: joining without network, talking only in concurrent
// mode, the options set before they joined, message 54's switch and the
// hand-back when a worker goes.

#include "player/core/services/ScriptTime.h"
#include "player/vm/debugger/PlayerDebuggerAgent.h"
#include "player/vm/debugger/VmDebuggerAgent.h"
#include "tests/player/vm/BoundPlayerProgram.h"
#include "tests/player/vm/debugger/LabProgram.h"
#include "tests/services/debugger/TestDebugger.h"
#include "vm/core/debugger/SourceFile.h"
#include "vm/core/strings/StringUtf8Text.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace services::debugger {
namespace {

using testing::Debugger;
using testing::fieldText;
using testing::Host;

struct Exchange {
    uint32_t type;   // 27 get, 28 set
    std::string name;
    std::string value;
    std::string answer;
};

// Sends every request, then reads one option answer per request.
void exchange(Debugger& debugger, PlayerDebugger& player, const std::vector<Exchange>& table)
{
    for (const Exchange& e : table) {
        if (e.type == 28)
            debugger.send(28, { Field::ofText(e.name), Field::ofText(e.value) });
        else
            debugger.send(27, { Field::ofText(e.name) });
    }
    for (const Exchange& e : table) {
        const Message m = debugger.next([&] { player.processEvents(); });
        EXPECT_EQ(m.type, 32u) << e.name;
        EXPECT_EQ(fieldText(m, 0), e.name);
        EXPECT_EQ(fieldText(m, 1), e.answer) << e.name << " " << e.value;
    }
}

class DebuggedCore : public ::testing::Test {
protected:
    coreplayer::test::PlayerFixture fixture;
    coreplayer::test::BoundPlayer bound { fixture, { .debugging = true } };
    coreplayer::VmDebuggerAgent* vm() { return static_cast<coreplayer::VmDebuggerAgent*>(bound.core()->debugger()); }
};

TEST_F(DebuggedCore, TheTransportOfTheVmAgentAndTheOptionsOfThePlayerAndItsCore)
{
    Debugger debugger;
    Host host;
    host.settings.localhost = false;
    host.settings.machine = "127.0.0.1";
    host.core = bound.core();
    host.time = &bound.player()->scriptTime();
    host.complete = false;
    auto agent = std::make_shared<coreplayer::PlayerDebuggerAgent>();
    PlayerDebugger player(host, agent, true, debugger.port(), "127.0.0.1");
    ASSERT_NE(vm(), nullptr);
    EXPECT_FALSE(vm()->isEnabled());
    // The script's modules are registered before anyone is connected.
    bound.enter([&] { ASSERT_TRUE(bound.load(coreplayer::test::kLabProgram)); });
    const int32_t modules = vm()->moduleCount();
    ASSERT_GE(modules, 1);

    player.allowHostConnect();
    player.setPassword("pw");
    EXPECT_TRUE(vm()->isEnabled());
    ASSERT_TRUE(player.isConnected());
    EXPECT_EQ(host.holds, (std::vector<bool>{ true }));
    ASSERT_TRUE(debugger.accept());

    // The greeting: the modules as one movie (20, a 14 each), the request
    // for breakpoints, and once that the movie is still loading.
    std::vector<uint32_t> expected{ 62, 26, 12, 12, 20 };
    expected.insert(expected.end(), size_t(modules), 14);
    expected.insert(expected.end(), { 15, 23 });
    std::vector<Message> greeting;
    for (size_t i = 0; i < expected.size(); ++i)
        greeting.push_back(debugger.next());
    std::vector<uint32_t> types;
    for (const Message& m : greeting)
        types.push_back(m.type);
    EXPECT_EQ(types, expected);
    EXPECT_EQ(greeting[4].fields[0].number, uint64_t(modules));
    EXPECT_EQ(greeting[5].fields[0].number, 1u);
    EXPECT_EQ(fieldText(greeting[5], 2), qorex::utf8Text(vm()->moduleSource(1)->name()));

    // The options with hooks in the player and its core.
    exchange(debugger, player,
             { { 28, "script_timeout", "7000", "7000" }, { 27, "script_timeout", "", "7000" },
               { 28, "disable_script_stuck", "on", "false" }, { 28, "disable_script_stuck_dialog", "TRUE", "true" },
               { 27, "trace", "", "0" }, { 28, "astrace", "3", "undefined" }, { 27, "trace", "", "3" },
               { 28, "astrace", "99", "undefined" }, { 27, "trace", "", "4" },
               { 27, "getter_timeout", "", "1500" }, { 28, "getter_timeout", "250", "250" },
               { 28, "setter_timeout", "900", "900" }, { 28, "verbose", "ON", "true" },
               { 27, "can_terminate", "", "false" } });
    EXPECT_EQ(host.time->timeoutMs(), 7000);
    EXPECT_FALSE(host.time->disableScriptStuck());
    EXPECT_TRUE(host.time->disableScriptStuckDialog());
    EXPECT_EQ(vm()->outputLevel(), qorex::TraceLevel::MethodsWithArgsAndLines);
    EXPECT_EQ(vm()->getterTimeoutMs(), 250);
    EXPECT_EQ(vm()->setterTimeoutMs(), 900);
    EXPECT_EQ(bound.core()->verboseFlags(), 0xFFFFFFFFu);
    host.terminates = true;
    exchange(debugger, player,
             { { 28, "verbose", "off", "false" }, { 28, "astrace", "0", "undefined" }, { 27, "can_terminate", "", "true" } });
    EXPECT_EQ(bound.core()->verboseFlags(), 0u);

    // The VM agent's exception report goes out as message 36.
    bound.enter([&] { EXPECT_TRUE(bound.callRaising("fail").raised); });
    const Message thrown = debugger.next();
    ASSERT_EQ(thrown.type, 36u);
    EXPECT_EQ(fieldText(thrown, 1).substr(0, 4), "boom");
    EXPECT_EQ(thrown.fields[2].number, 1u);
    ASSERT_FALSE(thrown.fields[3].raw.empty());
    EXPECT_EQ(thrown.fields[3].raw[0], 0) << "not caught";

    // 13 with its flag ends the connection, lets the player go and asks
    // the content to end.
    debugger.send(13, { Field::of(1) });
    EXPECT_EQ(debugger.next([&] { player.processEvents(); }).type, 998u);
    EXPECT_FALSE(player.isConnected());
    EXPECT_EQ(host.exits, 1);
    EXPECT_EQ(host.holds, (std::vector<bool>{ true, false }));
}

TEST(SharedAgent, WorkersJoinTheRootsConnectionAndTalkInConcurrentMode)
{
    Debugger debugger;
    Host rootHost;
    rootHost.settings.localhost = false;
    rootHost.settings.machine = "127.0.0.1";
    auto agent = std::make_shared<coreplayer::PlayerDebuggerAgent>();
    PlayerDebugger root(rootHost, agent, true, debugger.port(), "127.0.0.1");
    root.allowHostConnect();
    root.setPassword("pw");
    ASSERT_TRUE(root.isConnected());
    ASSERT_TRUE(debugger.accept());
    EXPECT_EQ(debugger.typesUntil(15), (std::vector<uint32_t>{ 62, 26, 12, 12, 15 }));

    // Not concurrent: a worker joins without any network, and what it
    // sends is dropped.
    Host quietHost;
    PlayerDebugger quiet(quietHost, agent, false, debugger.port(), "127.0.0.1");
    EXPECT_TRUE(quiet.connect(false));
    EXPECT_EQ(quietHost.holds, (std::vector<bool>{ true }));
    quiet.sendTrace("dropped");
    root.sendTrace("root");
    Message m = debugger.next();
    EXPECT_EQ(m.type, 5u);
    EXPECT_EQ(fieldText(m, 0), "root");

    // The options a later worker takes over, then concurrent mode.
    exchange(debugger, root,
             { { 28, "break_on_fault", "1", "true" }, { 28, "concurrent_debugger", "on", "true" } });
    Host workerHost;
    PlayerDebugger worker(workerHost, agent, false, debugger.port(), "127.0.0.1");
    EXPECT_EQ(worker.playerId(), 3u);
    EXPECT_TRUE(worker.connect(false));
    const std::vector<Message> joined{ debugger.next(), debugger.next(), debugger.next(), debugger.next(), debugger.next() };
    std::vector<uint32_t> types;
    for (const Message& j : joined)
        types.push_back(j.type);
    EXPECT_EQ(types, (std::vector<uint32_t>{ 62, 26, 58, 12, 15 }));
    EXPECT_EQ(joined[0].fields[0].number, 3u);
    EXPECT_EQ(joined[2].fields[0].number, 3u);

    // 54 addresses the worker; it answers, and serves what follows.
    debugger.send(54, { Field::of(3) });
    m = debugger.next([&] { worker.processEvents(); });
    EXPECT_EQ(m.type, 61u);
    EXPECT_EQ(m.fields[0].number, 3u);
    EXPECT_EQ(m.fields[1].number, 1u);
    debugger.send(53, {});
    m = debugger.next([&] { worker.processEvents(); });
    ASSERT_EQ(m.type, 60u);
    ASSERT_EQ(m.fields[0].records.size(), 3u);
    exchange(debugger, worker, { { 27, "break_on_fault", "", "true" }, { 27, "concurrent_debugger", "", "true" } });

    // An unregistered id leaves the worker active.
    debugger.send(54, { Field::of(77) });
    m = debugger.next([&] { worker.processEvents(); });
    EXPECT_EQ(m.type, 61u);
    EXPECT_EQ(m.fields[1].number, 1u);
    EXPECT_EQ(agent->activePlayer(), 3u);

    // The active worker goes: 59, and the root answers again (61).
    worker.detach();
    m = debugger.next();
    EXPECT_EQ(m.type, 59u);
    EXPECT_EQ(m.fields[0].number, 3u);
    m = debugger.next();
    EXPECT_EQ(m.type, 61u);
    EXPECT_EQ(m.fields[0].number, 1u);
    EXPECT_EQ(agent->activePlayer(), 1u);
    EXPECT_EQ(workerHost.holds, (std::vector<bool>{ true, false }));
    // The root's next message says whom it concerns.
    root.sendTrace("back");
    EXPECT_EQ(debugger.next().type, 62u);
    m = debugger.next();
    EXPECT_EQ(m.type, 5u);
    EXPECT_EQ(fieldText(m, 0), "back");
}

// Players of several threads come and go while the debugger switches
// between them: every id is given once, a player that went cannot be
// addressed, and each option keeps its last assignment once.
TEST(SharedAgent, PlayersOfManyThreadsGetDistinctIdsAndOptionsKeepOneEntryEach)
{
    coreplayer::PlayerDebuggerAgent agent;
    DebuggerEventQueue rootQueue;
    const uint32_t rootId = agent.registerPlayer(&rootQueue);
    EXPECT_EQ(agent.rootPlayer(), rootId);
    constexpr int kThreads = 4;
    constexpr int kRounds = 300;
    std::vector<std::vector<uint32_t>> given(kThreads);
    std::vector<int> refused(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            DebuggerEventQueue queue;
            for (int round = 0; round < kRounds; ++round) {
                const uint32_t id = agent.registerPlayer(&queue);
                given[t].push_back(id);
                refused[t] += agent.setActivePlayer(id) ? 0 : 1;
                agent.storeOption("option" + std::to_string(round % 5), std::to_string(t) + ":" + std::to_string(round));
                agent.unregisterPlayer(id);
                refused[t] += agent.setActivePlayer(id) ? 1 : 0;
            }
        });
    }
    // The socket thread's switch, meanwhile.
    for (int round = 0; round < kRounds; ++round)
        (void)agent.setActivePlayer(rootId);
    for (std::thread& thread : threads)
        thread.join();

    std::set<uint32_t> ids { rootId };
    for (const std::vector<uint32_t>& ofThread : given)
        ids.insert(ofThread.begin(), ofThread.end());
    EXPECT_EQ(ids.size(), size_t(kThreads * kRounds + 1));
    EXPECT_EQ(refused, std::vector<int>(kThreads, 0));
    EXPECT_EQ(agent.ids(), std::vector<uint32_t>{ rootId });
    EXPECT_EQ(agent.rootPlayer(), rootId);
    const uint32_t active = agent.activePlayer();
    EXPECT_TRUE(active == rootId || active == 0) << active;
    const std::vector<std::pair<std::string, std::string>> options = agent.storedOptions();
    ASSERT_EQ(options.size(), 5u);
    for (size_t i = 0; i < options.size(); ++i) {
        SCOPED_TRACE(options[i].first);
        const std::string& value = options[i].second;
        const size_t colon = value.find(':');
        ASSERT_NE(colon, std::string::npos);
        // The value is one a thread wrote for that name.
        const int round = std::stoi(value.substr(colon + 1));
        EXPECT_EQ("option" + std::to_string(round % 5), options[i].first);
        EXPECT_GE(round, kRounds - 5) << "a later assignment of a thread was lost";
    }
}

} // namespace
} // namespace services::debugger
