// Connects to the test peers' RTMP server over RTMFP (a Python server on
// loopback): the server flow opens to the host's address, asks for the
// server by the URL, carries the owner's connect command and a call, and
// brings their replies back; a refused connect and a failed server flow.

#include "tests/net/realtime/peers/TestPeer.h"
#include "tests/net/realtime/rtmfp/calls/OpenDescriptors.h"
#include "tests/net/realtime/rtmfp/connection/ServerOwner.h"
#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tools/netprobe/RtmfpCommandBytes.h"
#include "tests/net/realtime/rtmfp/crypto/SeededSource.h"
#include "tests/net/realtime/rtmfp/streamflows/Iproute2Addresses.h"
#include "tests/net/realtime/rtmfp/turn/RelayServer.h"

#include "net/realtime/rtmfp/connection/RtmfpConnection.h"
#include "net/realtime/rtmfp/connection/RtmfpStreamRecord.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using rtmfpcommand::Reply;

// The server's "setPeerInfo" lines, each address list sorted.
std::vector<std::vector<std::string>> peerInfoLines(const std::vector<std::string>& log)
{
    std::vector<std::vector<std::string>> out;
    for (const std::string& line : log) {
        if (line.rfind("setPeerInfo", 0) != 0)
            continue;
        std::istringstream words(line.substr(11));
        std::vector<std::string> addresses;
        for (std::string w; words >> w;)
            addresses.push_back(w);
        std::sort(addresses.begin(), addresses.end());
        out.push_back(addresses);
    }
    return out;
}

class RtmfpServerConnectTest : public RtmfpHeapTest {
protected:
    std::string url(const peertest::TestPeer& server) const { return "rtmfp://127.0.0.1:" + std::to_string(server.port()) + "/live"; }
    static RtmfpStreamMessage connectCommand(const std::string& url)
    {
        return rtmfpcommand::command("connect", 1, { { "app", "live" }, { "tcUrl", url } });
    }
};

