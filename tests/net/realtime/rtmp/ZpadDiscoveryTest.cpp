// Proxy discovery: the request's wire form and the answers' checks on
// memory, then the manager against the test peers' discovery node on the
// loopback targets (never a broadcast or multicast off this machine), and
// the route's use of it.

#include "net/realtime/rtmp/ZpadManager.h"
#include "tests/net/realtime/rtmp/RtmpTransportPeers.h"

#include <cstring>

namespace {

using namespace rtmptest;
using qnet::ZpadPacket;

const qnet::ZpadTargets kLoopback { "127.0.0.1", "::1" };

// An answer as a node would build it (fields in the order the layout gives).
std::vector<uint8_t> answer(uint8_t op, const std::string& banner, int type, const std::string& text)
{
    std::vector<uint8_t> bytes(240, 0);
    bytes[0] = op;
    const uint8_t cookie[] = { 0x63, 0x82, 0x53, 0x63 };
    std::memcpy(bytes.data() + 236, cookie, 4);
    if (type >= 0)
        bytes.insert(bytes.end(), { 53, 1, uint8_t(type) });
    if (!banner.empty()) {
        bytes.insert(bytes.end(), { 60, uint8_t(banner.size()) });
        bytes.insert(bytes.end(), banner.begin(), banner.end());
    }
    bytes.insert(bytes.end(), { 43, uint8_t(text.size()) });
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(255);
    return bytes;
}

TEST(ZpadPieces, RequestWireForm)
{
    for (const std::string& uri : { std::string("rtmp://media.example/live"), std::string(400, 'u') }) {
        const ZpadPacket request = qnet::zpadRequest(0x01020304u, 1234, 7, uri);
        const std::vector<uint8_t> wire = request.serialize();
        std::string text = "tag=zpadreq;timestamp=1234;zone=7;uri=" + uri;
        text.resize(std::min<size_t>(text.size(), 255));
        EXPECT_EQ(wire.size(), 240 + 2 + text.size() + 3 + 3 + 34 + 1);
        EXPECT_EQ(wire[0], 1);
        uint32_t xid = 0x01020304u;
        EXPECT_EQ(std::memcmp(wire.data() + 4, &xid, 4), 0) << "the xid goes out in this machine's order";
        EXPECT_EQ(wire[236], 0x63);
        EXPECT_EQ(wire[239], 0x63);
        std::vector<uint8_t> codes;
        for (const qnet::ZpadOption& option : request.options())
            codes.push_back(option.code);
        EXPECT_EQ(codes, (std::vector<uint8_t> { 43, 53, 55, 60, 255 }));
        EXPECT_EQ(std::string(request.findOption(43)->data.begin(), request.findOption(43)->data.end()), text);
        EXPECT_EQ(wire.back(), 255);
        // Read back, it is the same message.
        ZpadPacket again;
        ASSERT_TRUE(again.parse(wire.data(), wire.size()));
        EXPECT_EQ(again.serialize(), wire);
    }
    // A repeated code goes after the one already there.
    ZpadPacket packet;
    const uint8_t a = 'a', b = 'b';
    packet.addOption(43, &a, 1);
    packet.addOption(12, &b, 1);
    packet.addOption(43, &b, 1);
    ASSERT_EQ(packet.options().size(), 3u);
    EXPECT_EQ(packet.options()[0].code, 12);
    EXPECT_EQ(packet.options()[1].data[0], 'a');
    EXPECT_EQ(packet.options()[2].data[0], 'b');
}

TEST(ZpadPieces, AnswerChecks)
{
    const std::string banner(qnet::kZpadBanner);
    const std::string ok = "tag=zpadresp;proxyinfo=edge.example:1935;affinity=3";
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool kept;
    };
    std::vector<Case> cases {
        { "a good answer", answer(2, banner, 5, ok), true },
        { "the older banner", answer(2, std::string(qnet::kZpadOlderBanner), 5, ok), true },
        { "a banner's start", answer(2, "Mirel Zolvo", 5, ok), true },
        { "a banner longer than ours", answer(2, banner + "!", 5, ok), false },
        { "another banner", answer(2, "Someone Else", 5, ok), false },
        { "no banner", answer(2, "", 5, ok), false },
        { "op 1", answer(1, banner, 5, ok), false },
        { "type 8", answer(2, banner, 8, ok), false },
        { "no type", answer(2, banner, -1, ok), false },
        { "a request's text", answer(2, banner, 5, "tag=zpadreq;proxyinfo=edge.example:1935"), false },
        { "the tag in another case", answer(2, banner, 5, "tag=ZPADRESP;proxyinfo=edge.example:1935"), false },
        { "no item after the tag", answer(2, banner, 5, "tag=zpadresp"), false },
        { "no host", answer(2, banner, 5, "tag=zpadresp;affinity=1"), false },
        { "port 0", answer(2, banner, 5, "tag=zpadresp;proxyinfo=edge.example:0"), false },
    };
    std::vector<uint8_t> shortOne = answer(2, banner, 5, ok);
    shortOne.resize(239);
    cases.push_back({ "under 240 bytes", shortOne, false });
    std::vector<uint8_t> badCookie = answer(2, banner, 5, ok);
    badCookie[237] = 0;
    cases.push_back({ "another cookie", badCookie, false });
    std::vector<uint8_t> cut = answer(2, banner, 5, ok);
    cut.resize(cut.size() - 4);   // option 43's data runs past the end
    cases.push_back({ "a cut option", cut, false });
    std::vector<uint8_t> empty = answer(2, banner, 5, ok);
    empty.insert(empty.begin() + 240, { 12, 0 });
    cases.push_back({ "an option of length 0", empty, false });
    for (const Case& c : cases)
        EXPECT_EQ(qnet::zpadAnswerNode(c.bytes.data(), c.bytes.size()).has_value(), c.kept) << c.what;

