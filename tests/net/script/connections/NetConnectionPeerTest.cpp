// Legacy NetConnection objects whose URL is an "rtmfp:" one: the session
// runs the peer-to-peer adapter, against the test peers' RTMFP server on
// loopback (connect, calls, a refused connect, the peer information, a
// change of network), and
// serverless; peers beyond "maxPeerConnections" are refused; the relay
// host of the list's settings reaches the adapter (Debian's coturn).

#include "net/script/connections/PeerSessionTransport.h"

#include "gc/heap/GCHeap.h"
#include "media/stream/core/NetStreamCore.h"
#include "net/script/connections/SessionStreamLink.h"
#include "net/realtime/rtmfp/connection/RtmfpStreamRecord.h"
#include "tests/net/realtime/peers/TestPeer.h"
#include "tests/net/realtime/rtmfp/streamflows/Iproute2Addresses.h"
#include "tests/net/realtime/rtmfp/turn/RelayServer.h"
#include "tests/net/script/connections/LegacyConnectionWorld.h"
#include "tests/net/script/connections/LegacyStreamWorld.h"
#include "tests/net/script/connections/RtmfpPeerOwner.h"
#include "tools/netprobe/RtmfpCommandBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace coreplayer;
using connectiontest::linesOf;
using connectiontest::PeerOwner;
using connectiontest::World;
using legacy::ScriptAtom;
using legacy::ScriptObject;

// The adapter takes its memory from the process heap.
class NetConnectionPeer : public testing::Test {
protected:
    void SetUp() override { KKgc::GCHeap::init(); }
    void TearDown() override { KKgc::GCHeap::destroy(); }

    static std::string urlOf(const peertest::TestPeer& server) { return "rtmfp://127.0.0.1:" + std::to_string(server.port()) + "/live"; }
    static bool isPeerId(const std::string& text)
    {
        return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
    }
    static std::string text(legacy::ScriptHeap& heap, const ScriptAtom& value) { return legacy::atomToCString(value, heap.rules()); }
};