TEST_F(RtmfpServerConnectTest, ConnectsCallsAndTakesTheServersKeepalive)
{
    peertest::TestPeer server("rtmfp_server.py", "rtmfp-server", { "--keepalive", "1000,400000", "--bound", "20" });
    ASSERT_TRUE(server.ready());
    ServerOwner owner;
    RtmfpConnection connection(&owner, new SeededSource(31));
    owner.connection = &connection;
    owner.queue(connectCommand(url(server)));
    ASSERT_EQ(connection.connect(url(server), "127.0.0.1", uint16_t(server.port())), 1);
    EXPECT_FALSE(connection.serverless());

    const Reply connected = owner.replyTo(1);
    EXPECT_EQ(connected.name, "_result");
    EXPECT_EQ(connected.code, "NetConnection.Connect.Success");
    // Nothing of a serverless connect: no status of the adapter's own and
    // no groups until the connection says the connect succeeded.
    EXPECT_FALSE(owner.heardOf("NetConnection.Connect.Success status"));
    EXPECT_FALSE(owner.heardOf("event 11"));
    ASSERT_TRUE(connection.serverConnected());
    EXPECT_TRUE(qx::test::waitFor([&] { return owner.heardOf("event 11"); }, qx::test::Milliseconds(5000), "the groups ready"));

    // A call queued later goes out when the flows are woken.
    owner.queue(rtmfpcommand::command("echo", 2, {}, { "one", "two" }));
    ASSERT_TRUE(connection.wakeFlows());
    const Reply echoed = owner.replyTo(2);
    EXPECT_EQ(echoed.name, "_result");
    EXPECT_EQ(echoed.firstString, "\"one\" \"two\"");

    // The server's keepalive event of 1000 and 400000 ms, clamped.
    int32_t serverKeepalive = 0, peerKeepalive = 0;
    ASSERT_EQ(connection.callOnRtmfpThread([&] {
        serverKeepalive = connection.serverKeepalive();
        peerKeepalive = connection.instance()->sessionTiming().keepalivePeriod;
    }), RtmfpCallQueue::Result::Ran);
    EXPECT_EQ(serverKeepalive, 5000);
    EXPECT_EQ(peerKeepalive, 300000);
    const std::string far = connection.farID();
    EXPECT_EQ(far.size(), 64u);
    EXPECT_EQ(far.find_first_not_of("0123456789abcdef"), std::string::npos) << far;
    {
        std::lock_guard<std::mutex> hold(owner.lock);
        EXPECT_TRUE(std::all_of(owner.streams.begin(), owner.streams.end(), [](uint32_t s) { return s == 0; }));
    }
    EXPECT_FALSE(owner.heardOf("transport failed"));

    // "setPeerInfo" once the groups are ready, and again after a network
    // change's session update: this host's addresses less loopback and
    // link-local, with the sockets' ports.
    const std::vector<std::string> addresses = iproute2PeerInfo(connection.localPort(1), connection.localPort(2));
    EXPECT_TRUE(qx::test::waitFor([&] { return peerInfoLines(server.logSoFar()).size() == 1; }, qx::test::Milliseconds(10000),
                                  "the first setPeerInfo"));
    ASSERT_TRUE(connection.networkChanged());
    EXPECT_TRUE(qx::test::waitFor([&] { return peerInfoLines(server.logSoFar()).size() == 2; }, qx::test::Milliseconds(15000),
                                  "setPeerInfo after the network change"));
    // The connection's own flow closes once, with no transport failure;
    // a second close finds none, and neither does one after the stop.
    EXPECT_TRUE(connection.closeStreamFlow(nullptr));
    EXPECT_FALSE(connection.closeStreamFlow(nullptr));
    bool hasServerFlow = true;
    ASSERT_EQ(connection.callOnRtmfpThread([&] { hasServerFlow = connection.serverFlow() != nullptr; }), RtmfpCallQueue::Result::Ran);
    EXPECT_FALSE(hasServerFlow);
    EXPECT_FALSE(owner.heardOf("transport failed"));
    EXPECT_TRUE(connection.close());
    EXPECT_FALSE(connection.closeStreamFlow(nullptr));
    EXPECT_EQ(connection.farID(), "");

    const std::vector<std::string> log = server.finish();
    const std::vector<std::string> expected = {
        "hello " + url(server),
        // The client's flow names stream 0: "TC", flags 4, VLU 0.
        "flow 2 54430400",
        "command connect 1 ",
        "command echo 2 \"one\" \"two\"",
    };
    for (const std::string& line : expected)
        EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;
    const std::vector<std::vector<std::string>> announced = peerInfoLines(log);
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(announced[0], addresses);
    EXPECT_EQ(announced[1], addresses);
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("open ", 0) == 0; }), 1);
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("close ", 0) == 0; }), 1);
}

// A soak: 100 adapters in turn connect to the server, each hearing
// Connect.Success, and close. The server sees every session opened and
// closed, and the process has no descriptor more than before.
TEST_F(RtmfpServerConnectTest, AHundredConnectsAndClosesLeaveNoDescriptorBehind)
{
    constexpr int kCycles = 100;
    peertest::TestPeer server("rtmfp_server.py", "rtmfp-server", { "--sessions", std::to_string(kCycles), "--bound", "600" });
    ASSERT_TRUE(server.ready());
    const int before = openDescriptors();
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        ServerOwner owner;
        RtmfpConnection connection(&owner, new SeededSource(uint32_t(500 + cycle)));
        owner.connection = &connection;
        owner.queue(connectCommand(url(server)));
        ASSERT_EQ(connection.connect(url(server), "127.0.0.1", uint16_t(server.port())), 1) << "cycle " << cycle;
        ASSERT_EQ(owner.replyTo(1).code, "NetConnection.Connect.Success") << "cycle " << cycle;
        ASSERT_TRUE(connection.close()) << "cycle " << cycle;
    }
    EXPECT_EQ(openDescriptors(), before);
    const std::vector<std::string> log = server.finish();
    const auto count = [&](const char* word) {
        return std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(word, 0) == 0; });
    };
    EXPECT_EQ(count("open "), kCycles);
    EXPECT_EQ(count("close "), kCycles);
    EXPECT_EQ(count("command connect 1 "), kCycles);
}

