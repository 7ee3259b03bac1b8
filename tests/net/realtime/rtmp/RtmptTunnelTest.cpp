// The HTTP tunnel: its protocol pieces on memory (interval bytes, session
// ids, the pipelining header, which ident addresses may be followed), the
// tunnel against the test peers' RTMPT endpoint (opening, ident, session
// ids, intervals, pipelining), and whole connections through Debian's nginx
// as a reverse proxy, over HTTP and over HTTPS with a CA made for the test.

#include "net/realtime/rtmp/RtmptProtocol.h"
#include "tests/net/realtime/rtmp/RtmptPieceSource.h"
#include "tests/net/realtime/rtmp/RtmptTunnelPeers.h"

#include <algorithm>
#include <thread>

namespace {

using namespace rtmptest;
using qnet::RtmpConnection;
using qnet::RtmpScheme;
using qnet::RtmptTunnel;

TEST(RtmptPieces, ResponseReaderTakesTheIntervalByteThenTheBody)
{
    struct Case {
        std::string response;
        bool ends;          // the interval byte ends the tunnel
        uint32_t interval;
    };
    const Case cases[] = {
        { std::string("\x01") + "abc", false, 0 },
        { std::string("\x03") + "abc", false, 32 },
        { std::string("\x05"), false, 64 },
        { std::string("\x11") + "abc", false, 256 },
        { std::string("\x21") + "abc", false, 512 },
        { std::string("\xFF") + "z", false, 0xFE0 },   // the mask keeps 7 bits
        { std::string("\x02") + "abc", true, 0 },
        { std::string(), true, 0 },                    // no byte at all
    };
    for (const Case& c : cases) {
        for (size_t piece : { size_t(1), size_t(64) }) {
            PieceSource source(c.response, piece);
            qnet::RtmptResponseReader reader;
            uint8_t buffer[16];
            const long first = reader.read(source, buffer, sizeof buffer);
            if (c.ends) {
                EXPECT_EQ(first, qnet::RtmptResponseReader::kTunnelEnds) << c.response.size();
                continue;
            }
            ASSERT_EQ(first, 0);
            EXPECT_EQ(reader.pollInterval(), c.interval);
            std::string body;
            for (long n; (n = reader.read(source, buffer, sizeof buffer)) > 0;)
                body.append(reinterpret_cast<char*>(buffer), size_t(n));
            EXPECT_EQ(body, c.response.substr(1));
            EXPECT_EQ(reader.read(source, buffer, sizeof buffer), qnet::RtmptResponseReader::kResponseDone);
        }
    }
}

TEST(RtmptPieces, SessionIdsPipelineHeaderAndIdentLines)
{
    const std::pair<const char*, bool> ids[] = {
        { "s7q", true }, { "A-b_9", true }, { "0123456789012345678901234567890", true },
        { "01234567890123456789012345678901", false },   // 32 characters
        { "", false }, { "a/b", false }, { "x y", false }, { "a?b", false }, { "a%2F", false }, { "a\rb", false },
        { "..", false },
    };
    for (const auto& [id, valid] : ids)
        EXPECT_EQ(qnet::rtmptSessionIdValid(id), valid) << id;

    const std::pair<const char*, uint32_t> headers[] = {
        { "Content-Type: x\r\nX-RTMPT-Max-Pipelined-Requests: 4\r\n", 4 },
        { "x-rtmpt-max-pipelined-requests:    12\r\n", 12 },
        { "X-RTMPT-Max-Pipelined-Requests: 0\r\n", 0 },
        { "X-RTMPT-Max-Pipelined-Requests: -3\r\n", 0 },
        { "X-RTMPT-Max-Pipelined-Requests: 99999999999\r\n", 0 },
        { "X-RTMPT-Max-Pipelined: 4\r\n", 0 },
        { "", 0 },
    };
    for (const auto& [text, limit] : headers)
        EXPECT_EQ(qnet::rtmptPipelineLimit(text), limit) << text;

    const std::pair<const char*, const char*> identLines[] = {
        { "203.0.113.7", "203.0.113.7" }, { "::1", "[::1]" }, { "2001:db8::5", "[2001:db8:0:0:0:0:0:5]" },
        { "edge-7", "" }, { "203.0.113.7 more", "" }, { "", "" },
    };
    for (const auto& [line, address] : identLines)
        EXPECT_EQ(qnet::rtmptIdentAddress(line), address) << line;

    struct Follow {
        const char* address;
        const char* given;
        bool permitted;
        bool follows;
    };
    const Follow follows[] = {
        { "203.0.113.7", "media.example", true, true },
        { "203.0.113.7", "media.example", false, false },   // the URL's permission check says no
        { "127.0.0.1", "media.example", true, false },
        { "[::1]", "media.example", true, false },
        { "169.254.3.4", "203.0.113.1", true, false },
        { "[fe80:0:0:0:0:0:0:1]", "media.example", true, false },
        { "0.0.0.0", "media.example", true, false },
        { "127.0.0.2", "127.0.0.1", true, true },   // the given host is loopback too
        { "127.0.0.1", "LocalHost", true, true },
        { "[::1]", "[::1]", true, true },
        { "169.254.3.4", "169.254.1.1", true, true },
    };
    for (const Follow& f : follows)
        EXPECT_EQ(qnet::rtmptIdentAddressAllowed(f.address, f.given, f.permitted), f.follows) << f.address << " " << f.given;
}

// The interval byte of the first response with data, and the tunnel's end.
TEST(RtmptTunnelEndpoint, IntervalBytesSetThePollIntervalOrEndTheTunnel)
{
    const std::pair<const char*, int> cases[] = { { "0x01", 0 }, { "0x03", 32 }, { "0x11", 256 }, { "0x21", 512 }, { "0x02", -1 } };
    for (const auto& [byte, interval] : cases) {
        RtmptEndpoint endpoint(std::string("interval") + byte, { "--interval", byte });
        ASSERT_TRUE(endpoint.ready());
        RecordingTunnelOwner owner;
        RtmptTunnel tunnel(owner, base::Clock::system());
        ASSERT_TRUE(tunnel.open("127.0.0.1", endpoint.port(), false)) << byte;
        const std::vector<uint8_t> hello = clientHello();
        ASSERT_EQ(tunnel.post("/send", hello.data(), hello.size()), long(hello.size()));
        uint8_t buffer[4096];
        const long count = tunnel.receive(buffer, sizeof buffer);
        if (interval < 0) {
            EXPECT_EQ(count, -1) << byte;
        } else {
            EXPECT_GT(count, 0) << byte;
            EXPECT_EQ(buffer[0], 3) << "S0 came first";
            EXPECT_EQ(tunnel.pollInterval(), uint32_t(interval)) << byte;
        }
        tunnel.close();
        EXPECT_FALSE(tunnel.hasSession());
        EXPECT_TRUE(contains(endpoint.finish(), "request /close/s7q/1 127.0.0.1:" + std::to_string(endpoint.port())));
    }
}

TEST(RtmptTunnelEndpoint, SessionIdsThatWouldRewriteThePathFailTheOpen)
{
    const std::pair<const char*, bool> cases[] = { { "s7q", true }, { "a/b", false }, { "x y", false }, { "a?b", false } };
    for (const auto& [id, accepted] : cases) {
        RtmptEndpoint endpoint(std::string("session-") + (accepted ? "accepted" : id[1] == '/' ? "slash" : id[1] == ' ' ? "space" : "query"),
            { "--session", id, "--bound", accepted ? "5" : "1" });
        ASSERT_TRUE(endpoint.ready());
        RecordingTunnelOwner owner;
        RtmptTunnel tunnel(owner, base::Clock::system());
        EXPECT_EQ(tunnel.open("127.0.0.1", endpoint.port(), false), accepted) << id;
        EXPECT_EQ(tunnel.sessionId(), accepted ? id : "") << id;
        if (accepted) {
            EXPECT_EQ(tunnel.idle(), 1);
            EXPECT_EQ(tunnel.sequenceNumber(), 1u);
        } else {
            EXPECT_EQ(tunnel.idle(), -1) << "no session, no request";
        }
        tunnel.close();
        // A refused id never goes into a path.
        std::vector<std::string> paths;
        for (const std::string& line : endpoint.finish())
            if (line.rfind("request ", 0) == 0)
                paths.push_back(line.substr(8, line.find(' ', 8) - 8));
        std::vector<std::string> expected = accepted
            ? std::vector<std::string> { "/fcs/ident2", "/open/1", "/idle/s7q/0", "/close/s7q/1" }
            : std::vector<std::string> { "/fcs/ident2", "/open/1" };
        // The idle and the close travel on connections of their own: the
        // endpoint may hear them in either order.
        std::sort(paths.begin(), paths.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(paths, expected) << id;
    }
}

// The ident answer names the address to open on; one that fails the open
// is retried on the given host, and one that points a host outside
// loopback back at this machine is not followed.
TEST(RtmptTunnelEndpoint, IdentAnswers)
{
    struct Case {
        const char* ident;      // null: the endpoint has no ident step
        const char* given;      // "tunnel.test" is pinned to 127.0.0.1
        const char* hostUsed;
        int opens;              // "/open/1" requests the endpoint heard
    };
    const Case cases[] = {
        { nullptr, "127.0.0.1", "127.0.0.1", 1 },
        { "127.0.0.1", "localhost", "127.0.0.1", 1 },
        { "127.0.0.2", "127.0.0.1", "127.0.0.1", 1 },   // nothing listens there: the retry reaches the endpoint
        { "127.0.0.1", "tunnel.test", "tunnel.test", 1 },
        { "edge-7", "tunnel.test", "tunnel.test", 1 },
    };
    int index = 0;
    for (const Case& c : cases) {
        std::vector<std::string> extra { "--bound", "5" };
        if (c.ident)
            extra.insert(extra.end(), { "--ident", c.ident });
        RtmptEndpoint endpoint("ident" + std::to_string(index++), extra);
        ASSERT_TRUE(endpoint.ready());
        RecordingTunnelOwner owner;
        RtmptTunnel::Settings settings;
        settings.hostAddresses = { "tunnel.test:" + std::to_string(endpoint.port()) + ":127.0.0.1" };
        RtmptTunnel tunnel(owner, base::Clock::system(), settings);
        ASSERT_TRUE(tunnel.open(c.given, endpoint.port(), false)) << c.ident;
        EXPECT_EQ(tunnel.host(), c.hostUsed) << (c.ident ? c.ident : "none");
        tunnel.close();
        const std::vector<std::string> log = endpoint.finish();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0].rfind("request /fcs/ident2 ", 0), 0u) << log[0];
        const auto opens = std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("request /open/1 ", 0) == 0; });
        EXPECT_EQ(opens, c.opens) << c.given;
        const std::string hostHeader = std::string(c.hostUsed) + ":" + std::to_string(endpoint.port());
        EXPECT_TRUE(contains(log, "request /open/1 " + hostHeader)) << ::testing::PrintToString(log);
    }
}