TEST_F(NetConnectionPeer, ConnectsCallsAndClosesThroughTheAdapter)
{
    peertest::TestPeer server("rtmfp_server.py", "peer-connect", {"--bound", "30"});
    ASSERT_TRUE(server.ready());
    World w;
    ScriptObject* connection = w.newConnection();
    const std::string url = urlOf(server);
    ASSERT_TRUE(w.call(connection, "connect", {w.text(url), w.text("extra")}).booleanValue());
    NetConnectionSession* session = LegacyNetConnectionClass::sessionOf(connection);
    ASSERT_NE(session, nullptr);
    ASSERT_NE(session->peerSession(), nullptr);
    ASSERT_TRUE(w.tickUntil([&] { return !w.recorder.lines.empty(); }, "the connect reply"));
    EXPECT_EQ(w.recorder.lines, (std::vector<std::string> {"onStatus NetConnection.Connect.Success status"}));
    EXPECT_TRUE(w.connected(connection));
    EXPECT_EQ(session->capabilities(), 31u);
    EXPECT_EQ(text(w.heap, w.call(connection, "protocol", {})), "rtmfp");
    const std::string nearId = text(w.heap, w.call(connection, "nearID", {}));
    const std::string farId = text(w.heap, w.call(connection, "farID", {}));
    EXPECT_TRUE(isPeerId(nearId)) << nearId;
    EXPECT_TRUE(isPeerId(farId)) << farId;
    EXPECT_NE(nearId, farId);
    // The groups are ready once the reply is in: the nonces of the server
    // session are known, and the peer session counts as connected.
    ASSERT_TRUE(w.tickUntil([&] { return session->hasConnectedPeerSession(); }, "the groups ready"));
    EXPECT_EQ(text(w.heap, w.call(connection, "nearNonce", {})).size(), 64u);
    EXPECT_EQ(text(w.heap, w.call(connection, "farNonce", {})).size(), 64u);

    // Calls made now leave behind the connect, each answered in turn.
    ScriptObject* responder = w.heap.makeObject();
    w.recorder.install(responder, "onResult", 1);
    w.call(connection, "call", {w.text("echo"), ScriptAtom::object(responder), w.text("one")});
    w.call(connection, "call", {w.text("echo"), ScriptAtom::object(responder), w.heap.number(2)});
    ASSERT_TRUE(w.tickUntil([&] { return w.recorder.lines.size() >= 3; }, "the replies"));
    EXPECT_EQ(std::vector<std::string>(w.recorder.lines.begin() + 1, w.recorder.lines.end()),
        (std::vector<std::string> {"onResult \"one\"", "onResult 2"}));
    EXPECT_EQ(session->pendingCallCount(), 0u);
    RtmfpConnection& adapter = session->peerSession()->adapter();
    const std::vector<std::string> expected = iproute2PeerInfo(adapter.localPort(1), adapter.localPort(2));

    // A change of network: the script hears of it, the idle RTMP route
    // does not end the connection, and the adapter sends its peer
    // information again (5 s later); calls still go.
    ASSERT_TRUE(qx::test::waitFor([&] { return linesOf(server.logSoFar(), "setPeerInfo").size() == 1; },
        qx::test::Milliseconds(10000), "the first setPeerInfo"));
    session->transport()->onNetworkChange(nullptr);
    ASSERT_TRUE(w.tickUntil([&] { return w.recorder.lines.size() >= 4; }, "the network change"));
    EXPECT_EQ(w.recorder.lines[3], "onStatus NetConnection.Connect.NetworkChange status");
    EXPECT_TRUE(qx::test::waitFor([&] {
        w.list.serviceConnections();
        return linesOf(server.logSoFar(), "setPeerInfo").size() == 2;
    }, qx::test::Milliseconds(15000), "setPeerInfo after the network change"));
    w.call(connection, "call", {w.text("echo"), ScriptAtom::object(responder), w.text("three")});
    ASSERT_TRUE(w.tickUntil([&] { return w.recorder.lines.size() >= 5; }, "the reply after the change"));
    EXPECT_EQ(w.recorder.lines[4], "onResult \"three\"");
    EXPECT_TRUE(w.connected(connection));

    w.call(connection, "close", {});
    EXPECT_EQ(w.recorder.lines.back(), "onStatus NetConnection.Connect.Closed status");
    EXPECT_FALSE(w.connected(connection));
    ASSERT_TRUE(w.tickUntil([&] { return w.list.size() == 0 && w.list.retiredCount() == 0; }, "the adapter stopped and reaped"));

    const std::vector<std::string> log = server.finish();
    const std::vector<std::string> sent = linesOf(log, "command ");
    ASSERT_EQ(sent.size(), 4u) << ::testing::PrintToString(log);
    EXPECT_EQ(sent[0], "connect 1 \"extra\"");
    EXPECT_EQ(sent[1], "echo 2 \"one\"");
    EXPECT_EQ(sent[2], "echo 3 2");
    EXPECT_EQ(sent[3], "echo 4 \"three\"");
    // The connection announced its addresses once the groups were ready
    // and after the change: the host's, less loopback and link-local, at
    // the adapter's ports.
    const std::vector<std::string> announced = linesOf(log, "setPeerInfo");
    ASSERT_EQ(announced.size(), 2u) << ::testing::PrintToString(log);
    for (const std::string& line : announced) {
        std::istringstream words(line);
        std::vector<std::string> addresses;
        for (std::string word; words >> word;)
            addresses.push_back(word);
        std::sort(addresses.begin(), addresses.end());
        EXPECT_EQ(addresses, expected);
    }
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& line) { return line.rfind("close ", 0) == 0; }), 1)
        << ::testing::PrintToString(log);
}