    struct Text {
        const char* text;
        const char* host;
        int32_t port;
        int32_t affinity;
    };
    const Text texts[] = {
        { "tag=zpadresp;proxyinfo=[::1]:1935;affinity=3", "::1", 1935, 3 },
        { "tag=zpadresp;proxyinfo=[::1]", "::1", -1, 0 },
        { "tag=zpadresp;proxyinfo=edge;affinity=-4", "edge", -1, -4 },
        { "tag=zpadresp;junk;proxyinfo=10.0.0.2:80;affinity=99999999999", "10.0.0.2", 80, INT32_MAX },
    };
    for (const Text& t : texts) {
        const std::optional<qnet::ZpadNode> node = qnet::parseZpadAnswerText(t.text);
        ASSERT_TRUE(node) << t.text;
        EXPECT_EQ(node->host, t.host);
        EXPECT_EQ(node->port, t.port);
        EXPECT_EQ(node->affinity, t.affinity);
    }
    const std::optional<qnet::ZpadNode> extras = qnet::parseZpadAnswerText("tag=zpadresp;proxyinfo=e:1;b=2;a=1;wait=5;timestamp=9");
    ASSERT_TRUE(extras);
    EXPECT_EQ(extras->extras, (std::vector<std::pair<std::string, std::string>> { { "b", "2" }, { "a", "1" } }));
    EXPECT_EQ(extras->wait, 5);
    EXPECT_EQ(extras->timestamp, 9);
}

const std::string kBanner(qnet::kZpadBanner);

TEST(ZpadDiscovery, NodesOnTheLoopbackTargets)
{
    ZpadNodePeer peer("nodes", {
        "2|" + kBanner + "|5|tag=zpadresp;proxyinfo=127.0.0.1:2001;affinity=5",
        "2|" + kBanner + "|5|tag=zpadresp;proxyinfo=[::1]:1935;affinity=2",
        "2|" + kBanner + "|5|tag=zpadreq;proxyinfo=127.0.0.1:2003;affinity=0",
        "1|" + kBanner + "|5|tag=zpadresp;proxyinfo=127.0.0.1:2004;affinity=0",
        "2|" + kBanner + "!|5|tag=zpadresp;proxyinfo=127.0.0.1:2005;affinity=0",
    });
    ASSERT_TRUE(peer.ready());
    qnet::ZpadManager manager(base::Clock::system(), kLoopback);
    manager.discover(peer.udpPort(), "rtmp://media.example/live", 3, 1000);
    const std::optional<qnet::ZpadNode> best = manager.bestNode();
    ASSERT_TRUE(best);
    EXPECT_EQ(best->host, "::1");
    EXPECT_EQ(best->port, 1935);
    EXPECT_EQ(manager.nodes().size(), 2u) << "the request's tag, op 1 and a longer banner are dropped";
    const std::vector<std::string> log = peer.finish();
    const std::string text = "tag=zpadreq;timestamp=";
    const size_t size = manager.request().size();
    int requests = 0, replies = 0;
    for (const std::string& line : log) {
        for (const char* family : { "ipv4", "ipv6" }) {
            const std::string head = std::string("request ") + family + " " + std::to_string(size) + " 43,53,55,60,255 " + text;
            if (line.rfind(head, 0) == 0 && line.find(";zone=3;uri=rtmp://media.example/live") != std::string::npos)
                ++requests;
        }
        if (line == "reply ipv4 00")
            ++replies;
    }
    EXPECT_EQ(requests, 2) << "the same request on both targets: " << ::testing::PrintToString(log);
    EXPECT_EQ(replies, 5) << "one byte back for every answer, kept or not";
    const std::vector<uint8_t> sent = manager.request();
    ASSERT_GT(sent.size(), 242 + text.size());
    EXPECT_EQ(std::string(sent.begin() + 242, sent.begin() + 242 + long(text.size())), text);
}

