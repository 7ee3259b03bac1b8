// The relay client against Debian's relay server on loopback: an
// allocation of a 127.0.0.1 address released on stop, and two instances,
// each behind an allocation of its own, that open a session to each other
// through the relay.

#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/session/Sealing.h"
#include "tests/net/realtime/rtmfp/turn/TurnEndpoint.h"
#include "tests/net/realtime/rtmfp/turn/RelayServer.h"

#include "net/realtime/rtmfp/session/RtmfpSession.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace turntest;
using Bytes = std::vector<uint8_t>;

// A datagram within 'ms', or nothing.
bool receiveFrom(int socket, Bytes& out, RtmfpSocketAddress& from, int ms)
{
    // One socket is polled, so 1 means it is ready; a timeout (0) and an error (-1) both come back
    // as nothing received.
    pollfd p { socket, POLLIN, 0 };
    if (poll(&p, 1, ms) != 1)
        return false;
    // The buffer is larger than any UDP payload, so a datagram is never cut short; it shrinks to
    // the received size below. An empty datagram still counts as received and leaves 'out' empty.
    out.resize(70000);
    sockaddr_storage s {};
    socklen_t n = sizeof s;
    const ssize_t got = recvfrom(socket, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&s), &n);
    if (got < 0)
        return false;
    out.resize(size_t(got));
    from.setSocketAddress(reinterpret_cast<sockaddr*>(&s));
    return true;
}

bool sendTo(int socket, const uint8_t* bytes, size_t length, const RtmfpSocketAddress& to)
{
    sockaddr_storage s {};
    socklen_t n = sizeof s;
    // True only when the address converts and the whole datagram is accepted. The length that
    // sendto gets is the one getSocketAddress leaves in 'n'.
    return to.getSocketAddress(reinterpret_cast<sockaddr*>(&s), &n) &&
           sendto(socket, bytes, length, 0, reinterpret_cast<sockaddr*>(&s), n) == ssize_t(length);
}

// An instance whose one interface goes through its relay client: what the
// instance sends is wrapped in Send indications, and what the relay hands
// back goes into the instance.
struct RelayedPeer : TurnClientListener {
    struct Host : InstanceHost {
        bool sendDatagram(int32_t, const RtmfpSocketAddress& to, const uint8_t* bytes, size_t length) override
        {
            // The pointer is null until the RelayedPeer constructor has made its client, and a
            // send before that reports failure.
            return client && client->send(bytes, length, to);
        }
        TurnClient* client = nullptr;
    };

    RelayedPeer(uint32_t seed, const RtmfpSocketAddress& server)
    {
        crypto = new RtmfpCryptoAdapter(kRtmfpStaticKeys, nullptr, new SeededSource(seed));
        instance = RtmfpInstance::create(&host, &host, crypto, &host, seed);
        slot = instance->addInterface(3);
        // The socket has to exist before start(), because the client's requests leave through
        // sendToServer(), which writes to it.
        socket = boundUdpSocket(&port);
        client = new TurnClient(instance, this, nullptr);
        host.client = client;
        // A socket that failed to open skips start() and leaves 'started' false, which the tests
        // check before they go on.
        started = socket >= 0 && client->start(&server, kRtmfpFamilyIPv4);
    }
    ~RelayedPeer() override
    {
        client->close();
        client->release();
        rtmfpRelease(instance);
        crypto->release();
        // The socket is closed last, since sendToServer() writes to it for as long as the client
        // can call back.
        if (socket >= 0)
            ::close(socket);
    }
    void onAllocated(TurnClient*, void*) override { ++allocations; }
    void onFailed(TurnClient*, void*) override { ++failures; }
    void onData(TurnClient*, void*, const uint8_t* bytes, size_t length, const RtmfpSocketAddress& source, int32_t) override
    {
        // The source is the sender as the relay reports it, so the instance files a session under
        // the other side's relayed address and not under the server's.
        instance->onDatagram(bytes, length, source, slot);
    }
    void sendToServer(TurnClient*, void*, const uint8_t* bytes, size_t length, const RtmfpSocketAddress& to) override
    {
        // The bytes are copied before sending, so a test can inspect a request even if the send
        // itself fails.
        toServer.push_back(Bytes(bytes, bytes + length));
        sendTo(socket, bytes, length, to);
    }
    // One turn of a host loop: timers, what arrived within 'ms', jobs and
    // sends.
    void turn(int ms)
    {
        // Timers run and their output is flushed before the wait, so a request that has just come
        // due goes out in this turn.
        instance->runTimers();
        host.settle(instance, slot);
        Bytes datagram;
        RtmfpSocketAddress from;
        while (receiveFrom(socket, datagram, from, ms)) {
            client->onDatagram(datagram.data(), datagram.size(), from, slot);
            host.settle(instance, slot);
            // Only the first wait may last 'ms'. After one datagram the loop drains what is
            // already queued and ends at the first empty poll.
            ms = 0;
        }
    }
    Bytes discriminator() const { return discriminatorOf(crypto); }
    std::string relayedText() const
    {
        RtmfpSocketAddress relayed;
        std::string text;
        // The text stays empty while there is no allocation.
        if (client->relayedAddress(relayed))
            relayed.toText(text, true);
        return text;
    }