// A server that refuses the connect: its Rejected info reaches onStatus
// and the connection is not connected; the adapter stops with the session.
TEST_F(NetConnectionPeer, ARefusedConnectReportsRejected)
{
    peertest::TestPeer server("rtmfp_server.py", "peer-reject", {"--reject", "--bound", "30"});
    ASSERT_TRUE(server.ready());
    World w;
    ScriptObject* connection = w.newConnection();
    ASSERT_TRUE(w.call(connection, "connect", {w.text(urlOf(server))}).booleanValue());
    ASSERT_TRUE(w.tickUntil([&] { return !w.recorder.lines.empty(); }, "the refusal"));
    EXPECT_EQ(w.recorder.lines, (std::vector<std::string> {"onStatus NetConnection.Connect.Rejected error refused by the test server"}));
    EXPECT_FALSE(w.connected(connection));
    NetConnectionSession* session = LegacyNetConnectionClass::sessionOf(connection);
    ASSERT_NE(session, nullptr);
    EXPECT_FALSE(session->hasConnectedPeerSession());
    w.call(connection, "close", {});
    ASSERT_TRUE(w.tickUntil([&] { return w.list.size() == 0 && w.list.retiredCount() == 0; }, "the adapter stopped"));
    const std::vector<std::string> log = server.finish();
    EXPECT_TRUE(linesOf(log, "setPeerInfo").empty()) << ::testing::PrintToString(log);
}

// "rtmfp:" names no server: the adapter connects at once, its groups
// ready, and the connection is connected by the Success status alone. A
// host that does not resolve fails the connect before anything runs.
TEST_F(NetConnectionPeer, ServerlessConnectsAndAnUnresolvableHostFails)
{
    World w;
    ScriptObject* connection = w.newConnection();
    EXPECT_FALSE(w.connected(connection));
    ASSERT_TRUE(w.call(connection, "connect", {w.text("rtmfp:")}).booleanValue());
    NetConnectionSession* session = LegacyNetConnectionClass::sessionOf(connection);
    ASSERT_NE(session, nullptr);
    EXPECT_FALSE(session->hasConnectedPeerSession());
    ASSERT_TRUE(w.tickUntil([&] { return !w.recorder.lines.empty(); }, "the serverless connect"));
    EXPECT_EQ(w.recorder.lines, (std::vector<std::string> {"onStatus NetConnection.Connect.Success status"}));
    EXPECT_TRUE(w.connected(connection));
    EXPECT_TRUE(session->hasConnectedPeerSession());
    EXPECT_TRUE(isPeerId(text(w.heap, w.call(connection, "nearID", {}))));
    // No server: no far peer and no server session's nonces.
    EXPECT_EQ(text(w.heap, w.call(connection, "farID", {})), "");
    EXPECT_EQ(text(w.heap, w.call(connection, "nearNonce", {})), "");
    w.call(connection, "close", {});
    EXPECT_FALSE(session->hasConnectedPeerSession());
    ASSERT_TRUE(w.tickUntil([&] { return w.list.size() == 0 && w.list.retiredCount() == 0; }, "the adapter stopped"));

    w.recorder.lines.clear();
    ScriptObject* other = w.newConnection();
    EXPECT_FALSE(w.call(other, "connect", {w.text("rtmfp://no-such-host.invalid/app")}).booleanValue());
    EXPECT_EQ(w.recorder.lines, (std::vector<std::string> {"onStatus NetConnection.Connect.Failed error"}));
    EXPECT_EQ(w.list.size(), 0u);
    EXPECT_TRUE(w.tickUntil([&] { return w.list.retiredCount() == 0; }, "nothing left running"));
}

// The relay host the list's settings name (the player's RTMFPTURNProxy)
// reaches the adapter: it allocates on Debian's coturn on loopback.
TEST_F(NetConnectionPeer, TheRelaySettingReachesTheAdapter)
{
    turntest::RelayServer relay;
    ASSERT_TRUE(relay.ready);
    World w;
    w.list.setPeerSettings([&] {
        RtmfpConnectionSettings settings;
        settings.relayHost = "127.0.0.1";
        settings.relayPort = relay.port;
        return settings;
    });
    ScriptObject* connection = w.newConnection();
    ASSERT_TRUE(w.call(connection, "connect", {w.text("rtmfp:")}).booleanValue());
    RtmfpConnection& adapter = LegacyNetConnectionClass::sessionOf(connection)->peerSession()->adapter();
    bool allocated = false;
    RtmfpSocketAddress relayed;
    EXPECT_TRUE(qx::test::waitFor([&] {
        adapter.callOnRtmfpThread([&] { allocated = adapter.relayReady() && adapter.relayedAddress(relayed); });
        return allocated;
    }, qx::test::Milliseconds(10000), "the relay's allocation"));
    std::string relayedText;
    EXPECT_TRUE(relayed.toText(relayedText, true));
    EXPECT_EQ(relayedText, "127.0.0.1");
    w.call(connection, "close", {});
    EXPECT_TRUE(w.tickUntil([&] { return w.list.size() == 0 && w.list.retiredCount() == 0; }, "the adapter stopped"));
}

