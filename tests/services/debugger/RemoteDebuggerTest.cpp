// The debugger connection over TCP on 127.0.0.1: its socket thread, the
// players' queues, message 54's switch, the 62 prefaces, the cap on frame
// lengths, and listening for the debugger.

#include "services/debugger/connection/DebuggerListener.h"
#include "player/vm/debugger/PlayerDebuggerAgent.h"
#include "services/debugger/protocol/DebuggerFrames.h"

#include "tests/services/debugger/LoopbackSockets.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace services::debugger {
namespace {

using Bytes = std::vector<uint8_t>;
using qx::test::waitFor;
// The limit for a single wait: ten seconds, counted in milliseconds. Waits end as soon as their
// condition holds, so a passing test does not spend it.
constexpr std::chrono::milliseconds kBound { 10000 };

// Encodes through appendFrame, the services' own encoder, and copies the result out because the
// buffer is gone on return. A frame is a four-byte length, a four-byte type and then the payload.
Bytes frame(uint32_t type, const Bytes& payload)
{
    legacy::ByteBuffer out;
    appendFrame(out, type, payload.data(), payload.size());
    return Bytes(out.data(), out.data() + out.length());
}

// Lowest byte first, as the protocol has it: 300 becomes 2C 01 00 00.
Bytes u32(uint32_t v) { return { uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24) }; }

// Lets several frames go out in one write, so that the player may find them all in one read.
Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

using testing::loopbackAddress;

// The debugger's end, reading and writing raw bytes.
class TestDebugger : public testing::LoopbackPeer {
public:
    TestDebugger() { EXPECT_TRUE(listening()); }
    void write(const Bytes& bytes) { ASSERT_TRUE(LoopbackPeer::write(bytes.data(), bytes.size())); }
    // Reads until 'n' bytes came (or the end, or the bound).
    Bytes read(size_t n)
    {
        Bytes got;
        while (got.size() < n) {
            pollfd ready { peer(), POLLIN, 0 };
            // Poll gives 0 when the time is up and -1 on an error; either ends the reading with
            // what has come so far. The limit starts anew for each piece, so it bounds the silence
            // and not the whole read.
            if (::poll(&ready, 1, int(kBound.count())) != 1)
                break;
            uint8_t bytes[4096];
            // Asks for no more than is still missing, so bytes beyond 'n' stay in the socket for
            // the next call.
            const ssize_t r = ::recv(peer(), bytes, std::min(sizeof bytes, n - got.size()), 0);
            if (r <= 0)
                break;
            got.insert(got.end(), bytes, bytes + r);
        }
        return got;
    }
    // True when the player's end closed the connection.
    bool seesEnd()
    {
        pollfd ready { peer(), POLLIN, 0 };
        if (::poll(&ready, 1, int(kBound.count())) != 1)
            return false;
        uint8_t byte;
        // Zero is an orderly end of the stream. Data still waiting gives 1 and a reset gives -1,
        // and both count as no end.
        return ::recv(peer(), &byte, 1, 0) == 0;
    }
};

std::optional<DebuggerEvent> nextEvent(DebuggerEventQueue& queue)
{
    // Stays empty when no event comes within the limit, so callers must test the result before
    // using it.
    std::optional<DebuggerEvent> event;
    waitFor([&] { return bool(event = queue.pop()); }, kBound, "a debugger event");
    return event;
}

// A player with its queue, connected to a TestDebugger.
struct Connected {
    coreplayer::PlayerDebuggerAgent players;
    DebuggerEventQueue root;
    DebuggerEventQueue worker;
    TestDebugger debugger;
    uint32_t rootId = 0;
    uint32_t workerId = 0;

    Connected()
    {
        // Ids are handed out from 1 in the order of registration, so the root is 1 and the worker
        // 2; the tests below use these numbers directly.
        rootId = players.registerPlayer(&root);
        workerId = players.registerPlayer(&worker);
        // Before the connection opens, so that the first frames already have a player to go to.
        EXPECT_TRUE(players.setActivePlayer(rootId));
        // -1 means there is no socket yet and connect() will make one. An accepted socket is
        // passed here instead, as the listener's test does.
        EXPECT_TRUE(players.connection().open(&root, -1));
        players.connection().connect("127.0.0.1", debugger.port());
        EXPECT_TRUE(debugger.accept());
        // Connecting goes on in the background and reports through the queue. Taking the result
        // out here leaves the root's queue empty, which the counts in the tests rely on.
        const auto result = nextEvent(root);
        EXPECT_TRUE(result && result->kind == DebuggerEvent::Kind::ConnectResult && !result->failed);
    }
};