// At most the advertised limit wait to be read while one more is sent: the
// endpoint holds every reply until one more than that is in progress (or a
// second passes), so a tunnel that sends too many shows it in the peak.
TEST(RtmptTunnelEndpoint, PipeliningStopsAtTheLimitPlusOne)
{
    for (int limit : { 0, 4 }) {
        const int allowed = std::max(limit, 1) + 1;
        RtmptEndpoint endpoint("pipeline" + std::to_string(limit), { "--pipeline", std::to_string(limit), "--hold-until",
            std::to_string(allowed + 1), "--hold-bound", "1" });
        ASSERT_TRUE(endpoint.ready());
        RecordingTunnelOwner owner;
        RtmptTunnel tunnel(owner, base::Clock::system());
        ASSERT_TRUE(tunnel.open("127.0.0.1", endpoint.port(), false));
        EXPECT_EQ(tunnel.maxPipelinedRequests(), uint32_t(std::max(limit, 1)));
        std::atomic<bool> reading { true };
        std::thread reader([&] {
            uint8_t buffer[4096];
            while (reading.load() && tunnel.receive(buffer, sizeof buffer) >= 0) { }
        });
        const uint8_t body[8] {};
        for (int i = 0; i < 2 * allowed; ++i)
            ASSERT_EQ(tunnel.post("/send", body, sizeof body), long(sizeof body));
        reading.store(false);
        tunnel.stop();
        reader.join();
        tunnel.close();
        const std::vector<std::string> log = endpoint.finish();
        EXPECT_TRUE(contains(log, "peak " + std::to_string(allowed))) << limit << ::testing::PrintToString(log);
    }
}