// Beyond "maxPeerConnections" (here 0) a peer's stream flow is handed to
// no stream: refused, the peer's stream loses its flow. Within the limit
// (8 when unset) it waits for a stream to take it up.
// A peer's owner that also counts what reaches its stream.
struct StreamPeerOwner : PeerOwner {
    void dispatchIncoming(const RtmfpStreamMessage& message) override
    {
        PeerOwner::dispatchIncoming(message);
        if (message.record)
            ++onStream;
    }
    size_t streamMessages() const { return onStream.load(); }
    std::atomic<size_t> onStream {0};
};

// Beyond the limit a peer's flow is refused. Under it the legacy
// connection takes the peer up with a NetStream of its own: it hears
// Connect.Success, the peer's data reaches the stream's handler, the
// peer's play of a name makes that stream a subscriber of the movie's
// direct publisher (whose data then reaches the peer), and when the peer
// closes its stream the connection hears Connect.Closed, once.
TEST_F(NetConnectionPeer, PeersBeyondTheLimitAreRefusedAndOthersTakenUp)
{
    connectiontest::StreamWorld w;
    struct Case {
        bool limited;
    };
    for (const Case& c : {Case {true}, Case {false}}) {
        SCOPED_TRACE(c.limited ? "maxPeerConnections 0" : "maxPeerConnections unset");
        // A server of its own each time: one ends once its sessions closed.
        peertest::TestPeer server("rtmfp_server.py", c.limited ? "peer-limited" : "peer-unlimited", {"--bound", "30"});
        ASSERT_TRUE(server.ready());
        ScriptObject* connection = w.newConnection();
        if (c.limited)
            connection->setMemberByName("maxPeerConnections", w.heap.number(0));
        ASSERT_TRUE(w.call(connection, "connect", {w.text(urlOf(server))}).booleanValue());
        NetConnectionSession* session = LegacyNetConnectionClass::sessionOf(connection);
        ASSERT_TRUE(w.tickUntil([&] { return session->hasConnectedPeerSession(); }, "the connection"));
        const std::string target = text(w.heap, w.call(connection, "nearID", {}));

        StreamPeerOwner owner;
        owner.connect = rtmfpcommand::command("connect", 1, {{"app", "live"}, {"tcUrl", urlOf(server)}});
        RtmfpConnection peer(&owner);
        ASSERT_EQ(peer.connect(urlOf(server), "127.0.0.1", uint16_t(server.port())), 1);
        ASSERT_TRUE(qx::test::waitFor([&] { return owner.connected.load(); }, qx::test::Milliseconds(10000), "the peer's connect"));
        auto* record = new RtmfpStreamRecord;
        record->streamId = 5;
        record->farPeerId = target;
        ASSERT_TRUE(peer.openStreamFlows(record));
        PeerSessionTransport& transport = *session->peerSession();
        // The peer's flow arrives; the frame service refuses it or keeps it.
        const auto flowOpen = [&] {
            bool open = false;
            peer.callOnRtmfpThread([&] { open = record->flowCount() > 0; });
            return open;
        };
        if (c.limited) {
            EXPECT_TRUE(w.tickUntil([&] { return transport.refusedPeerCount() == 1; }, "the peer's flow refused"));
            EXPECT_TRUE(w.tickUntil([&] { return !flowOpen(); }, "the refused flow failing at the peer"));
            EXPECT_EQ(transport.adapter().peerStreams(), 0);
        } else {
            EXPECT_TRUE(w.tickUntil([&] { return transport.peerStreamCount() == 1; }, "the peer taken up"));
            EXPECT_TRUE(flowOpen());
            EXPECT_EQ(transport.adapter().peerStreams(), 1);
            EXPECT_EQ(w.recorder.lines.back(), "onStatus NetStream.Connect.Success");
            media::stream::NetStreamCore* taken = nullptr;
            for (media::stream::NetStreamCore* stream : session->streamLink().linkedStreams())
                if (stream->madeForPeer())
                    taken = stream;
            ASSERT_NE(taken, nullptr);
            EXPECT_EQ(taken->streamId(), 5u);
            ScriptObject* streamObject = taken->legacyObject();
            ASSERT_NE(streamObject, nullptr);
            EXPECT_TRUE(streamObject->getMember("play").isObject()) << "a NetStream of the heap's class";
            // The peer's data calls the stream's handler.
            w.recorder.install(streamObject, "onText");
            const std::vector<uint8_t> data = {2, 0, 6, 'o', 'n', 'T', 'e', 'x', 't', 2, 0, 5, 'h', 'e', 'l', 'l', 'o'};
            RtmfpStreamMessage sent;
            sent.type = 18;
            sent.payload = data;
            ASSERT_TRUE(peer.sendMessage(record, sent));
            EXPECT_TRUE(w.tickUntil([&] { return w.recorder.lines.back() == "onText hello"; }, "the peer's data at the stream"));
            // A direct publisher of the legacy movie serves the peer's play
            // of its name: it raises Play.Start, and the peer hears its
            // stream's statuses and then what it sends.
            ScriptObject* publisher = w.newStream(connection, {w.text("directConnections")});
            ASSERT_NE(publisher, nullptr);
            w.recorder.install(publisher, "onStatus");
            w.call(publisher, "publish", {w.text("live")});
            EXPECT_EQ(w.recorder.lines.back(), "onStatus NetStream.Publish.Start");
            RtmfpStreamMessage play;
            play.type = 20;
            play.payload = {2, 0, 4, 'p', 'l', 'a', 'y', 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 2, 0, 4, 'l', 'i', 'v', 'e'};
            ASSERT_TRUE(peer.sendMessage(record, play));
            EXPECT_TRUE(w.tickUntil([&] { return w.recorder.lines.back() == "onStatus NetStream.Play.Start"; }, "the peer's play at the publisher"));
            ASSERT_EQ(taken->playedName(), "/live");
            EXPECT_EQ(taken->waitingSubscriber(), false);
            EXPECT_TRUE(w.tickUntil([&] { return owner.streamMessages() >= 3; }, "the stream's statuses at the peer"));
            const size_t before = owner.streamMessages();
            w.call(publisher, "send", {w.text("onText"), w.text("hi")});
            EXPECT_TRUE(w.tickUntil([&] { return owner.streamMessages() == before + 1; }, "the publisher's data at the peer"));
            // The peer closes its stream: the connection hears it once.
            peer.closeStream(record);
            EXPECT_TRUE(w.tickUntil([&] { return w.recorder.lines.back() == "onStatus NetStream.Connect.Closed"; }, "the peer's close"));
            for (int i = 0; i < 5; ++i)
                w.list.serviceConnections();
            EXPECT_EQ(std::count(w.recorder.lines.begin(), w.recorder.lines.end(), "onStatus NetStream.Connect.Closed"), 1);
            EXPECT_EQ(transport.adapter().peerStreams(), 0);
        }
        EXPECT_EQ(transport.pendingPeerCount(), 0u);
        EXPECT_EQ(transport.refusedPeerCount(), c.limited ? 1 : 0);
        // Both close at once, each answering the other's session close.
        // (When the connection's adapter has gone before the peer's close
        // reaches it, the peer's own adapter takes its close timeout to
        // end, some 20 s of this test; the connection's does not wait.)
        w.call(connection, "close", {});
        peer.closeStream(record);
        record->release();
        peer.close();
        ASSERT_TRUE(w.tickUntil([&] { return w.list.size() == 0 && w.list.retiredCount() == 0; }, "the adapter stopped"));
        const std::vector<std::string> log = server.finish();
        EXPECT_FALSE(linesOf(log, "introduce " + target).empty()) << ::testing::PrintToString(log);
    }
}

