// Two instances with sessions over UDP on 127.0.0.1, each on its manual
// clock: the opening both ways with the nonces crossed, the keepalive of a
// silent peer and the retransmission limit, and a peer whose source port
// changes (one address check a second, the move once a reply checks out,
// a reply counter too old refused).

#include "net/realtime/rtmfp/session/RtmfpHandshakeChunks.h"
#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/session/PeerPair.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using RtmfpSessionLoopback = RtmfpHeapTest;

struct SocketPeer : TestInstance {
    explicit SocketPeer(uint32_t seed, int32_t timeout = 0, int32_t keepalive = 0) : TestInstance(seed, true, timeout, keepalive)
    {
        EXPECT_TRUE(bound);
    }
    // What arrives within 50 ms, each datagram settled.
    int takeArrivals()
    {
        int n = 0;
        while (host.receive(instance, slot, 50)) {
            settle();
            ++n;
        }
        return n;
    }
    // A new socket (a new source port) in place of the old one.
    bool rebind()
    {
        const int old = host.socket;
        const bool rebound = host.bindLoopback();
        ::close(old);
        return rebound;
    }
    std::string localText() const;
};

std::string textOf(const RtmfpSocketAddress& address)
{
    std::string t;
    address.toText(t, false);
    return t;
}

std::string SocketPeer::localText() const { return textOf(host.local); }

template <typename Done>
bool pump(SocketPeer& a, SocketPeer& b, Done done)
{
    for (int round = 0; round < 100 && !done(); ++round) {
        a.settle();
        b.settle();
        a.takeArrivals();
        b.takeArrivals();
    }
    return done();
}

RtmfpSession* openBetween(SocketPeer& a, SocketPeer& b)
{
    RtmfpSession* session = a.instance->createSession();
    if (!openWith(session, b.discriminator(), b.host.local))
        return nullptr;
    if (!pump(a, b, [&] { return session->state() == RtmfpSession::kOpen && b.instance->sessionForAddress(a.host.local); }))
        return nullptr;
    return session;
}

// A opens to B; a second on, B's socket is replaced (a new source port).
// A's session, or null; 'responder' and 'oldAddress' are B's session and
// old address.
RtmfpSession* openThenMove(SocketPeer& a, SocketPeer& b, RtmfpSession** responder, std::string* oldAddress)
{
    RtmfpSession* ab = openBetween(a, b);
    if (!ab)
        return nullptr;
    *responder = b.instance->sessionForAddress(a.host.local);
    a.advance(1000);
    *oldAddress = b.localText();
    return b.rebind() && b.localText() != *oldAddress ? ab : nullptr;
}

Bytes nonce(RtmfpCryptoAdapter* crypto, const RtmfpSessionCrypto* keys, bool near)
{
    Bytes out(32);
    out.resize(near ? crypto->copyNearNonce(keys, out.data(), out.size()) : crypto->copyFarNonce(keys, out.data(), out.size()));
    return out;
}

TEST_F(RtmfpSessionLoopback, SessionsOpenBothWaysWithTheirNoncesCrossed)
{
    SocketPeer a(80);
    SocketPeer b(81);
    RtmfpSession* ab = openBetween(a, b);
    ASSERT_TRUE(ab);
    RtmfpSession* ba = b.instance->sessionForAddress(a.host.local);
    ASSERT_TRUE(ba);
    // And the other way round, between two further sockets' instances.
    SocketPeer c(82);
    SocketPeer d(83);
    RtmfpSession* dc = openBetween(d, c);
    ASSERT_TRUE(dc);
    RtmfpSession* cd = c.instance->sessionForAddress(d.host.local);
    ASSERT_TRUE(cd);
    for (auto [initiator, responder, ic, rc] : { std::tuple { ab, ba, a.crypto, b.crypto }, std::tuple { dc, cd, d.crypto, c.crypto } }) {
        EXPECT_FALSE(initiator->isResponder());
        EXPECT_TRUE(responder->isResponder());
        EXPECT_TRUE(initiator->flags() & RtmfpSession::kFlagOpened);
        EXPECT_TRUE(responder->flags() & RtmfpSession::kFlagAddressRegistered);
        EXPECT_EQ(initiator->farSessionId(), responder->id());
        EXPECT_EQ(responder->farSessionId(), initiator->id());
        const Bytes in = nonce(ic, initiator->keys(), true);
        EXPECT_EQ(in.size(), 32u);
        EXPECT_EQ(in, nonce(rc, responder->keys(), false));
        EXPECT_EQ(nonce(rc, responder->keys(), true), nonce(ic, initiator->keys(), false));
        EXPECT_NE(in, nonce(ic, initiator->keys(), false));
        EXPECT_EQ(bufferBytes(initiator->farComponent()), bufferBytes(*responder->ownComponent()));
        EXPECT_EQ(bufferBytes(responder->farComponent()), bufferBytes(*initiator->ownComponent()));
        // Each is known under the other's fingerprint discriminator, the
        // tag gone.
        EXPECT_EQ(initiator->tag(), nullptr);
        EXPECT_EQ(a.instance->findOpeningEndpoint(initiator->discriminator()), nullptr);
    }
    // Pings both ways under the keys.
    ASSERT_TRUE(ab->probe());
    ASSERT_TRUE(pump(a, b, [&] { return ba->pingsReceived() == 1; }));
    ASSERT_TRUE(ba->probe());
    ASSERT_TRUE(pump(a, b, [&] { return ab->pingsReceived() == 1; }));
}