    Host host;
    RtmfpCryptoAdapter* crypto;
    RtmfpInstance* instance;
    TurnClient* client;
    int32_t slot;
    int socket = -1;
    uint16_t port = 0;
    bool started = false;
    int allocations = 0;
    int failures = 0;
    std::vector<Bytes> toServer;
};

using TurnLoopback = RtmfpHeapTest;

TEST_F(TurnLoopback, AllocatesALoopbackAddressAndReleasesItOnStop)
{
    RelayServer server;
    ASSERT_TRUE(server.ready) << server.process->output();
    RtmfpSocketAddress* at = address("127.0.0.1", server.port);
    RelayedPeer peer(31, *at);
    at->release();
    ASSERT_TRUE(peer.started);
    // At most 40 idle waits of 50 ms, about two seconds, and the loop ends as soon as the
    // allocation is reported.
    for (int round = 0; round < 40 && !peer.allocations; ++round)
        peer.turn(50);
    ASSERT_EQ(peer.allocations, 1) << server.process->output();
    EXPECT_EQ(peer.relayedText(), "127.0.0.1");
    // The server's lifetime (600 s by default) puts the refresh well ahead.
    int32_t next = 0;
    ASSERT_TRUE(peer.client->nextRequestTime(next));
    EXPECT_GT(next - peer.host.clock, 60000);

    const size_t before = peer.toServer.size();
    peer.client->stop();
    // No turn() runs between stop() and this check, so the release has to be sent from within
    // stop(), as exactly one datagram.
    ASSERT_EQ(peer.toServer.size(), before + 1);
    const Bytes& release = peer.toServer.back();
    // 0x0004 is a Refresh request and 0x0008 the length of what follows the 20-byte STUN header:
    // one attribute of 4 header and 4 value bytes.
    EXPECT_EQ(Bytes(release.begin(), release.begin() + 4), (Bytes { 0x00, 0x04, 0x00, 0x08 }));
    // Attribute 0x000D is LIFETIME, 4 bytes long; a value of 0 asks the server to delete the
    // allocation.
    EXPECT_EQ(Bytes(release.begin() + 20, release.end()), (Bytes { 0x00, 0x0D, 0x00, 0x04, 0, 0, 0, 0 }));
    // The server grants the release (a Refresh success with lifetime 0).
    Bytes answer;
    RtmfpSocketAddress from;
    // Read straight from the socket and not through turn(), so that the test gets the answer
    // instead of the client.
    ASSERT_TRUE(receiveFrom(peer.socket, answer, from, 3000));
    EXPECT_EQ(Bytes(answer.begin(), answer.begin() + 2), (Bytes { 0x01, 0x04 }));
    // Bytes 8 to 19 of a STUN header are the transaction id, which ties this answer to the release
    // request.
    EXPECT_EQ(Bytes(answer.begin() + 8, answer.begin() + 20), Bytes(release.begin() + 8, release.begin() + 20));
    EXPECT_EQ(peer.failures, 0);
}

TEST_F(TurnLoopback, TwoRelayedInstancesOpenASessionThroughTheRelay)
{
    RelayServer server;
    ASSERT_TRUE(server.ready) << server.process->output();
    RtmfpSocketAddress* at = address("127.0.0.1", server.port);
    RelayedPeer a(41, *at);
    RelayedPeer b(42, *at);
    at->release();
    ASSERT_TRUE(a.started && b.started);
    // Both peers share this thread, so they take turns; neither makes progress while the other
    // waits.
    for (int round = 0; round < 40 && !(a.allocations && b.allocations); ++round) {
        a.turn(20);
        b.turn(20);
    }
    ASSERT_TRUE(a.allocations && b.allocations) << server.process->output();

    // A opens to B's relayed address; every datagram either way goes
    // through both allocations.
    RtmfpSocketAddress bRelayed;
    ASSERT_TRUE(b.client->relayedAddress(bRelayed));
    RtmfpSession* session = a.instance->createSession();
    ASSERT_TRUE(openWith(session, b.discriminator(), bRelayed));
    RtmfpSocketAddress aRelayed;
    ASSERT_TRUE(a.client->relayedAddress(aRelayed));
    // A's state alone is not enough to stop on: B must also hold a session under A's relayed
    // address. Idle rounds add up to about four seconds at most.
    for (int round = 0; round < 200 && !(session->state() == RtmfpSession::kOpen && b.instance->sessionForAddress(aRelayed)); ++round) {
        a.turn(10);
        b.turn(10);
    }
    EXPECT_EQ(session->state(), RtmfpSession::kOpen) << server.process->output();
    // Finding the session by A's relayed address shows that A's datagrams reached B from A's
    // allocation and not directly from its socket.
    RtmfpSession* responder = b.instance->sessionForAddress(aRelayed);
    ASSERT_NE(responder, nullptr);
    EXPECT_EQ(responder->state(), RtmfpSession::kOpen);
    EXPECT_EQ(a.failures + b.failures, 0);
}

} // namespace