TEST(RemoteDebugger, ConnectsAndHandsEachFrameToTheQueueInOrder)
{
    Connected c;
    EXPECT_TRUE(c.players.connection().isOpen());
    EXPECT_EQ(c.rootId, 1u);
    c.debugger.write(join({ frame(27, { 'a', 0 }), frame(15, {}), frame(24, u32(1)) }));
    // An event holds the type and the payload without the length: frame(27, { 'a', 0 }) arrives as
    // 1B 00 00 00 61 00.
    const std::vector<Bytes> expected{ join({ u32(27), { 'a', 0 } }), u32(15), join({ u32(24), u32(1) }) };
    for (const Bytes& want : expected) {
        const auto event = nextEvent(c.root);
        ASSERT_TRUE(event);
        EXPECT_EQ(event->kind, DebuggerEvent::Kind::Message);
        EXPECT_EQ(event->bytes, want);
    }
    // The debugger goes: one closed event.
    c.debugger.closePeer();
    const auto closed = nextEvent(c.root);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->kind, DebuggerEvent::Kind::Closed);
    // Waited for, since the event may be seen a moment before the connection counts as closed.
    EXPECT_TRUE(waitFor([&] { return !c.players.connection().isOpen(); }, kBound, "the connection's end"));
}

// The switch must happen as the frames are split up. Were it left to the player's own processing,
// the 35 behind the 54 would already be in the root's queue.
TEST(RemoteDebugger, MessagePlayerSwitchesTheQueueOnTheSocketThread)
{
    Connected c;
    c.debugger.write(frame(27, { 'a', 0 }));
    // Makes sure that one frame is queued before the switch is even sent.
    ASSERT_TRUE(waitFor([&] { return c.root.size() == 1; }, kBound, "the first frame"));
    // One read: a frame for the root, 54 for the worker, a frame after it.
    c.debugger.write(join({ frame(28, { 'b', 0, 'c', 0 }), frame(54, u32(c.workerId)), frame(35, {}) }));
    // Two frames: the 54 itself goes to the player it names, followed by the 35.
    ASSERT_TRUE(waitFor([&] { return c.worker.size() == 2; }, kBound, "the worker's frames"));
    EXPECT_EQ(c.players.activePlayer(), c.workerId);
    // Frames queued before the switch stay where they were.
    EXPECT_EQ(c.root.size(), 2u);
    EXPECT_EQ(c.worker.pop()->bytes, join({ u32(54), u32(c.workerId) }));
    EXPECT_EQ(c.worker.pop()->bytes, u32(35));
    // An id nobody has switches nothing; a 54 without its id is id 0.
    c.debugger.write(join({ frame(54, u32(99)), frame(54, {}), frame(36, {}) }));
    // The worker's queue was emptied above, so the three are both useless 54s and the 36. A 54
    // that switches nothing is still delivered, to the player active at the time.
    ASSERT_TRUE(waitFor([&] { return c.worker.size() == 3; }, kBound, "the unswitched frames"));
    EXPECT_EQ(c.players.activePlayer(), c.workerId);
}

// The debugger learns whose messages follow from a 62 with the player's id, sent when the id
// differs from that of the message before.
TEST(RemoteDebugger, PrefacesTheFirstMessageOfEachChangeOfPlayer)
{
    Connected c;
    RemoteDebugger& link = c.players.connection();
    const Bytes a = frame(5, { 'a', 0 });
    const Bytes b = frame(5, { 'b', 0 });
    // The ids 1, 1, 2, 2, 1 change the player three times, which gives three prefaces. The final 0
    // names no player and goes out without one.
    for (uint32_t id : { 1u, 1u, 2u, 2u, 1u, 0u })
        link.send(id, (id == 2 ? b : a).data(), a.size());
    const Bytes expected = join({ frame(62, u32(1)), a, a, frame(62, u32(2)), b, b, frame(62, u32(1)), a, a });
    EXPECT_EQ(c.debugger.read(expected.size()), expected);
}

