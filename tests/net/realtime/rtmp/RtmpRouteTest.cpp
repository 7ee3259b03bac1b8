// The transport's route over loopback: the attempt order for each scheme,
// proxy type and port (the port table pointed at free ports), the CONNECT
// exchange against the test peers' proxy front and Debian's tinyproxy, and
// TLS through socat with certificates made for the test; and the pieces
// the route is made of: the writer's pacing, the proxy reply reader, the
// proxy type names and the TLS failure codes.

#include "net/netinfo/SystemProxyServer.h"
#include "net/realtime/rtmp/RtmpProxyReply.h"
#include "net/realtime/rtmp/RtmpTlsFailure.h"
#include "platform/tls/TlsChannel.h"
#include "tests/net/realtime/rtmp/RtmpTransportPeers.h"

#include <cstdlib>
#include <filesystem>

namespace {

using namespace rtmptest;
using qnet::RtmpConnection;
using qnet::RtmpProxyType;
using qnet::RtmpScheme;

TEST(RtmpRoutePieces, WriterBudgetFollowsBandwidthAndInterval)
{
    struct Case {
        uint32_t bandwidth;
        uint32_t elapsed;     // since the last flush
        uint32_t budget;
        uint32_t interval;    // after the pass
    };
    // The budget is bandwidth times milliseconds over 1000, so 250000 over 40 ms gives 10000
    // bytes. The time counts as at least the interval: 1 ms after a flush, a bandwidth of 1000
    // still gives 40. The product needs 64 bits, since 250000 times 60000 is 15,000,000,000, and a
    // result too large for 32 bits stops at 0xFFFFFFFF.
    const Case cases[] = {
        { 250000, 40, 10000, 40 },
        { 1000, 40, 40, 40 },                 // below the 65-byte floor: nothing is written
        { 1000, 65, 65, 52 },                 // the interval moves halfway to 65
        { 1000, 1, 40, 40 },                  // passes 1 ms apart leave the interval alone
        { 1000, 200, 200, 40 },               // and so do passes 80 ms or more apart
        { 250000, 60000, 15000000, 40 },      // a long pause: no 32-bit wrap of the product
        { 0xFFFFFFFF, 0x7FFFFFFF, 0xFFFFFFFF, 40 },
    };
    for (const Case& c : cases) {
        // A fresh pacing for each row, since the interval starts at 40 and carries over from pass
        // to pass.
        qnet::RtmpWriterPacing pacing;
        pacing.flushed(1000);
        // budget() is what moves the interval, so the interval is read after it. For 65 ms, (40 +
        // 65) / 2 is 52, cut to a whole number.
        EXPECT_EQ(pacing.budget(1000 + c.elapsed, c.bandwidth), c.budget) << c.bandwidth << " " << c.elapsed;
        EXPECT_EQ(pacing.interval(), c.interval) << c.elapsed;
    }
    // Passes 10 ms apart pull the interval down towards them.
    qnet::RtmpWriterPacing pacing;
    uint32_t now = 0;
    // Each pass halves the distance to 10, rounding down: 40, 25, 17, 13, 11, 10. Eight passes are
    // more than enough to settle there.
    for (int i = 0; i < 8; ++i) {
        pacing.budget(now += 10, 1000);
        pacing.flushed(now);
    }
    EXPECT_EQ(pacing.interval(), 10u);
}

TEST(RtmpRoutePieces, ProxyReplyIsReadToItsBlankLineAndNeverPast)
{
    struct Case {
        const char* stream;
        bool complete;
        int status;
        size_t consumed;
    };
    // consumed is where the first exact CR LF CR LF ends. In the first row 35 characters and those
    // 4 make 39, and the bytes behind them stay unread. In the last row the doubled CR and LF in
    // the middle do not count as a blank line, so the end is at 25. A complete reply without a
    // readable status gives 0.
    const Case cases[] = {
        { "HTTP/1.1 200 Connection established\r\n\r\n\x03S1", true, 200, 39 },
        { "HTTP/1.0 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\n\r\nbody", true, 407, 73 },
        { "HTTP/1.1 401 No\r\n\r\n", true, 401, 19 },
        { "HTTP/1.1 20\r\n\r\n", true, 0, 15 },           // too short for a status
        { "SSH-2.0-x\r\n\r\n", true, 0, 13 },             // not HTTP
        { "HTTP/1.1 200 OK\r\n", false, 0, 17 },          // the blank line never came
        { "HTTP/1.1 200 OK\r\n\r\r\n\n\r\n\r\nX", true, 200, 25 },
    };
    for (const Case& c : cases) {
        const std::string text = c.stream;
        // Byte by byte and in the largest pieces the reader allows.
        for (bool single : { true, false }) {
            qnet::RtmpProxyReply reply(4096);
            size_t at = 0;
            // The loop also stops when the text runs out, which is how the row without a blank
            // line ends, still incomplete.
            while (!reply.complete() && !reply.failed() && at < text.size()) {
                // The end mark is four bytes long, so four is the most that can be read without
                // the risk of passing it; after a CR LF, just two may be. At least one byte must
                // be wanted, or the loop would never get on.
                const size_t wanted = reply.bytesWanted();
                ASSERT_GE(wanted, 1u);
                ASSERT_LE(wanted, 4u);
                const size_t n = std::min(single ? size_t(1) : wanted, text.size() - at);
                reply.take(reinterpret_cast<const uint8_t*>(text.data() + at), n);
                at += n;
            }
            EXPECT_EQ(reply.complete(), c.complete) << text;
            EXPECT_EQ(reply.statusCode(), c.status) << text;
            EXPECT_EQ(at, c.consumed) << text;
        }
    }
    // A header without its end within the limit fails.
    qnet::RtmpProxyReply reply(64);
    const std::string longLine(100, 'a');
    // Gives all 100 bytes at once, more than bytesWanted() would ask for: 64 are kept and the rest
    // is dropped.
    reply.take(reinterpret_cast<const uint8_t*>(longLine.data()), longLine.size());
    EXPECT_TRUE(reply.failed());
    EXPECT_EQ(reply.text().size(), 64u);
    // Read in the pieces it asks for, a reply that reaches its limit has
    // kept every byte read: none of a piece is dropped.
    qnet::RtmpProxyReply capped(6);
    // The limit of 6 is no multiple of the largest piece, 4, so a second full piece would cross
    // it. Whether the reader asks for less or keeps more, its text must equal all that was read.
    const std::string header = "HTTP/1.1 200";
    size_t read = 0;
    while (!capped.failed() && read < header.size()) {
        const size_t n = std::min(capped.bytesWanted(), header.size() - read);
        capped.take(reinterpret_cast<const uint8_t*>(header.data() + read), n);
        read += n;
    }
    EXPECT_TRUE(capped.failed());
    EXPECT_EQ(capped.text(), header.substr(0, read));

    // Version 17 ends the line right after HTTP/1.1, version 16 puts a space before the line end.
    // No header lines follow, so the request carries no credentials.
    EXPECT_EQ(qnet::rtmpConnectRequest("a.example", 1935, 17), "CONNECT a.example:1935 HTTP/1.1\r\n\r\n");
    EXPECT_EQ(qnet::rtmpConnectRequest("a.example", 80, 16), "CONNECT a.example:80 HTTP/1.1 \r\n\r\n");
}

TEST(RtmpRoutePieces, ProxyTypesAndTlsCodes)
{
    // Names match as a whole and without regard to case; an empty text and one with a trailing
    // space both give None.
    const std::pair<const char*, RtmpProxyType> types[] = {
        { "HTTP", RtmpProxyType::Http }, { "connect", RtmpProxyType::Connect }, { "Best", RtmpProxyType::Best },
        { "connectonly", RtmpProxyType::ConnectOnly }, { "CONNECTOnly", RtmpProxyType::ConnectOnly },
        { "none", RtmpProxyType::None }, { "", RtmpProxyType::None }, { "connect ", RtmpProxyType::None },
    };
    for (const auto& [text, type] : types)
        EXPECT_EQ(qnet::rtmpProxyTypeFromText(text), type) << text;

    // A result takes two steps, from the platform's number to a code and from the code to a status
    // text. Success and a missing connection have no status, and a certificate that is not yet
    // valid shares the text of an expired one.
    const std::pair<int32_t, const char*> codes[] = {
        { platform::kTlsOk, nullptr },
        { platform::kTlsNoConnection, nullptr },
        { platform::kTlsCertApiError, "NetConnection.Connect.CertificateAPIError" },
        { platform::kTlsCertExpired, "NetConnection.Connect.CertificateExpired" },
        { platform::kTlsCertNotYetValid, "NetConnection.Connect.CertificateExpired" },
        { platform::kTlsCertInvalidChain, "NetConnection.Connect.CertificateInvalid" },
        { platform::kTlsCertPrincipalMismatch, "NetConnection.Connect.CertificatePrincipalMismatch" },
        { platform::kTlsCertRevoked, "NetConnection.Connect.CertificateRevoked" },
        { platform::kTlsCertUntrustedSigners, "NetConnection.Connect.CertificateUntrustedSigner" },
        { platform::kTlsHandshakeFailed, "NetConnection.Connect.SSLHandshakeFailed" },
        { platform::kTlsNotAvailable, "NetConnection.Connect.SSLNotAvailable" },
    };
    for (const auto& [result, text] : codes) {
        const char* status = qnet::rtmpTlsStatus(qnet::rtmpTlsFailureCode(result));
        // A std::string cannot be built from null, so both sides turn null into "none" before they
        // are compared.
        EXPECT_EQ(status ? std::string(status) : "none", text ? std::string(text) : "none") << result;
    }
    EXPECT_EQ(qnet::rtmpTlsStatus(8), nullptr);
    EXPECT_EQ(qnet::rtmpTlsStatus(10), nullptr);

    // The default port table: the usual ports, and the fallbacks of a portless rtmp URL.
    const qnet::RtmpPortTable ports;
    EXPECT_EQ(ports.defaultPort(RtmpScheme::Rtmp), 1935);
    EXPECT_EQ(ports.defaultPort(RtmpScheme::Rtmpt), 80);
    EXPECT_EQ(ports.defaultPort(RtmpScheme::Rtmps), 443);
    EXPECT_EQ(ports.defaultPort(RtmpScheme::Rtmfp), 1935);
    EXPECT_EQ(ports.secondTry, 443);
    EXPECT_EQ(ports.lastTry, 80);
}

// The system proxy as the process environment names it, read once.
std::unique_ptr<qnet::SystemProxyServer> proxyAt(int32_t port)
{
    const std::string value = "127.0.0.1:" + std::to_string(port);
    // The variable has to be set before the object is built, and is removed right after, so that
    // no later proxy object or child process, such as tinyproxy, picks it up.
    setenv("http_proxy", value.c_str(), 1);
    auto proxy = std::make_unique<qnet::SystemProxyServer>();
    unsetenv("http_proxy");
    return proxy;
}

// Runs the route to its end (open or closed); the owner's log of attempts.
bool routeEnds(Connected& c)
{
    // A closed connection counts as an end too, so true does not mean success: callers check
    // isOpen() or established() afterwards. False means the 20 seconds ran out.
    return qx::test::waitFor([&] { return c.connection->established() || !c.connection->isOpen(); }, qx::test::Milliseconds(20000), "the route to end");
}

TEST(RtmpRoute, AttemptOrderOverLoopback)
{
    // One accept is enough: of the four cases below, the last alone reaches the server.
    RtmpServer server("server", { "--accepts", "1" });
    ASSERT_TRUE(server.ready());
    // Three different ports, so that the numbers in the log tell the first, second and last try
    // apart.
    const int32_t closed1 = closedPort(), closed2 = closedPort(), closed3 = closedPort();
    const std::string p1 = std::to_string(closed1), p2 = std::to_string(closed2), p3 = std::to_string(closed3);
    const std::string live = std::to_string(server.port());
    struct Case {
        const char* what;
        RtmpScheme scheme;
        bool urlPort;           // the URL names the first table port
        bool serverOnLast;      // the server listens on the last fallback port
        std::vector<std::string> attempts;
        bool open;
    };
    // Without a port in the URL, rtmp tries its default port, then secondTry, then lastTry, and
    // then RTMPT on that last port. A port in the URL leaves a single attempt. A success ends the
    // list, so the last case has no rtmpt line.
    const Case cases[] = {
        { "portless rtmp, nothing listening", RtmpScheme::Rtmp, false, false,
            { "rtmp " + p1 + " failed", "rtmp " + p2 + " failed", "rtmp " + p3 + " failed", "rtmpt " + p3 + " failed" },
            false },
        { "rtmp with its port", RtmpScheme::Rtmp, true, false, { "rtmp " + p1 + " failed" }, false },
        { "rtmps without a proxy type goes to the tunnel", RtmpScheme::Rtmps, false, false,
            { "rtmps " + p2 + " failed" }, false },
        { "portless rtmp, a server on the last port", RtmpScheme::Rtmp, false, true,
            { "rtmp " + p1 + " failed", "rtmp " + p2 + " failed", "rtmp " + live + " ok" }, true },
    };
    for (const Case& c : cases) {
        RtmpConnection::Settings settings;
        settings.ports.rtmp = closed1;
        settings.ports.rtmps = closed2;
        settings.ports.secondTry = closed2;
        settings.ports.lastTry = c.serverOnLast ? server.port() : closed3;
        Connected connected(settings);
        // -1 stands for a URL without a port.
        ASSERT_TRUE(connected.connection->connect("127.0.0.1", c.urlPort ? closed1 : -1, c.scheme, {}));
        ASSERT_TRUE(routeEnds(connected)) << c.what;
        EXPECT_EQ(connected.owner.attempts(), c.attempts) << c.what;
        EXPECT_EQ(connected.connection->isOpen(), c.open) << c.what;
        // Refused connections show in the attempt log but queue no status.
        EXPECT_TRUE(connected.owner.codes().empty()) << c.what;
    }
    const std::vector<std::string> log = server.finish();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "accept");
    EXPECT_EQ(log[1], "handshake 3");
    EXPECT_EQ(log.back(), "done");
}