// A response whose interval byte has bit 0 clear ends the connection's
// reader and so the connection; the session is closed behind it.
TEST(RtmptTunnelEndpoint, AConnectionEndsWithItsTunnel)
{
    RtmptEndpoint endpoint("ending", { "--interval", "0x02" });
    ASSERT_TRUE(endpoint.ready());
    Connected connected;
    connected.connection->setConnectCommands(nullptr, connectCommand("live"));
    ASSERT_TRUE(connected.connection->connect("127.0.0.1", endpoint.port(), RtmpScheme::Rtmpt, {}));
    ASSERT_TRUE(qx::test::waitFor([&] { return !connected.connection->isOpen(); }, qx::test::Milliseconds(20000),
        "the connection to end"));
    EXPECT_FALSE(connected.connection->established());
    EXPECT_EQ(connected.owner.attempts(), (std::vector<std::string> { "rtmpt " + std::to_string(endpoint.port()) + " ok" }));
    const std::vector<std::string> log = endpoint.finish();
    EXPECT_TRUE(contains(log, "request /send/s7q/0 127.0.0.1:" + std::to_string(endpoint.port())));
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) { return line.rfind("request /close/s7q/", 0) == 0; }))
        << ::testing::PrintToString(log);
}

// A whole connection through nginx: the ident step, the open, then sends
// and idles numbered from 0 without a gap, the connect command reaching the
// endpoint's RTMP side, and "/close" last.
TEST(RtmptTunnelThroughNginx, ConnectOverHttp)
{
    RtmptEndpoint endpoint("endpoint", { "--interval", "0x03" });
    ASSERT_TRUE(endpoint.ready());
    qnet::testing::NginxServer nginx(qx::test::temporaryPath("nginx"), reverseProxyTo(endpoint.port()));
    ASSERT_NE(nginx.port(), 0);
    Connected connected;
    connected.connection->setConnectCommands(nullptr, connectCommand("live"));
    ASSERT_TRUE(connected.connection->connect("127.0.0.1", nginx.port(), RtmpScheme::Rtmpt, {}));
    ASSERT_TRUE(qx::test::waitFor([&] { return connected.connection->established() || !connected.connection->isOpen(); },
        qx::test::Milliseconds(20000), "the route to end"));
    ASSERT_TRUE(connected.connection->established());
    EXPECT_STREQ(connected.connection->protocolName(), "rtmpt");
    EXPECT_EQ(connected.connection->tunnel().pollInterval(), 32u);
    EXPECT_TRUE(qx::test::waitFor([&] { return connected.connection->traffic().messages[1][0] == 1; },
        qx::test::Milliseconds(10000), "the connect command sent"));
    // Idle polls go on while nothing is sent.
    EXPECT_TRUE(qx::test::waitFor([&] { return connected.connection->tunnel().sequenceNumber() >= 6; },
        qx::test::Milliseconds(10000), "polls"));
    connected.connection->close(1);
    const std::vector<std::string> log = endpoint.finish();
    EXPECT_TRUE(contains(log, "handshake 3"));
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
        return line.rfind("message 3 20 0 ", 0) == 0 && line.find(" 020007636f6e6e656374") != std::string::npos;
    })) << ::testing::PrintToString(log);

    std::vector<std::string> uris;
    EXPECT_TRUE(qx::test::waitFor([&] { uris = requestedUris(nginx); return !uris.empty() && uris.back().rfind("/close/", 0) == 0; },
        qx::test::Milliseconds(5000), "the close in nginx's log")) << ::testing::PrintToString(uris);
    ASSERT_GE(uris.size(), 4u);
    EXPECT_EQ(uris[0], "/fcs/ident2");
    EXPECT_EQ(uris[1], "/open/1");
    std::vector<int> numbers;
    for (size_t i = 2; i < uris.size(); ++i) {
        const std::string& uri = uris[i];
        const bool known = uri.rfind("/send/s7q/", 0) == 0 || uri.rfind("/idle/s7q/", 0) == 0 || uri.rfind("/close/s7q/", 0) == 0;
        ASSERT_TRUE(known) << uri;
        numbers.push_back(std::stoi(uri.substr(uri.rfind('/') + 1)));
    }
    EXPECT_EQ(uris[2], "/send/s7q/0") << "the handshake goes first";
    std::sort(numbers.begin(), numbers.end());
    for (size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], int(i)) << "numbered without gaps";
}

