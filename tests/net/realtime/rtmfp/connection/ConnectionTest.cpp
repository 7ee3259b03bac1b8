// The connection adapter's library side: a serverless connect, the host
// operations' interface rules, two adapters opening a session to each
// other over loopback on their own threads, and closing (marshalled calls
// refused from then on, descriptors given back over 100 cycles).

#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/calls/OpenDescriptors.h"
#include "tests/net/realtime/rtmfp/crypto/SeededSource.h"
#include "tests/net/realtime/rtmfp/session/Sealing.h"
#include "tests/net/realtime/rtmfp/streamflows/Iproute2Addresses.h"
#include "tests/net/realtime/rtmfp/turn/RelayServer.h"
#include "tests/net/realtime/rtmfp/turn/TurnEndpoint.h"
#include "tests/support/ChildProcess.h"

#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/base/RtmfpSocketAddress.h"
#include "net/realtime/rtmfp/connection/RtmfpConnection.h"
#include "net/realtime/rtmfp/crypto/RtmfpCryptoAdapter.h"
#include "net/realtime/rtmfp/engine/RtmfpEngine.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpSession.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

struct RecordingOwner : RtmfpConnectionOwner {
    void onStatus(const char* code, const char* level) override
    {
        std::lock_guard<std::mutex> hold(lock);
        heard.push_back(std::string(code) + " " + level);
    }
    void onConnectionEvent(int type) override
    {
        std::lock_guard<std::mutex> hold(lock);
        heard.push_back("event " + std::to_string(type));
    }
    void onSessionUpdate() override
    {
        std::lock_guard<std::mutex> hold(lock);
        heard.push_back("session update");
    }
    std::mutex lock;
    std::vector<std::string> heard;
};

using RtmfpConnectionTest = RtmfpHeapTest;

TEST_F(RtmfpConnectionTest, ServerlessUrlsAndTheirConnect)
{
    const std::vector<std::pair<std::string, bool>> urls = {
        { "rtmfp:", true }, { "RTMFP:", true }, { "Rtmfp:", true }, { "rtmfp:/", false }, { "rtmfp://host/app", false }, { "rtmfp", false },
    };
    for (const auto& [url, serverless] : urls)
        EXPECT_EQ(RtmfpConnection::isServerless(url), serverless) << url;

    RecordingOwner owner;
    RtmfpConnection connection(&owner, new SeededSource(3));
    const std::string before = connection.nearID();
    EXPECT_EQ(before.size(), 64u);
    ASSERT_EQ(connection.connect("rtmfp:"), 1);
    EXPECT_EQ(connection.state(), RtmfpConnection::kRunning);
    // Groups ready, then the success, both at once.
    EXPECT_EQ(owner.heard, (std::vector<std::string> { "event 11", "NetConnection.Connect.Success status" }));
    EXPECT_EQ(connection.connect("rtmfp:"), 1);
    EXPECT_EQ(connection.nearID(), before);
    EXPECT_NE(connection.localPort(1), 0);
    int32_t timeout = 0, keepalive = 0;
    bool engineStarted = false;
    ASSERT_EQ(connection.callOnRtmfpThread([&] {
        // Serverless, the groups engine starts at once, without a server's
        // return flow.
        engineStarted = connection.engine()->started() && !connection.engine()->serverReturnFlow();
        timeout = connection.instance()->sessionTiming().sessionTimeout;
        keepalive = connection.instance()->sessionTiming().keepalivePeriod;
    }), RtmfpCallQueue::Result::Ran);
    EXPECT_TRUE(engineStarted);
    EXPECT_EQ(timeout, 45000);
    EXPECT_EQ(keepalive, 20000);

    EXPECT_TRUE(connection.close());
    EXPECT_EQ(connection.state(), RtmfpConnection::kStopped);
    bool ran = false;
    EXPECT_EQ(connection.callOnRtmfpThread([&] { ran = true; }), RtmfpCallQueue::Result::NotRun);
    EXPECT_FALSE(ran);
    EXPECT_EQ(connection.nearID(), "");
    EXPECT_FALSE(connection.probeSessions());
}

