// The HTTP connection of the tunnel and of uploads against real servers on
// loopback: the Python test server (posts and reads, a silent server on a
// hand-moved clock, an unasked "100 Continue", cookies), a raw listener
// that captures the request bytes (the header set and its order), and
// proxy variables in the environment that must not be followed.

#include "platform/runloop/RunLoop.h"
#include "platform/urlloading/BusyFlagGuard.h"
#include "platform/urlloading/CFHttpConnection.h"
#include "platform/urlloading/CookieShare.h"
#include "platform/urlloading/HttpIdentity.h"
#include "platform/urlloading/HttpMessageText.h"
#include "platform/urlloading/ProxySetting.h"
#include "platform/urlloading/UrlLoader.h"
#include "tests/support/ChildProcess.h"
#include "tests/net/sockets/LoopbackPeers.h"
#include "platform/tls/TlsChannel.h"
#include "tests/net/urlloading/HttpTestServer.h"
#include "tests/net/script/sockets/TlsTestServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

using qnet::testing::HttpTestServer;

std::filesystem::path scratch(const std::string& name)
{
    auto folder = std::filesystem::temp_directory_path()
        / ("cfhttp-" + std::to_string(getpid()) + "-" + name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Everything read until -1 (bounded), and the number of reads that gave bytes.
std::string readAll(CFHttpConnection& connection, int* reads = nullptr)
{
    std::string all;
    uint8_t buffer[7];
    for (int tries = 0; tries < 100000; ++tries) {
        const long n = connection.read(buffer, sizeof buffer);
        if (n < 0)
            break;
        all.append(reinterpret_cast<const char*>(buffer), size_t(n));
        if (reads)
            ++*reads;
    }
    return all;
}

// Turns the loop until the streamed transfer has ended (bounded).
void runStreamed(RunLoop& loop, CFHttpConnection& connection)
{
    for (int turns = 0; turns < 3000 && !connection.streamedEnded(); ++turns)
        loop.runOnce(10);
    loop.runOnce(0);
    EXPECT_TRUE(connection.streamedEnded());
}

// Accepts one connection, reads a whole request (headers and the body
// its Content-Length names), answers 200 "ok" and closes.
class CapturingListener {
public:
    CapturingListener() : m_listener("127.0.0.1", false)
    {
        m_thread = std::thread([this] { serve(); });
    }
    ~CapturingListener()
    {
        ::shutdown(m_listener.descriptor(), SHUT_RDWR);
        m_thread.join();
    }
    uint16_t port() const { return m_listener.port(); }
    // Waits for the request (bounded); empty when none came.
    std::string request()
    {
        for (int waits = 0; waits < 5000 && !m_done.load(); ++waits)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return m_done.load() ? m_request : std::string();
    }

private:
    void serve()
    {
        const int peer = ::accept(m_listener.descriptor(), nullptr, nullptr);
        if (peer < 0)
            return;
        std::string bytes;
        char buffer[4096];
        size_t wanted = std::string::npos;
        for (;;) {
            const size_t end = bytes.find("\r\n\r\n");
            if (end != std::string::npos && wanted == std::string::npos) {
                const size_t at = bytes.find("Content-Length: ");
                const size_t length = at == std::string::npos || at > end ? 0 : std::stoul(bytes.substr(at + 16));
                wanted = end + 4 + length;
            }
            if (wanted != std::string::npos && bytes.size() >= wanted)
                break;
            const ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            bytes.append(buffer, size_t(n));
        }
        m_request = bytes;
        m_done.store(true);
        const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        (void)::send(peer, reply, sizeof reply - 1, MSG_NOSIGNAL);
        ::close(peer);
    }

    qnet::testing::Listener m_listener;
    std::thread m_thread;
    std::string m_request;
    std::atomic<bool> m_done { false };
};

std::vector<std::string> headerLines(const std::string& request)
{
    std::vector<std::string> lines;
    const size_t end = request.find("\r\n\r\n");
    size_t at = 0;
    while (end != std::string::npos && at < end) {
        const size_t next = request.find("\r\n", at);
        lines.push_back(request.substr(at, next - at));
        at = next + 2;
    }
    return lines;
}

class CFHttpConnections : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<HttpTestServer>(HTTP_TEST_SERVER, scratch("server"));
        ASSERT_NE(server->port(), 0u) << "python3 http.server could not be started";
    }

    std::unique_ptr<HttpTestServer> server;
};