// A test server of its own ('name' in its log) and a legacy connection
// to it that has taken up one peer's stream: the peer's adapter, its
// stream record (id 5) and the legacy NetStream the connection made for
// it.
struct TakenPeerStream {
    TakenPeerStream(connectiontest::StreamWorld& w, const char* name) : w(w), server("rtmfp_server.py", name, {"--bound", "30"})
    {
        if (!server.ready())
            return;
        const std::string url = "rtmfp://127.0.0.1:" + std::to_string(server.port()) + "/live";
        const uint16_t port = uint16_t(server.port());
        connection = w.newConnection();
        EXPECT_TRUE(w.call(connection, "connect", {w.text(url)}).booleanValue());
        session = LegacyNetConnectionClass::sessionOf(connection);
        if (!session || !w.tickUntil([&] { return session->hasConnectedPeerSession(); }, "the connection"))
            return;
        owner.connect = rtmfpcommand::command("connect", 1, {{"app", "live"}, {"tcUrl", url}});
        if (peer.connect(url, "127.0.0.1", port) != 1
            || !qx::test::waitFor([&] { return owner.connected.load(); }, qx::test::Milliseconds(10000), "the peer's connect"))
            return;
        record->streamId = 5;
        record->farPeerId = legacy::atomToCString(w.call(connection, "nearID", {}), w.heap.rules());
        if (!peer.openStreamFlows(record)
            || !w.tickUntil([&] { return session->peerSession()->peerStreamCount() == 1; }, "the peer taken up"))
            return;
        for (media::stream::NetStreamCore* stream : session->streamLink().linkedStreams())
            if (stream->madeForPeer())
                taken = stream;
    }
    ~TakenPeerStream()
    {
        if (connection)
            w.call(connection, "close", {});
        peer.closeStream(record);
        record->release();
        peer.close();
        EXPECT_TRUE(w.tickUntil([&] { return w.list.size() == 0 && w.list.retiredCount() == 0; }, "the adapter stopped"));
        server.finish();
    }
    bool ready() const { return taken && taken->legacyObject(); }
    ScriptObject* takenObject() const { return taken->legacyObject(); }
    PeerSessionTransport& transport() const { return *session->peerSession(); }
    bool flowOpen()
    {
        bool open = false;
        peer.callOnRtmfpThread([&] { open = record->flowCount() > 0; });
        return open;
    }
    // The peer plays "name" on its stream.
    bool play(const std::string& name)
    {
        RtmfpStreamMessage message;
        message.type = 20;
        message.payload = {2, 0, 4, 'p', 'l', 'a', 'y', 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 2, 0, uint8_t(name.size())};
        message.payload.insert(message.payload.end(), name.begin(), name.end());
        return peer.sendMessage(record, message);
    }