TEST_F(RtmfpSessionLoopback, ASilentPeerGetsKeepalivesAndTheSessionClosesAtTheLimit)
{
    SocketPeer a(84, 45000, 20000);
    SocketPeer b(85);
    RtmfpSession* ab = openBetween(a, b);
    ASSERT_TRUE(ab);
    ab->retain();
    RtmfpSession* ba = b.instance->sessionForAddress(a.host.local);
    const int32_t opened = a.host.clock;
    EXPECT_EQ(ab->lastReceiveTime(), opened);
    // B is silent from here: A's clock runs, nothing reaches A.
    std::vector<int32_t> pings;
    int32_t closedAt = 0;
    size_t seen = a.host.sent.size();
    while (a.host.clock - opened < 90000 && !closedAt) {
        // To the next timer, so that each step ends where one fires.
        a.advance(std::max(1, a.instance->sleepTime(false)));
        for (; seen < a.host.sent.size(); ++seen)
            if (openPacket(a.crypto, ba->keys(), a.host.sent[seen].bytes).types == std::vector<uint8_t> { kChunkPing })
                pings.push_back(a.host.clock - opened);
        if (ab->state() != RtmfpSession::kOpen)
            closedAt = a.host.clock - opened;
    }
    ASSERT_FALSE(pings.empty());
    EXPECT_EQ(pings[0], 20000) << "the keepalive, 20 s after the last receive";
    // Resent at each retransmission timeout while unanswered, then the
    // session near-closes at the first check past 45 s without an answer.
    EXPECT_GE(pings.size(), 5u);
    EXPECT_EQ(closedAt, 20000 + 51728);
    EXPECT_GE(closedAt - pings[0], 45000);
    EXPECT_EQ(ab->state(), RtmfpSession::kNearClose);
    // The first keepalive did reach B over UDP.
    ASSERT_TRUE(b.host.receive(b.instance, b.slot));
    EXPECT_EQ(ba->pingsReceived(), 1u);
    ab->release();
}

TEST_F(RtmfpSessionLoopback, ANewSourcePortIsCheckedOnceASecondAndTheSessionMoves)
{
    SocketPeer a(86);
    SocketPeer b(87);
    RtmfpSession* ba = nullptr;
    std::string oldAddress;
    RtmfpSession* ab = openThenMove(a, b, &ba, &oldAddress);
    ASSERT_TRUE(ab);
    const std::string newAddress = b.localText();
    auto checksTo = [&](const std::string& to) {
        int n = 0;
        for (const InstanceHost::Sent& s : a.host.sent) {
            const OpenedPacket p = openPacket(a.crypto, ba->keys(), s.bytes);
            n += s.to == to && p.types == std::vector<uint8_t> { kChunkPing } && p.values[0].size() == 37 && p.values[0][0] == 0;
        }
        return n;
    };
    // Two packets from the new port within one second: one check.
    ASSERT_TRUE(ba->probe());
    ASSERT_TRUE(ba->probe());
    b.settle();
    EXPECT_EQ(a.takeArrivals(), 2);
    EXPECT_EQ(checksTo(newAddress), 1);
    // A second later, another packet: another check. The session has not
    // moved before a reply.
    a.advance(1000);
    ASSERT_TRUE(ba->probe());
    b.settle();
    EXPECT_EQ(a.takeArrivals(), 1);
    EXPECT_EQ(checksTo(newAddress), 2);
    EXPECT_EQ(textOf(ab->farAddress()), oldAddress);
    // B answers the checks from its new port; the first reply moves the
    // session, event 14 follows, and the address map has the new port.
    const int before = a.host.count(kJobAddressChanged);
    ASSERT_TRUE(pump(a, b, [&] { return a.host.count(kJobAddressChanged) > before; }));
    EXPECT_EQ(textOf(ab->farAddress()), newAddress);
    EXPECT_EQ(a.instance->sessionForAddress(b.host.local), ab);
    EXPECT_EQ(a.instance->pendingCount(), 0);
    // Pings now reach B's new socket.
    const uint32_t pings = ba->pingsReceived();
    ASSERT_TRUE(ab->probe());
    ASSERT_TRUE(pump(a, b, [&] { return ba->pingsReceived() > pings; }));
}

TEST_F(RtmfpSessionLoopback, AReplyCounterOlderThan132SecondsIsRefused)
{
    SocketPeer a(88);
    SocketPeer b(89);
    RtmfpSession* ba = nullptr;
    std::string oldAddress;
    RtmfpSession* ab = openThenMove(a, b, &ba, &oldAddress);
    ASSERT_TRUE(ab);
    ASSERT_TRUE(ba->probe());
    b.settle();
    ASSERT_EQ(a.takeArrivals(), 1);
    // The check waits at B's socket while A's clock runs 133 s on.
    a.advance(133000);
    ASSERT_TRUE(b.host.receive(b.instance, b.slot));
    b.settle();
    EXPECT_EQ(a.takeArrivals(), 1);
    EXPECT_EQ(textOf(ab->farAddress()), oldAddress) << "the address stays";
    EXPECT_EQ(a.host.count(kJobAddressChanged), 0);
    // A fresh check passes.
    ASSERT_TRUE(ba->probe());
    ASSERT_TRUE(pump(a, b, [&] { return a.host.count(kJobAddressChanged) == 1; }));
    EXPECT_EQ(textOf(ab->farAddress()), b.localText());
}

}