TEST(RtmpRoute, ConnectProxyAnswers)
{
    struct Case {
        const char* what;
        RtmpScheme scheme;
        const char* proxyType;
        int reply;
        int version;
        std::vector<std::string> attempts;   // "P" is the proxied port
        std::vector<std::string> codes;
        const char* request;
    };
    // The 401 and 407 rows make the same attempt and differ in the queued status. With CONNECT, an
    // rtmpt URL first goes as plain RTMP through the proxy, which is why its line reads rtmp.
    const Case cases[] = {
        // The reply comes in two segments and the server's S0 and S1 right
        // behind its blank line: the handshake only completes when nothing
        // past the line was read as the reply.
        { "rtmpt with CONNECT goes through the proxy first", RtmpScheme::Rtmpt, "CONNECT", 200, 17,
            { "rtmp P proxy ok" }, {}, "request CONNECT 127.0.0.1:P HTTP/1.1" },
        { "content of version 16 sends the old line", RtmpScheme::Rtmp, "connectonly", 200, 16,
            { "rtmp P proxy ok" }, {}, "request CONNECT 127.0.0.1:P HTTP/1.1 " },
        { "407 fails without a status", RtmpScheme::Rtmp, "connectonly", 407, 17, { "rtmp P proxy failed" }, {},
            "request CONNECT 127.0.0.1:P HTTP/1.1" },
        { "401 queues the authentication failure", RtmpScheme::Rtmp, "CONNECTOnly", 401, 17,
            { "rtmp P proxy failed" }, { "NetConnection.Connect.ProxyAuthFailed" },
            "request CONNECT 127.0.0.1:P HTTP/1.1" },
    };
    int index = 0;
    for (const Case& c : cases) {
        RtmpServer proxyFront("proxy" + std::to_string(index++), { "--proxy-reply", std::to_string(c.reply) });
        ASSERT_TRUE(proxyFront.ready());
        // settings holds a bare pointer to this object; declared before connected, it outlives the
        // connection.
        const auto proxy = proxyAt(proxyFront.port());
        // Nothing listens on the target itself, so a connection that opens can have come through
        // the proxy front alone.
        const int32_t target = closedPort();
        RtmpConnection::Settings settings;
        settings.proxy = proxy.get();
        settings.ports.rtmpt = settings.ports.rtmp = target;
        Connected connected(settings);
        // The version decides the form of the CONNECT line, so it is set before connect().
        connected.owner.version = c.version;
        qnet::RtmpConnectOptions options;
        options.proxyType = qnet::rtmpProxyTypeFromText(c.proxyType);
        ASSERT_TRUE(connected.connection->connect("127.0.0.1", target, c.scheme, options));
        ASSERT_TRUE(routeEnds(connected)) << c.what;
        std::vector<std::string> expected;
        // line is a copy because replace() changes it. The first capital P is the placeholder, as
        // the rest of the line is in lower case.
        for (std::string line : c.attempts)
            expected.push_back(line.replace(line.find('P'), 1, std::to_string(target)));
        EXPECT_EQ(connected.owner.attempts(), expected) << c.what;
        EXPECT_EQ(connected.owner.codes(), c.codes) << c.what;
        const bool opened = c.reply == 200;
        EXPECT_EQ(connected.connection->isOpen(), opened) << c.what;
        if (opened) {
            // The mode tells of the proxy while the name stays rtmp, even for the rtmpt URL:
            // inside the CONNECT tunnel plain RTMP is spoken.
            EXPECT_EQ(connected.connection->tunnelMode(), RtmpConnection::kThroughProxy);
            EXPECT_STREQ(connected.connection->protocolName(), "rtmp");
        }
        connected.connection->close(1);
        std::string request = c.request;
        // find() stops at the first P, the port's; the one in HTTP comes later in the line.
        request.replace(request.find('P'), 1, std::to_string(target));
        const std::vector<std::string> log = proxyFront.finish();
        ASSERT_GE(log.size(), 2u) << c.what;
        EXPECT_EQ(log[1], request) << c.what;
        EXPECT_EQ(contains(log, "handshake 3"), opened) << c.what;
    }
}