// A refused connect comes back as the server's "_error" with its code; a
// server flow the server refuses (a flow exception) is the transport's
// failure. Neither makes the groups ready.
TEST_F(RtmfpServerConnectTest, ARefusedConnectAndAFailedServerFlow)
{
    {
        peertest::TestPeer server("rtmfp_server.py", "rtmfp-reject", { "--reject", "--bound", "20" });
        ASSERT_TRUE(server.ready());
        ServerOwner owner;
        RtmfpConnection connection(&owner, new SeededSource(32));
        owner.queue(connectCommand(url(server)));
        ASSERT_EQ(connection.connect(url(server), "127.0.0.1", uint16_t(server.port())), 1);
        const Reply refused = owner.replyTo(1);
        EXPECT_EQ(refused.name, "_error");
        EXPECT_EQ(refused.code, "NetConnection.Connect.Rejected");
        EXPECT_FALSE(owner.heardOf("event 11"));
        EXPECT_FALSE(owner.heardOf("transport failed"));
        EXPECT_TRUE(connection.close());
    }
    {
        peertest::TestPeer server("rtmfp_server.py", "rtmfp-fail", { "--fail-flow", "--bound", "20" });
        ASSERT_TRUE(server.ready());
        ServerOwner owner;
        RtmfpConnection connection(&owner, new SeededSource(33));
        owner.queue(connectCommand(url(server)));
        ASSERT_EQ(connection.connect(url(server), "127.0.0.1", uint16_t(server.port())), 1);
        EXPECT_TRUE(qx::test::waitFor([&] { return owner.heardOf("transport failed"); }, qx::test::Milliseconds(10000), "the failed flow"));
        EXPECT_EQ(connection.farID(), "");
        std::lock_guard<std::mutex> hold(owner.lock);
        EXPECT_TRUE(owner.replies.empty());
    }
}

TEST_F(RtmfpServerConnectTest, AServerThatCannotBeResolvedFailsTheConnect)
{
    ServerOwner owner;
    RtmfpConnection connection(&owner, new SeededSource(34));
    EXPECT_EQ(connection.connect("rtmfp://nowhere/live", "", 1935), 0);
    EXPECT_EQ(connection.state(), RtmfpConnection::kCreated);
    EXPECT_TRUE(owner.heard.empty());
}

// A relay that does not answer: after the relay client gives up (39 s)
// the adapter still waiting for its server's connect reply starts over on
// the relay's next address (wrapping to the only one) with a new socket,
// and allocates once a relay server answers there. A serverless adapter,
// whose groups are ready, leaves the error alone.
TEST_F(RtmfpServerConnectTest, ARelayErrorMovesToTheNextAddressUnlessTheGroupsAreReady)
{
    uint16_t relayPort = 0;
    const int probe = turntest::boundUdpSocket(&relayPort);
    ASSERT_GE(probe, 0);
    ::close(probe);
    peertest::TestPeer server("rtmfp_server.py", "rtmfp-relayed", { "--bound", "120" });
    ASSERT_TRUE(server.ready());
    RtmfpConnectionSettings settings;
    settings.relayHost = "127.0.0.1";
    settings.relayPort = relayPort;
    ServerOwner waiting, serverless;
    RtmfpConnection a(&waiting, new SeededSource(35), settings);
    RtmfpConnection b(&serverless, new SeededSource(36), settings);
    waiting.queue(connectCommand(url(server)));
    ASSERT_EQ(a.connect(url(server), "127.0.0.1", uint16_t(server.port())), 1);
    ASSERT_EQ(b.connect("rtmfp:"), 1);
    EXPECT_EQ(waiting.replyTo(1).code, "NetConnection.Connect.Success");
    auto relay = [](RtmfpConnection& c, int* failovers, bool* ready) {
        return c.callOnRtmfpThread([&] {
            *failovers = c.relayFailovers();
            *ready = c.relayReady();
        }) == RtmfpCallQueue::Result::Ran;
    };
    int failovers = 0;
    bool ready = false;
    EXPECT_TRUE(qx::test::waitFor([&] { return relay(a, &failovers, &ready) && failovers == 1; }, qx::test::Milliseconds(60000),
                                  "the relay error"));
    EXPECT_FALSE(ready);
    turntest::RelayServer relayServer(relayPort);
    ASSERT_TRUE(relayServer.ready) << relayServer.process->output();
    EXPECT_TRUE(qx::test::waitFor([&] { return relay(a, &failovers, &ready) && ready; }, qx::test::Milliseconds(20000),
                                  "the allocation after the failover"))
        << relayServer.process->output();
    EXPECT_EQ(failovers, 1);
    ASSERT_TRUE(relay(b, &failovers, &ready));
    EXPECT_EQ(failovers, 0);
    EXPECT_TRUE(a.close());
    b.close();
}

