// A player's debugger against a debugger on 127.0.0.1: the connect rules
// (listen, localhost, the machine's four attempts, the prompt), the
// greeting, options, trace output, frame synchronisation, and the host
// options that configure it.

#include "player/vm/debugger/PlayerDebuggerAgent.h"
#include "services/debugger/player/DebuggerSetup.h"
#include "services/debugger/player/PlayerDebugger.h"
#include "services/debugger/protocol/DebuggerFrames.h"
#include "services/debugger/protocol/DebuggerMessages.h"

#include "tests/services/debugger/TestDebugger.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace services::debugger {
namespace {

using testing::Debugger;
using testing::fieldText;
using testing::Host;
using testing::kBoundMs;

// Runs one session from connect to disconnect. The steps build on each other: the sync checks
// depend on what was sent before them, and the final 998 on nothing having been sent in between.
TEST(PlayerDebugger, ConnectsToTheMachineAndGreets)
{
    Debugger debugger;
    Host host;
    // With localhost off, the address comes from the machine setting; the port is the one given to
    // the constructor.
    host.settings.localhost = false;
    host.settings.machine = "127.0.0.1";
    std::shared_ptr<coreplayer::PlayerDebuggerAgent> players = std::make_shared<coreplayer::PlayerDebuggerAgent>();
    PlayerDebugger player(host, players, true, debugger.port(), "127.0.0.1");
    player.allowHostConnect();
    player.setPassword("pw");
    // Checked without waiting, so the attempt must be finished by the time setPassword() returns.
    EXPECT_TRUE(player.isConnected());
    EXPECT_TRUE(players->connectionUp());
    EXPECT_EQ(host.prompts, 0);
    // Comes after the player already counts as connected: the kernel completes a TCP handshake for
    // a listening socket before accept is called, so one thread can play both ends.
    ASSERT_TRUE(debugger.accept());
    // The exact order of the greeting. The 62 is the preface that names the player ahead of its
    // first message.
    EXPECT_EQ(debugger.typesUntil(15), (std::vector<uint32_t>{ 62, 26, 12, 12, 15 }));

    // Options: a flag set with any case of "on", constants, and unknown names.
    debugger.send(28, { Field::ofText("break_on_fault"), Field::ofText("ON") });
    // 28 sets an option and 27 asks for one. Both are answered with a 32 that carries the name and
    // the resulting value, so the six requests give six answers in the same order.
    debugger.send(27, { Field::ofText("break_on_fault") });
    debugger.send(28, { Field::ofText("console_errors"), Field::ofText("yes") });
    debugger.send(27, { Field::ofText("can_set_watchpoints") });
    debugger.send(28, { Field::ofText("no_such_option"), Field::ofText("1") });
    debugger.send(27, { Field::ofText("astrace") });
    // "yes" is not "on", so console_errors ends up false. Setting an unknown name creates nothing:
    // its answer is "undefined", the same as for asking about one.
    const std::vector<std::pair<std::string, std::string>> answers{
        { "break_on_fault", "true" }, { "break_on_fault", "true" }, { "console_errors", "false" },
        { "can_set_watchpoints", "true" }, { "no_such_option", "undefined" }, { "astrace", "undefined" },
    };
    for (const auto& [name, value] : answers) {
        // The requests wait in the player's queue until processEvents() runs on this thread, so it
        // has to be called while waiting for the answer; a plain next() would run into its time
        // limit.
        const Message m = debugger.next([&] { player.processEvents(); });
        EXPECT_EQ(m.type, 32u);
        EXPECT_EQ(fieldText(m, 0), name);
        EXPECT_EQ(fieldText(m, 1), value);
    }

    // Trace output; a zero byte inside ends the text there.
    player.sendTrace(std::string("x\0y", 3));
    const Message trace = debugger.next();
    EXPECT_EQ(trace.type, 5u);
    EXPECT_EQ(fieldText(trace, 0), "x");

    // Something was sent: the next tick asks to synchronise, and holds
    // until the debugger answers.
    player.requestSync();
    EXPECT_EQ(debugger.next().type, 25u);
    // True means the player must hold its frame, because the 25 has not been answered yet.
    EXPECT_TRUE(player.pollTick());
    debugger.send(23, {});
    // The debugger's 23 arrives through the socket, at no fixed moment, so pollTick() is asked
    // again until it lets go.
    EXPECT_TRUE(qx::test::waitFor([&] { return !player.pollTick(); }, std::chrono::milliseconds(kBoundMs), "the sync's answer"));
    // Nothing sent since: no new request.
    player.requestSync();
    EXPECT_FALSE(player.pollTick());

    // The same password again does nothing; the debugger's 13 ends it.
    player.setPassword("pw");
    debugger.send(13, { Field::of(0) });
    // The 13 takes effect when the queue is processed, so both steps are repeated until the
    // connection is down.
    EXPECT_TRUE(qx::test::waitFor([&] {
        player.processEvents();
        return !player.isConnected();
    }, std::chrono::milliseconds(kBoundMs), "the disconnect"));
    // The message read right after the 25 is the closing 998. That also proves that the second
    // requestSync() and the repeated password put nothing on the wire.
    EXPECT_EQ(debugger.next().type, 998u);
}

// None of these rows ends connected; what differs is whether the host is asked to listen and
// whether the user is prompted.
TEST(PlayerDebugger, ConnectRulesByTheSettings)
{
    uint16_t nobody;
    {
        Debugger gone;
        nobody = gone.port();
    }
    struct Case {
        const char* what;
        bool listen;
        bool localhost;
        std::string machine;
        bool dontShow;
        // With dontShow set no prompt may appear, even after the attempts have failed. Where it is
        // allowed, it appears once, as the host has no answer to give.
        int expectedPrompts;
        size_t expectedListens;
    };
    const std::vector<Case> cases{
        // Listening: no outgoing connect, no prompt.
        { "listen", true, false, "127.0.0.1", false, 0, 1 },
        // Nobody at the machine: four attempts, then the prompt (which cancels).
        { "machine, prompt allowed", false, false, "127.0.0.1", false, 1, 0 },
        { "machine, no prompt", false, false, "127.0.0.1", true, 0, 0 },
        { "localhost", false, true, "", true, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host host;
        host.settings.listenForConnection = c.listen;
        host.settings.localhost = c.localhost;
        host.settings.machine = c.machine;
        host.settings.dontShow = c.dontShow;
        // This is the port to listen on. Outgoing attempts use the constructor's port, so a mix-up
        // of the two would show in the address checked below.
        host.settings.port = 4321;
        std::shared_ptr<coreplayer::PlayerDebuggerAgent> players = std::make_shared<coreplayer::PlayerDebuggerAgent>();
        PlayerDebugger player(host, players, true, nobody, "127.0.0.1");
        player.allowHostConnect();
        player.setPassword("pw");
        EXPECT_FALSE(player.isConnected());
        EXPECT_FALSE(players->connectionUp());
        EXPECT_EQ(host.prompts, c.expectedPrompts);
        EXPECT_EQ(host.listens.size(), c.expectedListens);
        if (c.listen) {
            EXPECT_EQ(host.listens.front(), "127.0.0.1:4321");
        }
        // An automatic attempt is not repeated.
        EXPECT_FALSE(player.connect(false));
        EXPECT_EQ(host.prompts, c.expectedPrompts);
    }
}

// Each refused answer leads to another prompt, so the loop ends when a host connects or, as in the
// test above, when the prompt is cancelled.
TEST(PlayerDebugger, ThePromptRetriesUntilAHostConnects)
{
    Debugger debugger;
    Host host;
    host.settings.localhost = false;
    host.settings.dontShow = false;
    // No machine: the prompt at once. The debugger listens on 127.0.0.1
    // alone, so the first answer (another loopback address) is refused.
    host.promptAnswers = { std::string("127.0.0.2"), std::string("127.0.0.1") };
    std::shared_ptr<coreplayer::PlayerDebuggerAgent> players = std::make_shared<coreplayer::PlayerDebuggerAgent>();
    PlayerDebugger player(host, players, true, debugger.port(), "127.0.0.1");
    player.allowHostConnect();
    player.setPassword("pw");
    // One prompt for the refused address and one for the address that works.
    EXPECT_EQ(host.prompts, 2);
    EXPECT_TRUE(player.isConnected());
    ASSERT_TRUE(debugger.accept());
    // The 62 opens the accepted connection, so nothing of the failed attempt shows up in this
    // stream.
    EXPECT_EQ(debugger.next().type, 62u);
}

// readDebuggerOptions returns an empty text when it accepts the options and otherwise the reason
// for refusing them; the setup is filled in through the last argument.
TEST(DebuggerSetup, ReadsTheHostOptions)
{
    struct Case {
        std::optional<std::string> connect;
        std::optional<std::string> listen;
        bool accepted = false;
        // Separate from accepted because the first row, with neither option given, is valid and
        // yet leaves the setup unset.
        bool configured = false;
        bool localhost = false;
        std::string machine {};
        uint16_t connectPort = 0;
        bool listens = false;
        int32_t listenPort = 0;
    };
    // A host without a port gets 7935. Port 0 is refused for connecting but accepted for
    // listening, where it stands for the default port. The name localhost sets the flag instead of
    // the machine, and the two options exclude each other, as the last row shows.
    const std::vector<Case> cases{
        { std::nullopt, std::nullopt, true, false, false, "", 0, false, 0 },
        { "127.0.0.1:9000", std::nullopt, true, true, false, "127.0.0.1", 9000, false, 0 },
        { "debug.example", std::nullopt, true, true, false, "debug.example", 7935, false, 0 },
        { "localhost:7000", std::nullopt, true, true, true, "", 7000, false, 0 },
        { std::nullopt, "0", true, true, false, "", 7935, true, 0 },
        { std::nullopt, "4000", true, true, false, "", 7935, true, 4000 },
        { "h:0", std::nullopt, false }, { "h:65536", std::nullopt, false }, { ":5", std::nullopt, false },
        { "h:x", std::nullopt, false }, { "", std::nullopt, false },
        { std::nullopt, "-1", false }, { std::nullopt, "65536", false }, { std::nullopt, "7x", false },
        { "h", "0", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connect.value_or("-") + " / " + c.listen.value_or("-"));
        std::optional<DebuggerSetup> setup;
        const std::string refused = readDebuggerOptions(c.connect, c.listen, setup);
        EXPECT_EQ(refused.empty(), c.accepted) << refused;
        EXPECT_EQ(setup.has_value(), c.configured);
        // Refused rows and the row without options have no setup to look into; their remaining
        // columns are just the defaults.
        if (!setup)
            continue;
        EXPECT_EQ(setup->settings.localhost, c.localhost);
        EXPECT_EQ(setup->settings.machine, c.machine);
        EXPECT_EQ(setup->settings.listenForConnection, c.listens);
        EXPECT_EQ(setup->settings.port, c.listenPort);
        EXPECT_TRUE(setup->settings.dontShow);
        // The connect port matters for outgoing connections alone, so the 7935 in the listening
        // rows is not checked.
        if (!c.listens) {
            EXPECT_EQ(setup->connectPort, c.connectPort);
        }
        EXPECT_EQ(setup->listenAddress, "127.0.0.1");
    }
}

} // namespace
} // namespace services::debugger