// Waits until something listens on 127.0.0.1:'port' (without connecting to it).
TEST(RtmpRoute, ThroughTinyproxy)
{
    // The same exchange twice: an open tinyproxy lets the connection through, while one with
    // BasicAuth answers 407, since the request has no credentials, and the route ends there.
    for (bool authentication : { false, true }) {
        RtmpServer server(authentication ? "guarded" : "open", { "--accepts", "1", "--bound", "20" });
        ASSERT_TRUE(server.ready());
        const int32_t proxyPort = closedPort();
        const std::string folder = qx::test::temporaryPath(authentication ? "guarded" : "open");
        std::filesystem::create_directories(folder);
        {
            // The inner block closes the file, and so flushes it, before tinyproxy starts and
            // reads it.
            std::ofstream config(folder + "/tinyproxy.conf");
            // There is no ConnectPort line: tinyproxy then allows CONNECT to any port, which the
            // server's changing port needs.
            config << "Port " << proxyPort << "\nListen 127.0.0.1\nTimeout 20\nMaxClients 4\nAllow 127.0.0.1\n"
                   << "LogFile \"" << folder << "/tinyproxy.log\"\nLogLevel Info\nPidFile \"" << folder
                   << "/tinyproxy.pid\"\nDisableViaHeader Yes\n"
                   << (authentication ? "BasicAuth user secret\n" : "");
        }
        // With -d tinyproxy stays in the foreground, so the process started here is the proxy
        // itself and not a parent that exits at once.
        qx::test::ChildProcess proxyProcess(qx::test::ChildOptions {
            .argv = { "/usr/bin/tinyproxy", "-d", "-c", folder + "/tinyproxy.conf" }, .output = qx::test::ChildOutput::Capture });
        // Connecting before the proxy listens would be refused, and with no other attempt to make
        // the route would fail.
        ASSERT_TRUE(proxyProcess.waitUntil([&] { return listening(proxyPort); }, qx::test::Milliseconds(10000),
            "tinyproxy listening")) << proxyProcess.failure() << proxyProcess.output();
        const auto proxy = proxyAt(proxyPort);
        RtmpConnection::Settings settings;
        settings.proxy = proxy.get();
        Connected connected(settings);
        connected.connection->setConnectCommands(nullptr, connectCommand("live"));
        qnet::RtmpConnectOptions options;
        // ConnectOnly leaves out the direct attempt, which would reach the server without the
        // proxy and hide a failure there.
        options.proxyType = RtmpProxyType::ConnectOnly;
        ASSERT_TRUE(connected.connection->connect("127.0.0.1", server.port(), RtmpScheme::Rtmp, options));
        ASSERT_TRUE(routeEnds(connected));
        if (authentication) {
            EXPECT_FALSE(connected.connection->isOpen());
            EXPECT_EQ(connected.owner.attempts(), (std::vector<std::string> { "rtmp " + std::to_string(server.port()) + " proxy failed" }));
            EXPECT_TRUE(connected.owner.codes().empty());
            // No connection got as far as the guarded server, so its log is not asked for.
            continue;
        }
        ASSERT_TRUE(connected.connection->established());
        // The connect command goes once the handshake is through.
        EXPECT_TRUE(qx::test::waitFor([&] { return connected.connection->traffic().messages[1][0] == 1; }, qx::test::Milliseconds(10000), "the first message back"));
        // Closing waits until a message has come back, so that the exchange is past the handshake
        // in both directions.
        connected.connection->close(1);
        const std::vector<std::string> log = server.finish();
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ(log[0], "accept");
        EXPECT_EQ(log[1], "handshake 3");
        const std::string command = "message 3 20 0 ";
        // rfind() with position 0 looks at the beginning of the line alone, which makes it a
        // prefix check; the data may stand anywhere in the line.
        const auto sent = std::find_if(log.begin(), log.end(), [&](const std::string& line) {
            return line.rfind(command, 0) == 0 && line.find(" 020007636f6e6e656374") != std::string::npos;
        });
        EXPECT_NE(sent, log.end()) << ::testing::PrintToString(log);
    }
}