// Two adapters connected to the server: A's stream names B's peer ID and
// reaches B through the server, which introduces A to B's address; B's
// recording stream takes the flow and hears A's data message.
TEST_F(RtmfpServerConnectTest, ADataMessageReachesAnotherClientThroughTheServersIntroduction)
{
    peertest::TestPeer server("rtmfp_server.py", "rtmfp-introducing", { "--bound", "30" });
    ASSERT_TRUE(server.ready());
    ServerOwner ownerA, ownerB;
    RtmfpConnection a(&ownerA, new SeededSource(37));
    RtmfpConnection b(&ownerB, new SeededSource(38));
    for (auto [connection, owner] : { std::pair { &a, &ownerA }, std::pair { &b, &ownerB } }) {
        owner->queue(connectCommand(url(server)));
        ASSERT_EQ(connection->connect(url(server), "127.0.0.1", uint16_t(server.port())), 1);
        ASSERT_EQ(owner->replyTo(1).code, "NetConnection.Connect.Success");
    }
    const std::string idA = a.nearID(), idB = b.nearID();
    auto* recordA = new RtmfpStreamRecord;
    recordA->streamId = 3;
    recordA->farPeerId = idB;
    // The message waits in A's queue until the stream's flow can take it.
    const std::string payload = "a data message";
    RtmfpStreamMessage data;
    data.type = 18;
    data.timestamp = 40;
    data.payload.assign(payload.begin(), payload.end());
    ownerA.queue(data, recordA);
    ASSERT_TRUE(a.openStreamFlows(recordA));
    EXPECT_TRUE(qx::test::waitFor([&] {
        std::lock_guard<std::mutex> hold(ownerB.lock);
        return !ownerB.peerFlows.empty();
    }, qx::test::Milliseconds(10000), "A's flow at B"));
    int32_t pending = 0;
    {
        std::lock_guard<std::mutex> hold(ownerB.lock);
        ASSERT_EQ(ownerB.peerFlows.size(), 1u);
        EXPECT_EQ(ownerB.peerFlows[0].second, 3u);
        pending = ownerB.peerFlows[0].first;
    }
    auto* recordB = new RtmfpStreamRecord;
    ASSERT_TRUE(b.attachIncomingFlow(recordB, pending));
    EXPECT_TRUE(qx::test::waitFor([&] {
        std::lock_guard<std::mutex> hold(ownerB.lock);
        return !ownerB.recorded.empty();
    }, qx::test::Milliseconds(10000), "A's message on B's stream"));
    {
        std::lock_guard<std::mutex> hold(ownerB.lock);
        ASSERT_EQ(ownerB.recorded.size(), 1u);
        EXPECT_EQ(ownerB.recorded[0].record, recordB);
        EXPECT_EQ(ownerB.recorded[0].streamId, 3u);
        EXPECT_EQ(ownerB.recorded[0].timestamp, 40u);
        EXPECT_EQ(std::string(ownerB.recorded[0].payload.begin(), ownerB.recorded[0].payload.end()), payload);
    }
    std::string farOfB;
    ASSERT_EQ(b.callOnRtmfpThread([&] { farOfB = recordB->farPeerId; }), RtmfpCallQueue::Result::Ran);
    EXPECT_EQ(farOfB, idA);
    ASSERT_TRUE(a.closeStream(recordA));
    ASSERT_TRUE(b.closeStream(recordB));
    recordA->release();
    recordB->release();
    a.close();
    b.close();
    const std::vector<std::string> log = server.finish();
    EXPECT_NE(std::find(log.begin(), log.end(), "introduce " + idB), log.end());
}

} // namespace