TEST_F(CFHttpConnections, PostsAndReadsEachReplyToItsEnd)
{
    CFHttpConnection connection(base::Clock::system(), nullptr, true);
    struct Case {
        const char* path;
        std::string body;
        const char* contentType;
        std::string reply;
    };
    // The tunnel's sequence: one post after another on the same connection.
    const Case cases[] = {
        { "/open/1", "abc", "application/x-fcs", "open 1:abc" },
        { "/open/2", "", "", "open 2:" },
        { "/open/3", std::string(100000, 'x'), "application/x-fcs", "open 3:" + std::string(100000, 'x') },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(connection.post("127.0.0.1", c.path, server->port(), reinterpret_cast<const uint8_t*>(c.body.data()),
            c.body.size(), false, c.contentType))
            << c.path;
        EXPECT_TRUE(connection.streamOpen());
        int reads = 0;
        EXPECT_EQ(readAll(connection, &reads), c.reply) << c.path;
        EXPECT_GE(reads, int(c.reply.size() / 7)) << "a read gives at most the buffer's size";
        EXPECT_EQ(connection.getStatus(), 200);
        EXPECT_NE(connection.responseHeaders().find("Content-Length: " + std::to_string(c.reply.size()) + "\r\n"),
            std::string::npos)
            << connection.responseHeaders();
        uint8_t more = 0;
        EXPECT_EQ(connection.read(&more, 1), -1) << "the end stays the end";
    }
    // A refused connection: false, status -1, and reads give -1 at once.
    qnet::testing::Listener closed("127.0.0.1", false);
    const uint16_t nobody = closed.port();
    ::close(closed.descriptor());
    EXPECT_FALSE(connection.post("127.0.0.1", "/open/4", nobody, nullptr, 0, false, ""));
    EXPECT_EQ(connection.getStatus(), -1);
    uint8_t byte = 0;
    EXPECT_EQ(connection.read(&byte, 1), -1);
}

// Redirects are the caller's to judge: a 302, whether to itself or to a
// file URL, is the reply, read to its end, and nothing more is asked for
// (the file is never read).
TEST_F(CFHttpConnections, ARedirectIsTheReplyAndIsNotFollowed)
{
    const std::filesystem::path folder = scratch("redirect");
    const std::string secret = (folder / "secret.txt").string();
    std::ofstream(secret) << "secret";
    CFHttpConnection connection(base::Clock::system(), nullptr, true);
    struct Case {
        std::string path;
        std::string location;
    };
    const Case cases[] = {
        { "/self", "/self" },
        { "/redirect?to=file://" + secret, "file://" + secret },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(connection.post("127.0.0.1", c.path, server->port(), reinterpret_cast<const uint8_t*>("x"), 1,
            false, "application/x-fcs"));
        EXPECT_EQ(readAll(connection), "");
        EXPECT_EQ(connection.getStatus(), 302);
        EXPECT_NE(connection.responseHeaders().find("Location: " + c.location + "\r\n"), std::string::npos)
            << connection.responseHeaders();
    }
    EXPECT_EQ(server->requests(), (std::vector<std::string> { "POST /self 127.0.0.1", "POST /redirect 127.0.0.1" }));
    std::filesystem::remove_all(folder);
}

