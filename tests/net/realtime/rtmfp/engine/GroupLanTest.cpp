// Members finding each other over real IP multicast with no server: two
// engines on UDP sockets on 127.0.0.1, each with the connection's
// multicast socket set, join a group with member updates and the address
// 239.1.2.3:30000, hear each other's announcements and link up. Multicast
// is sent only inside a network namespace of the test's own (the
// private-netns.sh wrapper runs the program there, and the test puts lo
// up with multicast and a 224.0.0.0/4 route); elsewhere the test skips.
// A Python sender there also multicasts a stream's datagrams to a member
// that plays the stream.

#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/engine/EngineMembers.h"
#include "tests/net/realtime/rtmfp/engine/LanMember.h"
#include "tests/support/ChildProcess.h"

#include "net/realtime/rtmfp/connection/RtmfpConnection.h"
#include "net/realtime/rtmfp/connection/RtmfpMulticastSocketSet.h"
#include "net/realtime/rtmfp/engine/RtmfpGroupStreams.h"
#include "net/realtime/rtmfp/group/GroupMediaPublisher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <sys/socket.h>
#include <thread>

namespace {

using RtmfpGroupLanTest = RtmfpHeapTest;

const std::string kLan = "G:011b00070aef0102037530";

struct SocketMember : EngineMember {
    explicit SocketMember(uint32_t seed)
        : EngineMember(seed),
          sockets([this](const RtmfpSocketAddress& to, const uint8_t* bytes, size_t length) {
              sockaddr_storage s {};
              socklen_t n = sizeof s;
              return to.getSocketAddress(reinterpret_cast<sockaddr*>(&s), &n) &&
                     ::sendto(host.socket, bytes, length, 0, reinterpret_cast<sockaddr*>(&s), n) == ssize_t(length);
          })
    {
        if (engine)
            engine->setMulticastSockets(&sockets, this);
    }
    ~SocketMember()
    {
        // The groups close their sockets through the set before it goes.
        for (RtmfpGroupHandle* handle : handles)
            handle->release();
        handles.clear();
        if (engine)
            engine->close();
    }
    RtmfpGroup* group() const { return handles.empty() ? nullptr : handles.front()->group(); }
    RtmfpMulticastSocketSet sockets;
};

bool privateNamespace()
{
    return std::getenv("QX_IN_PRIVATE_NETNS") && qx::test::shell("ip link set lo up") == 0 &&
           qx::test::shell("ip link set lo multicast on") == 0 && qx::test::shell("ip route replace 224.0.0.0/4 dev lo") == 0;
}

TEST_F(RtmfpGroupLanTest, TwoMembersFindEachOtherOverMulticastWithNoServer)
{
    if (!std::getenv("QX_IN_PRIVATE_NETNS"))
        GTEST_SKIP() << "sends IP multicast: runs only in a network namespace of its own (private-netns.sh)";
    ASSERT_TRUE(privateNamespace()) << "could not set up lo for multicast in the namespace";
    std::vector<std::unique_ptr<SocketMember>> members;
    for (uint32_t seed : { 2801u, 2802u })
        members.push_back(std::make_unique<SocketMember>(seed));
    for (auto& m : members) {
        ASSERT_TRUE(m->bound && m->engine);
        ASSERT_TRUE(m->join(kLan));
        ASSERT_EQ(m->sockets.openCount(), 1u) << "the group's address has a socket";
    }
    auto linked = [&] {
        for (auto& m : members)
            if (m->listener.lines('+').empty())
                return false;
        return true;
    };
    // 10 ms steps of the manual clock through both bursts (the first
    // announcement within 79 ms, the second a second later): each hears
    // the other and itself, and the first to hear links the two.
    int received = 0;
    for (int step = 0; step < 150; ++step) {
        for (auto& m : members) {
            m->host.clock += 10;
            m->instance->runTimers();
        }
        for (auto& m : members)
            received += m->sockets.receiveAll(m->engine);
        exchangeDatagrams(members);
    }
    ASSERT_TRUE(linked()) << "multicast datagrams received: " << received;
    for (size_t i = 0; i < members.size(); ++i) {
        SocketMember& me = *members[i];
        SocketMember& other = *members[1 - i];
        const RtmfpGroup::MulticastCounters& c = me.group()->multicastCounters();
        EXPECT_GE(c.own, 1u) << "our own announcement comes back on the loop";
        EXPECT_GE(c.announcementsHeard, 1u);
        EXPECT_EQ(c.badTag + c.badSize, 0u);
        EXPECT_GE(me.group()->lanConnects(), 1u);
        EXPECT_EQ(me.group()->core()->neighborCount(), 1u);
        // The neighbour is the other member, by its peer ID.
        const std::string line = me.listener.lines('+').front();
        EXPECT_NE(line.find(other.engine->ownPeerId()), std::string::npos) << line;
    }
    // A datagram of another group's keys on the same address is dropped.
    members.push_back(std::make_unique<SocketMember>(2803u));
    SocketMember& stranger = *members.back();
    ASSERT_TRUE(stranger.join("G:0100011b00070aef0102037530"));
    // Past the first two's next steady announcements (25-30 s): each side
    // hears the other's and cannot read it.
    for (int step = 0; step < 310; ++step) {
        for (auto& m : members) {
            m->host.clock += 100;
            m->instance->runTimers();
        }
        for (auto& m : members)
            m->sockets.receiveAll(m->engine);
        exchangeDatagrams(members);
    }
    EXPECT_GE(members[0]->group()->multicastCounters().badTag, 1u);
    EXPECT_GE(stranger.group()->multicastCounters().badTag, 1u);
    EXPECT_TRUE(stranger.listener.lines('+').empty());
}

// A publisher's stream reaches a member only by datagrams another host
// multicasts: the offer with the first fragment, then the next two in
// one datagram, which the member's socket set hears on the group address.
TEST_F(RtmfpGroupLanTest, AStreamMulticastByAnotherHostIsPlayedInOrder)
{
    if (!std::getenv("QX_IN_PRIVATE_NETNS"))
        GTEST_SKIP() << "sends IP multicast: runs only in a network namespace of its own (private-netns.sh)";
    ASSERT_TRUE(privateNamespace()) << "could not set up lo for multicast in the namespace";
    using namespace lanmember;
    // Multicast, then the marker and 239.1.2.3:30000 (no member updates:
    // the member sends nothing there).
    const std::string streams = "G:010100070aef0102037530";
    EngineMember publisher(2820);
    SocketMember player(2821);
    ASSERT_TRUE(publisher.bound && publisher.engine && player.bound && player.engine);
    RtmfpGroupHandle* a = publisher.join("G:010100");
    RtmfpGroupHandle* b = player.join(streams);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(player.sockets.openCount(), 1u);
    ASSERT_TRUE(b->play("live") && a->publish("live"));
    const GroupBytes id = a->publishedStream()->swarmId();
    const std::vector<std::vector<uint8_t>> datagrams = sealed(streams, {
        { { 33, a->publishedStream()->announcement() }, { 1, id }, { 13, fragment(1, "m1") } },
        { { 1, id }, { 13, fragment(2, "m2") }, { 13, fragment(3, "m3") } },
    });
    const std::vector<std::string> expected { "N live", "A", "M 1 1 m1", "M 2 1 m2", "M 3 1 m3" };
    int received = 0;
    for (const std::vector<uint8_t>& datagram : datagrams) {
        const std::string sent = python({ "send 239.1.2.3:30000 " + hex(datagram) })[0];
        ASSERT_EQ(sent, "sent " + std::to_string(datagram.size()));
        // Bounded: at most 2 s for each to come round the loop.
        const int before = received;
        for (int tries = 0; tries < 200 && received == before; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            received += player.sockets.receiveAll(player.engine);
            player.host.clock += 10;
            player.instance->runTimers();
        }
        ASSERT_EQ(received, before + 1) << "one datagram a send";
    }
    EXPECT_EQ(player.listener.streamLines(), expected);
    const StreamIpMulticastStats* stats = b->group()->streams().ipMulticastStats(b->attachedStream());
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->fragments, 3u);
    EXPECT_EQ(b->group()->multicastCounters().badTag + b->group()->multicastCounters().badSize, 0u);
}