    connectiontest::StreamWorld& w;
    peertest::TestPeer server;
    ScriptObject* connection = nullptr;
    NetConnectionSession* session = nullptr;
    StreamPeerOwner owner;
    RtmfpConnection peer {&owner};
    RtmfpStreamRecord* record = new RtmfpStreamRecord;
    media::stream::NetStreamCore* taken = nullptr;
};

// The reliability properties of legacy NetStreams: a direct publisher's
// flags reach the stream a peer plays it on, when it subscribes and each
// time the publisher's script sets one, except the kinds the subscriber's
// own script set; the subscriber's record sends with the flags it has.
TEST_F(NetConnectionPeer, ALegacySubscriberTakesItsPublishersReliability)
{
    connectiontest::StreamWorld w;
    {
        TakenPeerStream peer(w, "peer-reliable");
        ASSERT_TRUE(peer.ready());
        ScriptObject* publisher = w.newStream(peer.connection, {w.text("directConnections")});
        ASSERT_NE(publisher, nullptr);
        w.recorder.install(publisher, "onStatus");
        w.call(publisher, "publish", {w.text("live")});
        ScriptObject* taken = peer.takenObject();
        const auto flags = [&](ScriptObject* stream) {
            std::string out;
            for (const char* name : {"audioReliable", "videoReliable", "dataReliable"})
                out += legacy::atomToCString(stream->getMember(name), w.heap.rules()) + (name[0] == 'd' ? "" : " ");
            return out;
        };
        const auto set = [&](ScriptObject* stream, const char* name, bool value) {
            stream->setMemberByName(name, ScriptAtom::boolean(value));
        };
        EXPECT_EQ(flags(publisher), "true true true");
        EXPECT_EQ(flags(taken), "true true true");
        // Before the peer plays: the publisher's pictures go partially
        // reliably, and the subscriber's own script does so for its data.
        set(publisher, "videoReliable", false);
        set(taken, "dataReliable", false);
        EXPECT_EQ(flags(publisher), "true false true");
        EXPECT_EQ(flags(taken), "true true false");
        ASSERT_TRUE(peer.play("live"));
        ASSERT_TRUE(w.tickUntil([&] { return w.recorder.lines.back() == "onStatus NetStream.Play.Start"; }, "the peer's play"));
        ASSERT_EQ(peer.taken->playedName(), "/live");
        EXPECT_EQ(flags(taken), "true false false") << "the publisher's pictures, its own data";
        const struct {
            bool onPublisher;
            const char* name;
            bool value;
            const char* publisherAfter;
            const char* takenAfter;
        } steps[] = {
            {true, "audioReliable", false, "false false true", "false false false"},
            {true, "dataReliable", false, "false false false", "false false false"},
            {true, "dataReliable", true, "false false true", "false false false"},
            {true, "videoReliable", true, "false true true", "false true false"},
            {false, "audioReliable", true, "false true true", "true true false"},
            {true, "audioReliable", false, "false true true", "true true false"},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(std::string(step.onPublisher ? "publisher " : "subscriber ") + step.name + (step.value ? " true" : " false"));
            set(step.onPublisher ? publisher : taken, step.name, step.value);
            EXPECT_EQ(flags(publisher), step.publisherAfter);
            EXPECT_EQ(flags(taken), step.takenAfter);
        }
        // What the publisher sends goes with the subscriber's flags.
        w.call(publisher, "send", {w.text("onText"), w.text("hi")});
        EXPECT_TRUE(w.tickUntil([&] {
            rtmfpstream::Reliability now {false, false, false};
            return peer.transport().recordReliability(*peer.taken, now) && now.audio && now.video && !now.data;
        }, "the subscriber's record sending its data partially reliably"));
    }
}