TEST_F(CFHttpConnections, ASilentServerEndsTheReadAfterTenSecondsOfPlayerTime)
{
    base::ManualClock clock;
    CFHttpConnection connection(clock, nullptr, true);
    // The request goes out, so the post is open; no reply ever comes.
    ASSERT_TRUE(connection.post("127.0.0.1", "/silent", server->port(), reinterpret_cast<const uint8_t*>("x"), 1,
        false, "application/x-fcs"));
    std::atomic<long> result { 0 };
    std::atomic<bool> done { false };
    std::thread reader([&] {
        uint8_t buffer[16];
        result.store(connection.read(buffer, sizeof buffer));
        done.store(true);
    });
    // Player time moves by hand; real time only paces the steps.
    if (!qx::test::waitFor([&] { clock.advanceMillis(500); return done.load(); }, std::chrono::seconds(60),
            "the read of a post that gets no reply to give up at its limit")) {
        reader.detach();
        return;
    }
    reader.join();
    EXPECT_EQ(result.load(), -1);
    EXPECT_GT(clock.nowMillis(), uint64_t(CFHttpConnection::kReadLimitMs)) << "the read waited out its limit";
    EXPECT_FALSE(connection.streamOpen());
    // The stream is released: the next read answers at once, on a clock that no longer moves.
    uint8_t byte = 0;
    EXPECT_EQ(connection.read(&byte, 1), -1);
    // The connection serves the next post.
    ASSERT_TRUE(connection.post("127.0.0.1", "/open/5", server->port(), nullptr, 0, false, ""));
    EXPECT_EQ(readAll(connection), "open 5:");
}

TEST_F(CFHttpConnections, AnUnaskedContinueEndsAtTheFinalStatus)
{
    CFHttpConnection posting(base::Clock::system(), nullptr, false);
    ASSERT_TRUE(posting.post("127.0.0.1", "/continue", server->port(), reinterpret_cast<const uint8_t*>("body"), 4,
        false, "text/plain"));
    EXPECT_EQ(readAll(posting), "after continue");
    EXPECT_EQ(posting.getStatus(), 200);

    RunLoop loop;
    CFHttpConnection streaming(base::Clock::system(), nullptr, false);
    ASSERT_TRUE(streaming.setServer("127.0.0.1", server->port(), false));
    ASSERT_TRUE(streaming.prepareRequest("/continue", "text/plain", 4, "POST"));
    streaming.appendBody(reinterpret_cast<const uint8_t*>("body"), 4);
    ASSERT_EQ(streaming.startStreamed(loop), 0);
    runStreamed(loop, streaming);
    EXPECT_EQ(streaming.getStatus(), 200);
    EXPECT_EQ(streaming.responseBody(), "after continue");
    EXPECT_EQ(streaming.bytesWritten(), 4);
}

TEST_F(CFHttpConnections, APostWhileCloseRunsIsRefused)
{
    base::ManualClock clock;
    CFHttpConnection connection(clock, nullptr, true);
    // A listener whose accept queue is full: the first post stays in its
    // connect, holding the gate.
    qnet::testing::Listener full("127.0.0.1", true);
    std::atomic<int> first { -1 };
    std::thread poster([&] { first.store(connection.post("127.0.0.1", "/open/1", full.port(), nullptr, 0, false, "")); });
    for (int waits = 0; waits < 5000 && connection.callsRunning() == 0; ++waits)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(connection.callsRunning(), 1);
    // close waits for the gate, busy meanwhile.
    std::thread closer([&] { connection.close(); });
    for (int waits = 0; waits < 5000 && !connection.busy(); ++waits)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(connection.busy());
    EXPECT_FALSE(connection.post("127.0.0.1", "/open/2", server->port(), nullptr, 0, false, ""));
    EXPECT_EQ(server->requests().size(), 0u) << "a refused post sends nothing";
    // The stuck post ends at its limit of player time; then close finishes.
    if (!qx::test::waitFor([&] { clock.advanceMillis(500); return first.load() >= 0; }, std::chrono::seconds(60),
            "the stuck post to end at its limit of player time")) {
        poster.detach();
        closer.detach();
        return;
    }
    poster.join();
    closer.join();
    EXPECT_EQ(first.load(), 0);
    EXPECT_FALSE(connection.busy());
    ASSERT_TRUE(connection.post("127.0.0.1", "/open/3", server->port(), nullptr, 0, false, ""));
    EXPECT_EQ(readAll(connection), "open 3:");
}