// socat ends the TLS and passes the plain bytes on to the RTMP server, so a handshake in the
// server's log shows that data came through the TLS layer.
TEST(RtmpRoute, TlsThroughSocat)
{
    const TestCertificates certificates;
    ASSERT_TRUE(certificates.made());
    struct Case {
        const char* certificate;
        const char* host;
        const char* code;   // null: the connection opens
    };
    // The host is the same in all rows, so the certificate alone decides the result.
    const Case cases[] = {
        { "good", "localhost", nullptr },
        { "expired", "localhost", "NetConnection.Connect.CertificateExpired" },
        { "wronghost", "localhost", "NetConnection.Connect.CertificatePrincipalMismatch" },
        { "unknown", "localhost", "NetConnection.Connect.CertificateUntrustedSigner" },
    };
    for (const Case& c : cases) {
        RtmpServer server(c.certificate, { "--accepts", "1", "--bound", "20" });
        ASSERT_TRUE(server.ready());
        const int32_t port = closedPort();
        const std::string pem = certificates.path(c.certificate);
        // verify=0 lets socat accept clients that show no certificate; what is tested is the
        // client's check of socat's.
        qx::test::ChildProcess socat(qx::test::ChildOptions { .argv = { "/usr/bin/socat",
            "OPENSSL-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,verify=0,cert=" + pem + ".pem,key=" + pem + ".key",
            "TCP:127.0.0.1:" + std::to_string(server.port()) }, .output = qx::test::ChildOutput::Capture });
        ASSERT_TRUE(socat.waitUntil([&] { return listening(port); }, qx::test::Milliseconds(10000), "socat listening"))
            << socat.output();
        Connected connected;
        qnet::RtmpConnectOptions options;
        options.proxyType = RtmpProxyType::Best;   // a TLS socket first
        ASSERT_TRUE(connected.connection->connect(c.host, port, RtmpScheme::Rtmps, options));
        ASSERT_TRUE(routeEnds(connected)) << c.certificate;
        const std::string first = "rtmps " + std::to_string(port) + " tls ";
        if (!c.code) {
            EXPECT_TRUE(connected.connection->established());
            // The protocol name is the same with and without TLS; tlsOnSocket() tells them apart.
            EXPECT_TRUE(connected.connection->tlsOnSocket());
            EXPECT_STREQ(connected.connection->protocolName(), "rtmp");
            EXPECT_EQ(connected.owner.attempts(), (std::vector<std::string> { first + "ok" }));
            EXPECT_TRUE(connected.owner.codes().empty());
            connected.connection->close(1);
            EXPECT_TRUE(contains(server.finish(), "handshake 3"));
            continue;
        }
        EXPECT_FALSE(connected.connection->isOpen()) << c.certificate;
        EXPECT_FALSE(connected.connection->tlsOnSocket());
        // The TLS socket, the (absent) proxy, then RTMPT over HTTPS.
        EXPECT_EQ(connected.owner.attempts(), (std::vector<std::string> { first + "failed", first + "proxy failed",
            "rtmps " + std::to_string(port) + " failed" })) << c.certificate;
        // Three failed attempts leave a single status, that of the certificate.
        EXPECT_EQ(connected.owner.codes(), (std::vector<std::string> { c.code })) << c.certificate;
    }
}

} // namespace
