// Two instances with a session through the UDP relay of the test peers
// (tests/net/realtime/peers/udp_relay.py) on 127.0.0.1, on manual clocks
// that each round moves on: the opening completes under seeded loss and
// reordering by its resending; a new source port of the relay towards B
// is checked and B's session moves to it; with B's side muted, B still
// gets A's keepalives and A's session closes at the retransmission limit.

#include "net/realtime/rtmfp/session/RtmfpHandshakeChunks.h"
#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/session/PeerPair.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <sstream>

namespace {

using RtmfpRelay = RtmfpHeapTest;

class Relay {
public:
    Relay(uint16_t a, uint16_t b)
        : m_child({ .argv = { "/usr/bin/python3", std::string(QX_SOURCE_DIR) + "/tests/net/realtime/peers/udp_relay.py", "--seed", "235",
                        "--a", std::to_string(a), "--b", std::to_string(b), "--bound", "100" },
              .output = qx::test::ChildOutput::Pipe,
              .pipeInput = true })
    {
        std::istringstream words(line());
        std::string what;
        words >> what >> sideA >> sideB;
    }
    // One command and its answer line.
    std::string ask(const std::string& command)
    {
        const std::string text = command + "\n";
        if (::write(m_child.inputDescriptor(), text.data(), text.size()) != ssize_t(text.size()))
            return {};
        return line();
    }
    uint16_t sideA = 0;
    uint16_t sideB = 0;

private:
    // A line of the relay's output, waiting at most 10 s.
    std::string line()
    {
        while (m_pending.find('\n') == std::string::npos) {
            pollfd wait { m_child.outputDescriptor(), POLLIN, 0 };
            char buffer[256];
            ssize_t n = 0;
            if (::poll(&wait, 1, 10000) <= 0 || (n = ::read(m_child.outputDescriptor(), buffer, sizeof buffer)) <= 0) {
                ADD_FAILURE() << "the relay gave no line within 10 s";
                return {};
            }
            m_pending.append(buffer, size_t(n));
        }
        const size_t end = m_pending.find('\n');
        std::string out = m_pending.substr(0, end);
        m_pending.erase(0, end + 1);
        return out;
    }

    qx::test::ChildProcess m_child;
    std::string m_pending;
};

struct RelayedPeer : TestInstance {
    explicit RelayedPeer(uint32_t seed, int32_t timeout = 0, int32_t keepalive = 0) : TestInstance(seed, true, timeout, keepalive)
    {
        EXPECT_TRUE(bound);
    }
    uint16_t port() const
    {
        uint16_t p = 0;
        host.local.getPort(p);
        return p;
    }
    void takeArrivals()
    {
        while (host.receive(instance, slot, 30))
            settle();
    }
};

// Rounds of both sides' arrivals, each moving both clocks 'step' ms on,
// until 'done' (at most 'rounds').
template <typename Done>
bool run(RelayedPeer& a, RelayedPeer& b, int32_t step, int rounds, Done done)
{
    for (int round = 0; round < rounds && !done(); ++round) {
        a.takeArrivals();
        b.takeArrivals();
        a.advance(step);
        b.advance(step);
    }
    return done();
}

TEST_F(RtmfpRelay, ASessionThroughLossReorderingAPortChangeAndSilence)
{
    RelayedPeer a(240, 45000, 20000);
    RelayedPeer b(241);
    Relay relay(a.port(), b.port());
    ASSERT_NE(relay.sideA, 0);
    std::unique_ptr<RtmfpSocketAddress, RtmfpObject* (*)(RtmfpObject*)> toB(loopback(relay.sideA), rtmfpRelease);
    EXPECT_EQ(relay.ask("loss 0.2"), "ok");
    EXPECT_EQ(relay.ask("reorder 0.3"), "ok");
    EXPECT_EQ(relay.ask("drop-next"), "ok");

    // The opening: the first IHello is lost for sure, and IHello and
    // IIKeying are resent until the handshake gets through.
    RtmfpSession* ab = a.instance->createSession();
    ASSERT_TRUE(openWith(ab, b.discriminator(), *toB));
    ab->retain();
    std::unique_ptr<RtmfpSocketAddress, RtmfpObject* (*)(RtmfpObject*)> aSeenByB(loopback(relay.sideB), rtmfpRelease);
    ASSERT_TRUE(run(a, b, 500, 180, [&] { return ab->state() == RtmfpSession::kOpen && b.instance->sessionForAddress(*aSeenByB); }));
    RtmfpSession* ba = b.instance->sessionForAddress(*aSeenByB);
    ba->retain();
    const std::string counts = relay.ask("count");
    EXPECT_NE(counts.find("dropped="), std::string::npos);
    EXPECT_EQ(counts.find("dropped=0"), std::string::npos) << counts;
    int hellos = 0;
    for (const InstanceHost::Sent& sent : a.host.sent)
        hellos += openPacket(a.crypto, nullptr, sent.bytes).types == std::vector<uint8_t> { kChunkIHello };
    EXPECT_GE(hellos, 2) << "the lost IHello was sent again";

    // A new source port towards B: B checks it and moves.
    EXPECT_EQ(relay.ask("pass"), "ok");
    EXPECT_EQ(relay.ask("rebind"), "ok");
    ASSERT_TRUE(ab->probe());
    ASSERT_TRUE(run(a, b, 250, 40, [&] { return b.host.count(kJobAddressChanged) == 1; }));
    uint16_t moved = 0;
    ba->farAddress().getPort(moved);
    EXPECT_NE(moved, relay.sideB);
    EXPECT_EQ(b.instance->sessionForAddress(*aSeenByB), nullptr);
    EXPECT_EQ(b.instance->sessionCount(), 1);
    // The first probe's reply went to the old port; a new one is answered,
    // which clears A's wait for an answer.
    ASSERT_TRUE(ab->flags() & RtmfpSession::kFlagAwaitingProgress);
    ASSERT_TRUE(ab->probe());
    ASSERT_TRUE(run(a, b, 250, 40, [&] { return !(ab->flags() & RtmfpSession::kFlagAwaitingProgress); }));

    // B's side muted: A's keepalives still reach B, no answer reaches A,
    // and A near-closes at its 45 s limit.
    EXPECT_EQ(relay.ask("mute-b"), "ok");
    const uint32_t pings = ba->pingsReceived();
    a.takeArrivals();
    const int32_t silentFrom = ab->lastReceiveTime();
    ASSERT_TRUE(run(a, b, 1000, 120, [&] { return ab->state() != RtmfpSession::kOpen; }));
    EXPECT_EQ(ab->state(), RtmfpSession::kNearClose);
    EXPECT_GT(ba->pingsReceived(), pings) << "the keepalive got through";
    EXPECT_GE(a.host.clock - silentFrom, 20000 + 45000);
    ab->release();
    ba->release();
}

}