TEST(CFHttpRequests, SendsExactlyItsHeadersInOrder)
{
    const std::string agent = std::string("User-Agent: ") + kPlayerUserAgent;
    struct Case {
        const char* name;
        const char* method;
        std::string headerText;
        std::string body;
        std::vector<std::string> expected;   // after the request line and Host
    };
    const Case cases[] = {
        { "type and headers", "POST", "text/plain\r\nX-One: 1\r\nX-Two: 2\r\nx-one: 3", "hello",
            { "Connection: Close", agent, "x-zolvo-version: 21,0,0,157", "Accept-Types: text/*",
                "Content-Type: text/plain", "X-One: 3", "X-Two: 2", "Content-Length: 5" } },
        { "an empty first line sends no type", "POST", "\r\nX-One: 1", "hi",
            { "Connection: Close", agent, "x-zolvo-version: 21,0,0,157", "Accept-Types: text/*", "X-One: 1",
                "Content-Length: 2" } },
        // Large enough for curl to ask for "100-continue" unless told not to.
        { "a body of 1.5 MB sends no Expect", "POST", "application/octet-stream", std::string(1500000, 'b'),
            { "Connection: Close", agent, "x-zolvo-version: 21,0,0,157", "Accept-Types: text/*",
                "Content-Type: application/octet-stream", "Content-Length: 1500000" } },
        { "no header text, no body", "POST", "", "",
            { "Connection: Close", agent, "x-zolvo-version: 21,0,0,157", "Accept-Types: text/*",
                "Content-Length: 0" } },
        { "lines split at CR or LF, one space skipped, lines without a colon ignored", "PUT",
            "multipart/form-data; boundary=b\nX-A:  two spaces\rnocolon\r\nConnection: keep-alive", "abc",
            { "Connection: keep-alive", agent, "x-zolvo-version: 21,0,0,157", "Accept-Types: text/*",
                "Content-Type: multipart/form-data; boundary=b", "X-A:  two spaces", "Content-Length: 3" } },
    };
    for (const Case& c : cases) {
        CapturingListener listener;
        RunLoop loop;
        CFHttpConnection connection(base::Clock::system(), nullptr, false);
        ASSERT_TRUE(connection.setServer("127.0.0.1", listener.port(), false));
        ASSERT_TRUE(connection.prepareRequest("/up?x=1", c.headerText, uint32_t(c.body.size()), c.method)) << c.name;
        connection.appendBody(reinterpret_cast<const uint8_t*>(c.body.data()), c.body.size());
        ASSERT_EQ(connection.startStreamed(loop), 0);
        runStreamed(loop, connection);
        const std::string request = listener.request();
        std::vector<std::string> expected = { std::string(c.method) + " /up?x=1 HTTP/1.1",
            "Host: 127.0.0.1:" + std::to_string(listener.port()) };
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(headerLines(request), expected) << c.name << "\n" << request;
        EXPECT_EQ(request.substr(request.find("\r\n\r\n") + 4), c.body) << c.name;
        EXPECT_EQ(connection.getStatus(), 200) << c.name;
        EXPECT_EQ(connection.responseBody(), "ok") << c.name;
        EXPECT_EQ(connection.bytesWritten(), int64_t(c.body.size())) << c.name;
    }
}