struct QuietOwner : RtmfpConnectionOwner {
    void onStatus(const char*, const char*) override {}
    void onConnectionEvent(int) override {}
    void onSessionUpdate() override {}
};

// Neighbours heard on the RTMFP thread, read on the test's.
struct NeighbourListener : RtmfpGroupListener {
    void onNeighborConnect(RtmfpGroupHandle*, void*, const char*, const char* peerId) override
    {
        std::lock_guard<std::mutex> hold(lock);
        peers.push_back(peerId);
    }
    std::vector<std::string> heard()
    {
        std::lock_guard<std::mutex> hold(lock);
        return peers;
    }
    std::mutex lock;
    std::vector<std::string> peers;
};

// The adapter's own road: two serverless connections on their own
// threads and clocks, each joining the group on its RTMFP thread, link
// through the adapter's multicast sockets.
TEST_F(RtmfpGroupLanTest, TwoServerlessConnectionsLinkThroughTheAdaptersSockets)
{
    if (!std::getenv("QX_IN_PRIVATE_NETNS"))
        GTEST_SKIP() << "sends IP multicast: runs only in a network namespace of its own (private-netns.sh)";
    ASSERT_TRUE(privateNamespace()) << "could not set up lo for multicast in the namespace";
    QuietOwner owners[2];
    NeighbourListener listeners[2];
    std::unique_ptr<RtmfpConnection> connections[2];
    RtmfpGroupHandle* handles[2] = {};
    for (int i = 0; i < 2; ++i) {
        connections[i] = std::make_unique<RtmfpConnection>(&owners[i], new SeededSource(2810 + uint32_t(i)));
        ASSERT_EQ(connections[i]->connect("rtmfp:"), 1);
        size_t sockets = 0;
        ASSERT_EQ(connections[i]->callOnRtmfpThread([&] {
            handles[i] = connections[i]->engine()->joinGroup(kLan, nullptr, &listeners[i]);
            sockets = connections[i]->multicastSockets()->openCount();
        }), RtmfpCallQueue::Result::Ran);
        ASSERT_NE(handles[i], nullptr);
        EXPECT_EQ(sockets, 1u);
    }
    // Bounded wait (10 s) for both to hear the other as a neighbour.
    for (int tries = 0; tries < 1000 && (listeners[0].heard().empty() || listeners[1].heard().empty()); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (int i = 0; i < 2; ++i) {
        const std::vector<std::string> heard = listeners[i].heard();
        ASSERT_EQ(heard.size(), 1u) << "connection " << i;
        EXPECT_EQ(heard[0], connections[1 - i]->nearID());
    }
    for (int i = 0; i < 2; ++i)
        connections[i]->callOnRtmfpThread([&] {
            handles[i]->close();
            handles[i]->release();
        });
    // Both stop together; a session the two share may wait out its close
    // time-out beyond close()'s bound, so the threads are reaped by the
    // destructors.
    for (auto& connection : connections)
        connection->requestStop();
}

} // namespace