TEST_F(RtmfpConnectionTest, HostOperationsKeepToTheirInterfaces)
{
    RecordingOwner owner;
    RtmfpConnection connection(&owner, new SeededSource(4));
    ASSERT_EQ(connection.connect("rtmfp:"), 1);
    int listener = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n), 0);
    RtmfpSocketAddress* v4 = turntest::address("127.0.0.1", ntohs(a.sin_port));
    RtmfpSocketAddress* v6 = turntest::address("::1", ntohs(a.sin_port));
    struct Case {
        const char* name;
        int32_t interfaceId;
        const RtmfpSocketAddress* to;
        bool sent;
    };
    const Case cases[] = {
        { "IPv4 on interface 1", 1, v4, true },
        { "IPv6 on interface 1", 1, v6, false },
        { "IPv4 on interface 2", 2, v4, false },
        { "no relay on interface 3", 3, v4, false },
        { "interface 4", 4, v4, false },
    };
    const uint8_t bytes[3] = { 1, 2, 3 };
    std::vector<bool> sent;
    std::vector<bool> turns;
    ASSERT_EQ(connection.callOnRtmfpThread([&] {
        for (const Case& c : cases)
            sent.push_back(connection.sendDatagram(c.interfaceId, *c.to, bytes, sizeof bytes));
        // Other interfaces than 1, 2 and 3 change nothing.
        connection.requestWritable(0);
        connection.requestWritable(4);
        for (int id = 0; id <= 4; ++id)
            turns.push_back(connection.wantsSendTurn(id));
        connection.requestWritable(3);
        turns.push_back(connection.wantsSendTurn(3));
    }), RtmfpCallQueue::Result::Ran);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(sent[i], cases[i].sent) << cases[i].name;
    EXPECT_EQ(turns, (std::vector<bool> { false, false, false, false, false, true }));
    // Exactly the one datagram arrived.
    pollfd p { listener, POLLIN, 0 };
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    uint8_t got[8];
    EXPECT_EQ(recv(listener, got, sizeof got, 0), 3);
    EXPECT_EQ(poll(&p, 1, 50), 0);
    ::close(listener);
    v4->release();
    v6->release();
    EXPECT_TRUE(connection.close());
}

// Two adapters, each on its thread: A opens a session to B's port on
// 127.0.0.1 through a marshalled call, both see it open, and closing
// them shows the bounded close.
TEST_F(RtmfpConnectionTest, TwoAdaptersOpenASessionOverLoopback)
{
    RecordingOwner ownerA, ownerB;
    RtmfpConnection a(&ownerA, new SeededSource(5));
    RtmfpConnection b(&ownerB, new SeededSource(6));
    ASSERT_EQ(a.connect("rtmfp:"), 1);
    ASSERT_EQ(b.connect("rtmfp:"), 1);
    Bytes discriminator;
    ASSERT_EQ(b.callOnRtmfpThread([&] { discriminator = discriminatorOf(b.crypto()); }), RtmfpCallQueue::Result::Ran);
    ASSERT_FALSE(discriminator.empty());
    RtmfpSession* session = nullptr;
    RtmfpSocketAddress* to = turntest::address("127.0.0.1", b.localPort(1));
    ASSERT_EQ(a.callOnRtmfpThread([&] {
        session = a.instance()->createSession();
        RtmfpBuffer d(discriminator.data(), uint32_t(discriminator.size()));
        if (session && !session->openTo(d, *to))
            session = nullptr;
    }), RtmfpCallQueue::Result::Ran);
    ASSERT_NE(session, nullptr);
    RtmfpSocketAddress* fromA = turntest::address("127.0.0.1", a.localPort(1));
    auto open = [&] {
        int state = 0;
        bool known = false;
        a.callOnRtmfpThread([&] { state = session->state(); });
        b.callOnRtmfpThread([&] { known = b.instance()->sessionForAddress(*fromA) != nullptr; });
        return state == RtmfpSession::kOpen && known;
    };
    EXPECT_TRUE(qx::test::waitFor(open, qx::test::Milliseconds(10000), "the session open on both sides"));
    // A probe through the open session (a Ping and its answer) opens B's
    // side too.
    ASSERT_TRUE(a.probeSessions());
    auto answered = [&] {
        int state = 0;
        b.callOnRtmfpThread([&] {
            RtmfpSession* s = b.instance()->sessionForAddress(*fromA);
            state = s ? s->state() : 0;
        });
        return state == RtmfpSession::kOpen;
    };
    EXPECT_TRUE(qx::test::waitFor(answered, qx::test::Milliseconds(10000), "B's session open"));
    fromA->release();
    to->release();
    // A's close is acknowledged at once. B's session, closed by its peer,
    // lingers (19 s) and holds B's instance: B's close returns at its
    // bound with the loop still stopping, and the thread ends on its own
    // (B's destructor reaps it).
    EXPECT_TRUE(a.close());
    EXPECT_EQ(a.state(), RtmfpConnection::kStopped);
    EXPECT_FALSE(b.close());
    EXPECT_EQ(b.state(), RtmfpConnection::kStopping);
    EXPECT_EQ(b.callOnRtmfpThread([] {}), RtmfpCallQueue::Result::NotRun);
}

// A network change while running with the groups ready: the refresh
// probes the sessions and 5 s later tells the owner to announce its
// addresses again. Before connect and after close nothing is posted.
TEST_F(RtmfpConnectionTest, ANetworkChangeLeadsToASessionUpdate)
{
    RecordingOwner owner;
    RtmfpConnection connection(&owner, new SeededSource(12));
    EXPECT_FALSE(connection.networkChanged());
    ASSERT_EQ(connection.connect("rtmfp:"), 1);
    ASSERT_TRUE(connection.networkChanged());
    auto updated = [&] {
        std::lock_guard<std::mutex> hold(owner.lock);
        return std::count(owner.heard.begin(), owner.heard.end(), "session update") == 1;
    };
    EXPECT_TRUE(qx::test::waitFor(updated, qx::test::Milliseconds(15000), "the session update"));
    EXPECT_TRUE(connection.close());
    EXPECT_FALSE(connection.networkChanged());
}