TEST(CFHttpRequests, RefusesWhatIsNotAsciiAndKeepsTheBodyWithinItsLength)
{
    CFHttpConnection connection(base::Clock::system(), nullptr, false);
    struct Case {
        const char* host;
        const char* path;
        std::string headerText;
        const char* method;
        bool built;
    };
    const Case cases[] = {
        { "127.0.0.1", "/ok", "text/plain\r\nX-A: b", "POST", true },
        { "127.0.0.1", "/caf\xc3\xa9", "", "POST", false },
        { "h\xc3\xb4st", "/ok", "", "POST", false },
        { "127.0.0.1", "/ok", "text/plain\r\nX-A: caf\xc3\xa9", "POST", false },
        { "127.0.0.1", "/ok", "t\xc3\xa9xt/plain", "POST", false },
        { "127.0.0.1", "/ok", "text/plain\r\nX-\x01: b", "POST", false },
        { "", "/ok", "", "POST", false },
        { "127.0.0.1", "/ok", "", "", false },
    };
    for (const Case& c : cases) {
        connection.setServer(c.host, 80, false);
        EXPECT_EQ(connection.prepareRequest(c.path, c.headerText, 4, c.method), c.built) << c.host << c.path;
    }
    // A failed preparation cannot be started; it closes the connection.
    RunLoop loop;
    EXPECT_EQ(connection.startStreamed(loop), 1);
    // appendBody stops at the declared length.
    CapturingListener listener;
    CFHttpConnection bounded(base::Clock::system(), nullptr, false);
    bounded.setServer("127.0.0.1", listener.port(), false);
    ASSERT_TRUE(bounded.prepareRequest("/b", "", 4, "POST"));
    bounded.appendBody(reinterpret_cast<const uint8_t*>("abc"), 3);
    bounded.appendBody(reinterpret_cast<const uint8_t*>("defgh"), 5);
    ASSERT_EQ(bounded.startStreamed(loop), 0);
    runStreamed(loop, bounded);
    const std::string request = listener.request();
    EXPECT_EQ(request.substr(request.find("\r\n\r\n") + 4), "abcd");
}

TEST(CFHttpSecureConnections, TrustTheTlsTrustFile)
{
    coreplayer::test::TestCertificates certificates(scratch("certs"));
    ASSERT_TRUE(certificates.made());
    HttpTestServer server(HTTP_TEST_SERVER, scratch("tls-server"), (certificates.folder() / "good.pem").string(),
        (certificates.folder() / "good.key").string());
    ASSERT_NE(server.port(), 0u);
    CFHttpConnection connection(base::Clock::system(), nullptr, true);
    for (const char* host : { "localhost", "127.0.0.1" }) {
        ASSERT_TRUE(connection.post(host, "/open/1", server.port(), reinterpret_cast<const uint8_t*>("s"), 1, true, ""))
            << host;
        EXPECT_EQ(readAll(connection), "open 1:s") << host;
        EXPECT_EQ(connection.getStatus(), 200);
    }
    // Without the test CA the server's certificate is not trusted.
    setTlsTrustFile("");
    EXPECT_FALSE(connection.post("localhost", "/open/2", server.port(), nullptr, 0, true, ""));
    EXPECT_EQ(connection.getStatus(), -1);
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST(BusyFlagGuards, OneThreadAtATimeHoldsTheFlag)
{
    std::mutex lock;
    bool flag = false;
    std::atomic<int> inside { 0 };
    std::atomic<int> overlaps { 0 };
    std::atomic<int> entries { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i) {
                BusyFlagGuard guard(lock, flag);
                if (inside.fetch_add(1) != 0)
                    overlaps.fetch_add(1);
                entries.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                inside.fetch_sub(1);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(entries.load(), 20);
    EXPECT_FALSE(flag);
    {
        BusyFlagGuard guard(lock, flag);
        EXPECT_TRUE(flag);
    }
    EXPECT_FALSE(flag);
}

TEST(HttpResponseHeaders, TheFinalBlockIsKeptLineByLine)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        bool done;
        int32_t status;
        std::string headers;
    };
    const Case cases[] = {
        { "interim blocks skipped", { "HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/1.1 201 Created\r\n",
              "Location:   /new\r\n", "\r\n" },
            true, 201, "Location: /new\r\n" },
        { "no reason text, a second block ignored", { "HTTP/1.1 204\r\n", "A: 1\r\n", "\r\n",
              "HTTP/1.1 500 Late\r\n", "B: 2\r\n", "\r\n" },
            true, 204, "A: 1\r\n" },
        { "lines without a name and with a bare CR dropped", { "HTTP/1.0 200 OK\n", ": x\n", "nocolon\n",
              "C: a\rb\r\n", "D:\tv\n", "\n" },
            true, 200, "D: v\r\n" },
        { "only interim", { "HTTP/1.1 102 Processing\r\n", "\r\n" }, false, 0, "" },
        { "unterminated", { "HTTP/1.1 200 OK\r\n", "E: 1\r\n" }, false, 0, "" },
    };
    for (const Case& c : cases) {
        ResponseHeaderReader reader;
        for (const std::string& line : c.lines)
            reader.line(line);
        EXPECT_EQ(reader.done(), c.done) << c.name;
        EXPECT_EQ(reader.status(), c.status) << c.name;
        EXPECT_EQ(reader.headers(), c.headers) << c.name;
    }
    EXPECT_EQ(headerValue("A: 1\r\nlocation: /x\r\nLocation: /y\r\n", "Location"), "/x");
    EXPECT_EQ(headerValue("A: 1\r\n", "Location"), "");
}