TEST(RtmptTunnelThroughNginx, ConnectOverHttpsSkipsTheIdentStep)
{
    const TestCertificates certificates;
    ASSERT_TRUE(certificates.made());
    RtmptEndpoint endpoint("endpoint", { "--ident", "127.0.0.1" });
    ASSERT_TRUE(endpoint.ready());
    qnet::testing::NginxServer nginx(qx::test::temporaryPath("nginx"), reverseProxyTo(endpoint.port()),
        certificates.path("good") + ".pem", certificates.path("good") + ".key");
    ASSERT_NE(nginx.port(), 0);
    Connected connected;
    connected.connection->setConnectCommands(nullptr, connectCommand("live"));
    // No proxy type: rtmps without a TLS socket is the tunnel over HTTPS.
    ASSERT_TRUE(connected.connection->connect("localhost", nginx.port(), RtmpScheme::Rtmps, {}));
    ASSERT_TRUE(qx::test::waitFor([&] { return connected.connection->established() || !connected.connection->isOpen(); },
        qx::test::Milliseconds(20000), "the route to end"));
    ASSERT_TRUE(connected.connection->established()) << ::testing::PrintToString(connected.owner.attempts());
    EXPECT_STREQ(connected.connection->protocolName(), "rtmps");
    EXPECT_EQ(connected.connection->tunnelMode(), RtmpConnection::kTunnelHttps);
    EXPECT_FALSE(connected.connection->tlsOnSocket());
    EXPECT_EQ(connected.connection->tunnel().host(), "localhost");
    EXPECT_TRUE(qx::test::waitFor([&] { return connected.connection->traffic().messages[1][0] == 1; },
        qx::test::Milliseconds(10000), "the connect command sent"));
    connected.connection->close(1);
    EXPECT_TRUE(contains(endpoint.finish(), "handshake 3"));
    std::vector<std::string> uris;
    EXPECT_TRUE(qx::test::waitFor([&] { uris = requestedUris(nginx); return !uris.empty() && uris.back().rfind("/close/", 0) == 0; },
        qx::test::Milliseconds(5000), "the close in nginx's log")) << ::testing::PrintToString(uris);
    ASSERT_GE(uris.size(), 2u);
    EXPECT_EQ(uris[0], "/open/1");
    EXPECT_EQ(std::count(uris.begin(), uris.end(), "/fcs/ident2"), 0);
}

} // namespace