// The addresses a running adapter announces are this host's as iproute2
// lists them, less loopback and link-local, each with its socket's port.
TEST_F(RtmfpConnectionTest, AnnouncesTheHostsAddressesLessLoopbackAndLinkLocal)
{
    RecordingOwner owner;
    RtmfpConnection connection(&owner, new SeededSource(13));
    EXPECT_TRUE(connection.peerInfoAddresses().empty());
    ASSERT_EQ(connection.connect("rtmfp:"), 1);
    std::vector<std::string> announced = connection.peerInfoAddresses();
    std::sort(announced.begin(), announced.end());
    EXPECT_EQ(announced, iproute2PeerInfo(connection.localPort(1), connection.localPort(2)));
    EXPECT_TRUE(connection.close());
}

TEST_F(RtmfpConnectionTest, ConnectAndCloseCyclesGiveTheirDescriptorsBack)
{
    const int before = openDescriptors();
    for (int cycle = 0; cycle < 100; ++cycle) {
        RecordingOwner owner;
        RtmfpConnection connection(&owner, new SeededSource(uint32_t(100 + cycle)));
        ASSERT_EQ(connection.connect("rtmfp:"), 1);
        ASSERT_TRUE(connection.probeSessions());
        ASSERT_TRUE(connection.close());
    }
    EXPECT_EQ(openDescriptors(), before);
}

} // namespace

// Two adapters set to use Debian's relay server on loopback: each gets an
// allocation, and A opens a session to B's relayed address, every
// datagram going through both allocations. A aborts the session, so both
// close at once.
TEST_F(RtmfpConnectionTest, TwoRelayedAdaptersOpenASessionThroughTheRelay)
{
    turntest::RelayServer server;
    ASSERT_TRUE(server.ready) << server.process->output();
    RtmfpConnectionSettings settings;
    settings.relayHost = "127.0.0.1";
    settings.relayPort = server.port;
    RecordingOwner ownerA, ownerB;
    RtmfpConnection a(&ownerA, new SeededSource(7), settings);
    RtmfpConnection b(&ownerB, new SeededSource(8), settings);
    ASSERT_EQ(a.connect("rtmfp:"), 1);
    ASSERT_EQ(b.connect("rtmfp:"), 1);
    RtmfpSocketAddress aRelayed, bRelayed;
    auto allocated = [&] {
        bool ready = false;
        a.callOnRtmfpThread([&] { ready = a.relayReady() && a.relayedAddress(aRelayed); });
        b.callOnRtmfpThread([&] { ready = ready && b.relayReady() && b.relayedAddress(bRelayed); });
        return ready;
    };
    ASSERT_TRUE(qx::test::waitFor(allocated, qx::test::Milliseconds(10000), "both allocations")) << server.process->output();
    std::string text;
    bRelayed.toText(text, true);
    EXPECT_EQ(text, "127.0.0.1");

    Bytes discriminator;
    ASSERT_EQ(b.callOnRtmfpThread([&] { discriminator = discriminatorOf(b.crypto()); }), RtmfpCallQueue::Result::Ran);
    RtmfpSession* session = nullptr;
    ASSERT_EQ(a.callOnRtmfpThread([&] {
        session = a.instance()->createSession();
        RtmfpBuffer d(discriminator.data(), uint32_t(discriminator.size()));
        if (session && !session->openTo(d, bRelayed))
            session = nullptr;
    }), RtmfpCallQueue::Result::Ran);
    ASSERT_NE(session, nullptr);
    // A's datagrams reach B only through B's allocation (they go to its
    // relayed address); B knows A by whichever of A's interfaces got there
    // first.
    RtmfpSocketAddress* aDirect = turntest::address("127.0.0.1", a.localPort(1));
    auto bKnowsA = [&] {
        bool known = false;
        b.callOnRtmfpThread([&] { known = b.instance()->sessionForAddress(aRelayed) || b.instance()->sessionForAddress(*aDirect); });
        return known;
    };
    auto open = [&] {
        int state = 0;
        a.callOnRtmfpThread([&] { state = session->state(); });
        return state == RtmfpSession::kOpen && bKnowsA();
    };
    EXPECT_TRUE(qx::test::waitFor(open, qx::test::Milliseconds(10000), "the session open through the relay")) << server.process->output();
    ASSERT_EQ(a.callOnRtmfpThread([&] { session->close(2); }), RtmfpCallQueue::Result::Ran);
    EXPECT_TRUE(qx::test::waitFor([&] { return !bKnowsA(); }, qx::test::Milliseconds(10000), "B's side of the session gone"));
    aDirect->release();
    // The relay becoming ready posted a refresh: 5 s on, the owner is told
    // to announce its addresses again.
    EXPECT_TRUE(qx::test::waitFor([&] {
        std::lock_guard<std::mutex> hold(ownerA.lock);
        return std::count(ownerA.heard.begin(), ownerA.heard.end(), "session update") == 1;
    }, qx::test::Milliseconds(15000), "the session update after the allocation"));
    EXPECT_TRUE(a.close());
    EXPECT_TRUE(b.close());
}