TEST(RemoteDebugger, ALengthPastTheCapClosesTheConnection)
{
    // The first length is close to the top of 32 bits: adding the 8 bytes of length and type would
    // wrap round to 1, so a limit tested after such a sum would let it through. The second is the
    // smallest length over the cap.
    for (uint32_t length : { 0xFFFFFFF9u, uint32_t(kMaxFrameLength) + 1 }) {
        SCOPED_TRACE(length);
        Connected c;
        // A good frame comes first, and it must still be delivered although the next one in the
        // same write ends the connection.
        c.debugger.write(join({ frame(15, {}), u32(length), u32(5), { 'x' } }));
        const auto first = nextEvent(c.root);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->bytes, u32(15));
        const auto closed = nextEvent(c.root);
        ASSERT_TRUE(closed);
        EXPECT_EQ(closed->kind, DebuggerEvent::Kind::Closed);
        EXPECT_TRUE(c.debugger.seesEnd());
    }
}

TEST(RemoteDebugger, ADebuggerThatStopsReadingIsDisconnectedAtTheCap)
{
    Connected c;
    RemoteDebugger& link = c.players.connection();
    // Far more than the cap and what the kernel's buffers hold: the
    // debugger reads none of it.
    const Bytes big = frame(34, Bytes(1u << 20, 0x5A));
    // Up to 64 frames of one MiB each; the loop stops as soon as the connection has given up.
    for (int i = 0; i < 64 && link.isOpen(); ++i)
        link.send(1, big.data(), big.size());
    EXPECT_FALSE(link.isOpen());
    // The message that would pass the cap is not queued, so the memory held for a stalled debugger
    // stays bounded.
    EXPECT_LE(link.unsentBytes(), RemoteDebugger::kMaxQueuedBytes);
    const auto closed = nextEvent(c.root);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->kind, DebuggerEvent::Kind::Closed);
}

// A failed attempt is told apart by the flag on its ConnectResult; no Closed event stands in for
// it.
TEST(RemoteDebugger, ARefusedConnectIsAFailedResult)
{
    uint16_t port;
    {
        TestDebugger gone;   // a port just freed: nothing listens there
        port = gone.port();
    }
    DebuggerEventQueue queue;
    RemoteDebugger link;
    ASSERT_TRUE(link.open(&queue, -1));
    link.connect("127.0.0.1", port);
    const auto result = nextEvent(queue);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->kind, DebuggerEvent::Kind::ConnectResult);
    EXPECT_TRUE(result->failed);
    EXPECT_FALSE(link.isOpen());
    // Sends while nothing is connected are dropped.
    const Bytes a = frame(5, { 'a', 0 });
    link.send(1, a.data(), a.size());
    // Nothing may pile up for a later connection.
    EXPECT_EQ(link.unsentBytes(), 0u);
}

// A free loopback port for listening.
uint16_t freePort()
{
    // Holds the port until the return and then gives it up, so the caller can bind it.
    TestDebugger probe;
    return probe.port();
}

