// Two instances with a session through the UDP relay of the test peers
// (tests/net/realtime/peers/udp_relay.py) on 127.0.0.1, on manual clocks
// that each round moves on: the opening completes under seeded loss and
// reordering by its resending; a new source port of the relay towards B
// is checked and B's session moves to it; with B's side muted, B still
// gets A's keepalives and A's session closes at the retransmission limit.

#include "net/realtime/rtmfp/session/RtmfpHandshakeChunks.h"
#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/session/UdpRelay.h"

#include <gtest/gtest.h>

namespace {

using RtmfpRelay = RtmfpHeapTest;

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
    ASSERT_TRUE(runRounds(a, b, 500, 180, [&] { return ab->state() == RtmfpSession::kOpen && b.instance->sessionForAddress(*aSeenByB); }));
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
    ASSERT_TRUE(runRounds(a, b, 250, 40, [&] { return b.host.count(kJobAddressChanged) == 1; }));
    uint16_t moved = 0;
    ba->farAddress().getPort(moved);
    EXPECT_NE(moved, relay.sideB);
    EXPECT_EQ(b.instance->sessionForAddress(*aSeenByB), nullptr);
    EXPECT_EQ(b.instance->sessionCount(), 1);
    // The first probe's reply went to the old port; a new one is answered,
    // which clears A's wait for an answer.
    ASSERT_TRUE(ab->flags() & RtmfpSession::kFlagAwaitingProgress);
    ASSERT_TRUE(ab->probe());
    ASSERT_TRUE(runRounds(a, b, 250, 40, [&] { return !(ab->flags() & RtmfpSession::kFlagAwaitingProgress); }));

    // B's side muted: A's keepalives still reach B, no answer reaches A,
    // and A near-closes at its 45 s limit.
    EXPECT_EQ(relay.ask("mute-b"), "ok");
    const uint32_t pings = ba->pingsReceived();
    a.takeArrivals();
    const int32_t silentFrom = ab->lastReceiveTime();
    ASSERT_TRUE(runRounds(a, b, 1000, 120, [&] { return ab->state() != RtmfpSession::kOpen; }));
    EXPECT_EQ(ab->state(), RtmfpSession::kNearClose);
    EXPECT_GT(ba->pingsReceived(), pings) << "the keepalive got through";
    EXPECT_GE(a.host.clock - silentFrom, 20000 + 45000);
    ab->release();
    ba->release();
}

}