TEST_F(CFHttpConnections, CookiesComeFromThePlayersStoreWhenManaged)
{
    // The loader sets the cookie; the connection sends it.
    auto events = std::make_shared<std::atomic<int>>(0);
    UrlLoader loader([events](uint64_t, UrlLoadEvent event) {
        if (event.kind == UrlLoadEvent::Kind::Finish || event.kind == UrlLoadEvent::Kind::Failure)
            events->store(1);
    });
    UrlLoadRequest set;
    set.url = server->url("/setcookie");
    loader.start(set);
    for (int waits = 0; waits < 5000 && events->load() == 0; ++waits)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(events->load(), 1);

    struct Case {
        bool manage;
        std::shared_ptr<CookieShare> store;
        const char* sent;
    };
    const Case cases[] = {
        { true, loader.cookies(), "token=abc" },
        { false, loader.cookies(), "none" },
        { true, std::make_shared<CookieShare>(), "none" },
        { true, nullptr, "none" },
    };
    for (const Case& c : cases) {
        RunLoop loop;
        CFHttpConnection connection(base::Clock::system(), c.store, false);
        connection.setManageCookies(c.manage);
        connection.setServer("127.0.0.1", server->port(), false);
        ASSERT_TRUE(connection.prepareRequest("/cookie", "", 0, "POST"));
        ASSERT_EQ(connection.startStreamed(loop), 0);
        runStreamed(loop, connection);
        EXPECT_EQ(connection.responseBody(), c.sent) << c.manage;
    }
}

TEST_F(CFHttpConnections, EnvironmentProxiesAreNeverFollowed)
{
    CapturingListener proxy;
    const std::string proxyURL = "http://127.0.0.1:" + std::to_string(proxy.port());
    const char* names[] = { "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" };
    for (const char* name : names)
        setenv(name, proxyURL.c_str(), 1);
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");

    CFHttpConnection connection(base::Clock::system(), nullptr, true);
    ASSERT_TRUE(connection.post("127.0.0.1", "/open/7", server->port(), nullptr, 0, false, ""));
    EXPECT_EQ(readAll(connection), "open 7:");
    RunLoop loop;
    CFHttpConnection streaming(base::Clock::system(), nullptr, false);
    streaming.setServer("127.0.0.1", server->port(), false);
    ASSERT_TRUE(streaming.prepareRequest("/open/8", "", 0, "POST"));
    ASSERT_EQ(streaming.startStreamed(loop), 0);
    runStreamed(loop, streaming);
    EXPECT_EQ(streaming.responseBody(), "open 8:");
    EXPECT_EQ(server->requests(), (std::vector<std::string> { "POST /open/7 127.0.0.1", "POST /open/8 127.0.0.1" }));

    // The system setting names the proxy: then, and only then, it is used.
    setSystemProxy("127.0.0.1:" + std::to_string(proxy.port()));
    ASSERT_TRUE(connection.post("127.0.0.1", "/open/9", server->port(), nullptr, 0, false, ""));
    EXPECT_EQ(readAll(connection), "ok");
    setSystemProxy("");
    for (const char* name : names)
        unsetenv(name);
    const std::string request = proxy.request();
    EXPECT_EQ(request.substr(0, request.find("\r\n")),
        "POST http://127.0.0.1:" + std::to_string(server->port()) + "/open/9 HTTP/1.1");
    EXPECT_EQ(server->requests().size(), 2u);
}

} // namespace
} // namespace platform