// Returns a socket that the caller must close, or -1. It succeeds before the listener accepts,
// because the kernel completes the handshake, so the tests can connect and then wait on the same
// thread.
int connectTo(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopbackAddress(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST(DebuggerListener, AnAcceptedDebuggerBecomesTheConnection)
{
    DebuggerListener listener;
    ASSERT_TRUE(listener.listen("127.0.0.1", freePort()));
    const int debuggerEnd = connectTo(listener.port());
    ASSERT_GE(debuggerEnd, 0);
    base::ManualClock clock;
    std::vector<std::string> lines;
    // The second entry stands in for the one-second pause and moves the manual clock, so no real
    // time passes. The last, for the not-connected message, is left empty because a debugger is
    // already waiting.
    const int accepted = waitForDebugger(listener, { clock, [&] { clock.advanceMillis(1000); },
                                                     [&](const std::string& l) { lines.push_back(l); }, {} });
    ASSERT_GE(accepted, 0);
    // One debugger is enough: listening ends once it is accepted.
    EXPECT_FALSE(listener.isListening());
    DebuggerEventQueue queue;
    RemoteDebugger link;
    // With a socket passed in, the connection is up without connect(), yet the same ConnectResult
    // event is queued, so a player handles both ways alike.
    ASSERT_TRUE(link.open(&queue, accepted));
    const auto result = nextEvent(queue);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->kind, DebuggerEvent::Kind::ConnectResult);
    EXPECT_FALSE(result->failed);
    const Bytes a = frame(26, join({ u32(10), { 4 } }));
    link.send(1, a.data(), a.size());
    Bytes got;
    const Bytes expected = join({ frame(62, u32(1)), a });
    // Reads without blocking and gathers the pieces, since the preface and the message may arrive
    // separately.
    waitFor([&] {
        uint8_t bytes[64];
        const ssize_t r = ::recv(debuggerEnd, bytes, sizeof bytes, MSG_DONTWAIT);
        if (r > 0)
            got.insert(got.end(), bytes, bytes + r);
        return got.size() >= expected.size();
    }, kBound, "the version message");
    EXPECT_EQ(got, expected);
    ::close(debuggerEnd);
}

TEST(DebuggerListener, CountsDownAMinuteOfThePlayersClockWithoutADebugger)
{
    // Both rows expect the same outcome: a debugger that turns up with one second left is no
    // longer accepted.
    struct Case {
        const char* what;
        int32_t connectAtSecondsLeft;   // 0: no debugger
    };
    for (const Case& c : { Case { "no debugger", 0 }, Case { "a debugger in the last second", 1 } }) {
        SCOPED_TRACE(c.what);
        DebuggerListener listener;
        ASSERT_TRUE(listener.listen("127.0.0.1", freePort()));
        base::ManualClock clock;
        std::vector<std::string> lines;
        int late = -1;
        const uint16_t port = listener.port();
        const int accepted = waitForDebugger(listener, { clock, [&] {
            clock.advanceMillis(1000);
            // With one second left the clock stands at (60 - 1) * 1000 = 59000 ms. The test on
            // late keeps it to a single connect.
            if (c.connectAtSecondsLeft && late < 0 && clock.nowMillis() == uint64_t(60 - c.connectAtSecondsLeft) * 1000)
                late = connectTo(port);
        }, [&](const std::string& l) { lines.push_back(l); },
            [&](const char* title, const std::string& message) { lines.push_back(title + (": " + message)); } });
        EXPECT_EQ(accepted, -1);
        EXPECT_FALSE(listener.isListening());
        // 60, 59 .. 1, then the not-connected line once.
        ASSERT_EQ(lines.size(), 61u);
        EXPECT_EQ(lines.front(), waitingLine(60));
        EXPECT_EQ(lines[1], waitingLine(59));
        EXPECT_EQ(lines[59], waitingLine(1));
        EXPECT_EQ(lines.back(), std::string(kNotConnectedTitle) + ": " + kNotConnectedMessage);
        if (late >= 0)
            ::close(late);
        // Proves that the second row really did connect, as its other results equal those of the
        // row without a debugger.
        EXPECT_EQ(late >= 0, c.connectAtSecondsLeft != 0);
    }
}

TEST(DebuggerListener, RefusesANameOrAPortInUse)
{
    DebuggerListener first;
    ASSERT_TRUE(first.listen("127.0.0.1", freePort()));
    DebuggerListener second;
    EXPECT_FALSE(second.listen("127.0.0.1", first.port()));
    // The port is free here, so the refusal is due to the name: an address has to be given in
    // numbers.
    EXPECT_FALSE(second.listen("localhost", freePort()));
    EXPECT_FALSE(second.isListening());
    // The text must name the port, so the user can tell which one to change.
    EXPECT_NE(listenErrorMessage(first.port()).find(std::to_string(first.port())), std::string::npos);
    // Port 0 is the default port (another program may hold it).
    DebuggerListener byDefault;
    // When the default port is taken, listening fails and the check is skipped, so the test does
    // not depend on what else runs on the machine.
    if (byDefault.listen("127.0.0.1", 0)) {
        EXPECT_EQ(byDefault.port(), DebuggerListener::kDefaultPort);
    }
}

} // namespace
} // namespace services::debugger