TEST(ZpadDiscovery, EqualAffinitiesEitherAndNoneWithoutAnswers)
{
    ZpadNodePeer peer("equal", {
        "2|" + kBanner + "|5|tag=zpadresp;proxyinfo=127.0.0.1:2001;affinity=4",
        "2|" + kBanner + "|5|tag=zpadresp;proxyinfo=127.0.0.1:2002;affinity=4",
    });
    ASSERT_TRUE(peer.ready());
    qnet::ZpadManager manager(base::Clock::system(), kLoopback);
    manager.discover(peer.udpPort(), "", 1, 1000);
    const std::optional<qnet::ZpadNode> best = manager.bestNode();
    ASSERT_TRUE(best);
    EXPECT_TRUE(best->port == 2001 || best->port == 2002);
    EXPECT_EQ(best->affinity, 4);
    peer.finish();

    // Nobody listening: the wait passes and there is no node.
    qnet::ZpadManager alone(base::Clock::system(), kLoopback);
    alone.discover(uint16_t(closedPort()), "", 1, 50);
    EXPECT_FALSE(alone.bestNode());
}

// The route: a node found first is tried first; "localhost" never starts
// discovery; with only-discovered set and no node, nothing is tried.
TEST(ZpadDiscovery, TheRouteGoesThroughTheNodeFound)
{
    RtmpServer server("edge", { "--accepts", "1", "--bound", "20" });
    ASSERT_TRUE(server.ready());
    ZpadNodePeer peer("route", { "2|" + kBanner + "|5|tag=zpadresp;proxyinfo=127.0.0.1:" + std::to_string(server.port()) + ";affinity=1" });
    ASSERT_TRUE(peer.ready());
    qnet::RtmpConnection::Settings settings;
    settings.discovery = kLoopback;
    const int32_t closed = closedPort();
    {
        Connected connected(settings);
        connected.connection->setConnectCommands(connectCommand("via-node"), connectCommand("direct"));
        qnet::RtmpConnectOptions options;
        options.zpadPort = peer.udpPort();
        options.zpadZone = 2;
        options.zpadWait = 500;
        // The host is not this machine's name, so discovery runs; the node is the only way in.
        ASSERT_TRUE(connected.connection->connect("127.0.0.2", closed, qnet::RtmpScheme::Rtmp, options));
        ASSERT_TRUE(qx::test::waitFor([&] { return connected.connection->established() || !connected.connection->isOpen(); },
            qx::test::Milliseconds(20000), "the route to end"));
        ASSERT_TRUE(connected.connection->established()) << ::testing::PrintToString(connected.owner.attempts());
        EXPECT_EQ(connected.owner.attempts(), (std::vector<std::string> { "rtmp " + std::to_string(server.port()) + " ok" }));
        ASSERT_TRUE(connected.connection->discoveredNode());
        EXPECT_EQ(connected.connection->discoveredNode()->affinity, 1);
        EXPECT_TRUE(qx::test::waitFor([&] { return connected.connection->traffic().messages[1][0] == 1; },
            qx::test::Milliseconds(10000), "the connect command sent"));
        connected.connection->close(1);
    }
    peer.finish();
    const std::vector<std::string> log = server.finish();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
        // "via-node" in the command's object.
        return line.rfind("message 3 20 0 ", 0) == 0 && line.find("7669612d6e6f6465") != std::string::npos;
    })) << "the command for a route through a node: " << ::testing::PrintToString(log);

    // "localhost", whatever the zone: no discovery, straight to the host.
    for (bool only : { false, true }) {
        ZpadNodePeer unheard(only ? "unheard-only" : "unheard", {}, 2);
        ASSERT_TRUE(unheard.ready());
        Connected connected(settings);
        qnet::RtmpConnectOptions options;
        options.zpadPort = unheard.udpPort();
        options.zpadZone = 2;
        options.zpadOnly = only;
        options.zpadWait = 100;
        ASSERT_TRUE(connected.connection->connect(only ? "127.0.0.2" : "localhost", closed, qnet::RtmpScheme::Rtmp, options));
        ASSERT_TRUE(qx::test::waitFor([&] { return !connected.connection->isOpen(); }, qx::test::Milliseconds(20000), "the route to fail"));
        EXPECT_EQ(connected.owner.attempts(), only ? std::vector<std::string> {}
                                                  : std::vector<std::string> { "rtmp " + std::to_string(closed) + " failed" });
        int heard = 0;
        for (const std::string& line : unheard.finish())
            heard += line.rfind("request ", 0) == 0;
        EXPECT_EQ(heard, only ? 2 : 0) << (only ? "discovery ran" : "localhost never starts discovery");
    }
}

} // namespace