// A stream the connection took up for a peer, closed by its own script:
// its record closes at once, the peer's flows end and the peer's slot is
// free again. The connection reports no Connect.Closed for it: that
// report is of a peer's close, and here the movie closed the stream.
TEST_F(NetConnectionPeer, ALegacyPeerStreamClosedByItsScriptLetsThePeerGo)
{
    connectiontest::StreamWorld w;
    {
        TakenPeerStream peer(w, "peer-own-close");
        ASSERT_TRUE(peer.ready());
        EXPECT_EQ(peer.transport().adapter().peerStreams(), 1);
        ASSERT_TRUE(peer.flowOpen());
        w.recorder.lines.clear();
        w.call(peer.takenObject(), "close", {});
        EXPECT_EQ(peer.transport().peerStreamCount(), 0u) << "the record closed at once";
        EXPECT_TRUE(w.tickUntil([&] { return !peer.flowOpen(); }, "the peer's flows ending"));
        EXPECT_TRUE(w.tickUntil([&] { return peer.transport().adapter().peerStreams() == 0; }, "the peer's slot free"));
        for (int i = 0; i < 5; ++i)
            w.list.serviceConnections();
        EXPECT_EQ(std::count(w.recorder.lines.begin(), w.recorder.lines.end(), "onStatus NetStream.Connect.Closed"), 0)
            << ::testing::PrintToString(w.recorder.lines);
    }
}

} // namespace
