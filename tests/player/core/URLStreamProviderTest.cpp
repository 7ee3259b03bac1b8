// The URL stream provider over the player's loader thread: the order of
// its reports to a callback, the status and delivery rules, the redirect
// table, the method of text and binary bodies, and local files below and
// above the reader-thread size. Every web case talks to nginx on a
// loopback port.

#include "platform/urlloading/UrlLoader.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/streams/CurlURLStreamProvider.h"
#include "tests/net/sockets/LoopbackPeers.h"
#include "tests/net/urlloading/NginxServer.h"
#include "platform/tls/TlsChannel.h"
#include "tests/player/core/PlayerTestSupport.h"
#include "tests/net/script/sockets/TlsTestServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace coreplayer {
namespace {

using test::PlayerFixture;

// A callback that writes down what it hears, as a URL loader would see it.
class RecordingCallback final : public URLStreamProvider::Callback {
public:
    void setResponseHeaders(const HttpHeaders& headers, int32_t status) override
    {
        std::string type;
        headers.getValue("Content-Type", type);
        log.push_back("headers " + std::to_string(status) + (type.empty() ? "" : " " + type));
    }
    void onOpen(int64_t expected) override { log.push_back("open " + std::to_string(expected)); }
    bool checkFinalURL(const std::string& url) override
    {
        finalURLs.push_back(url);
        return url.find("refuse") == std::string::npos;
    }
    void onData(const uint8_t* bytes, size_t length) override
    {
        ++blocks;
        this->bytes.append(reinterpret_cast<const char*>(bytes), length);
    }
    void onComplete() override { log.push_back("complete"); ended = true; }
    void onError() override { log.push_back("error"); ended = true; }

    std::vector<std::string> log;
    std::vector<std::string> finalURLs;
    std::string bytes;
    int blocks = 0;
    bool ended = false;
};

class URLStreamProviders : public ::testing::Test {
protected:
    URLStreamProviders()
    {
        player = fixture.makePlayer();
        player->rootMovie().version = 10;
        loader = std::make_unique<StreamLoader>(*player, platform::UrlLoaderSettings {});
    }
    ~URLStreamProviders() override
    {
        loader.reset();
        delete player;
    }

    struct Load {
        RecordingCallback heard;
        std::unique_ptr<CurlURLStreamProvider> provider;
    };

    // Sets the request up, starts it and runs the player's passes until the
    // callback heard the end (bounded: the loader thread posts as it reads).
    std::unique_ptr<Load> run(URLStreamRequest request, bool deliverErrorBodies = false)
    {
        auto load = std::make_unique<Load>();
        load->provider = std::make_unique<CurlURLStreamProvider>(player->requests().streamHost(), load->heard, *loader);
        load->provider->setRequest(std::move(request));
        load->provider->deliverErrorBodies = deliverErrorBodies;
        load->provider->start();
        for (int waits = 0; waits < 20000 && !load->heard.ended; ++waits) {
            player->tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(load->heard.ended) << request.url.url();
        return load;
    }

    static URLStreamRequest get(const std::string& url)
    {
        URLStreamRequest request;
        request.url.set(url);
        return request;
    }

    static std::string pattern(size_t size)
    {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i)
            bytes[i] = char((i * 13 + i / 509) & 0xff);
        return bytes;
    }

    std::unique_ptr<qnet::testing::NginxServer> serve(const std::string& locations)
    {
        std::filesystem::path folder = std::filesystem::path(fixture.sandbox.sandbox.path("")) / "nginx";
        auto server = std::make_unique<qnet::testing::NginxServer>(folder, locations);
        EXPECT_NE(server->port(), 0u);
        return server;
    }

    PlayerFixture fixture;
    TestPlayer* player;
    std::unique_ptr<StreamLoader> loader;
};

#define REQUIRE_NGINX()                                                                                            \
    if (!qnet::testing::NginxServer::available())                                                                  \
    GTEST_SKIP() << "nginx is not installed"

TEST_F(URLStreamProviders, AResponseOpensThenHeadersThenFinalURLThenDataThenOneEnd)
{
    REQUIRE_NGINX();
    auto server = serve("location = /moved { return 302 /data.bin; }\n");
    const std::string body = pattern(300000);
    std::ofstream(server->root() / "data.bin", std::ios::binary) << body;

    auto load = run(get(server->url("/moved")));
    EXPECT_EQ(load->heard.log, (std::vector<std::string> { "open 300000", "headers 200 application/octet-stream",
                                   "complete" }));
    EXPECT_EQ(load->heard.bytes, body);
    // The redirect's own response is not reported; the final URL is the target's.
    EXPECT_EQ(load->heard.finalURLs, (std::vector<std::string> { server->url("/data.bin") }));
    EXPECT_EQ(load->provider->finalURL(), server->url("/data.bin"));
    EXPECT_EQ(load->provider->httpStatus(), 200);
    EXPECT_EQ(load->provider->transfersStarted(), 2u);
    EXPECT_TRUE(load->provider->cancelled()) << "after its end the provider reports nothing more";
    std::string log = server->accessLog();
    EXPECT_NE(log.find("GET /data.bin 200"), std::string::npos) << log;
    EXPECT_NE(log.find("ver=\"21,0,0,157\""), std::string::npos) << log;
    EXPECT_NE(log.find("ct=\"-\""), std::string::npos) << "a GET sends no Content-Type: " << log;
}

TEST_F(URLStreamProviders, StatusTable)
{
    REQUIRE_NGINX();
    auto server = serve("location = /ok { return 200 \"fine\"; }\n"
                        "location = /empty { return 204; }\n"
                        "location = /same { return 304; }\n"
                        "location = /gone { return 404 \"gone\\n\"; }\n");
    struct Case {
        const char* path;
        int securityVersion;
        bool deliverErrorBodies;
        std::vector<std::string> log;
        std::string bytes;
    };
    const Case cases[] = {
        { "/ok", 0, false, { "open 4", "headers 200 application/octet-stream", "complete" }, "fine" },
        { "/empty", 0, false, { "open 0", "headers 204", "complete" }, "" },
        // 304 opens (it is below 400) but is no success.
        { "/same", 0, false, { "open 0", "headers 304 application/octet-stream", "error" }, "" },
        // 404: not opened, its body dropped, an error ...
        { "/gone", 0, false, { "headers 404 application/octet-stream", "error" }, "" },
        // ... unless error bodies are asked for: opened, delivered, completed;
        { "/gone", 0, true, { "open 5", "headers 404 application/octet-stream", "complete" }, "gone\n" },
        // content above version 9 sees the body but the load still fails.
        { "/gone", 10, false, { "open 5", "headers 404 application/octet-stream", "error" }, "gone\n" },
    };
    for (const Case& c : cases) {
        URLStreamRequest request = get(server->url(c.path));
        request.securityVersion = c.securityVersion;
        auto load = run(std::move(request), c.deliverErrorBodies);
        EXPECT_EQ(load->heard.log, c.log) << c.path << " v" << c.securityVersion << " " << c.deliverErrorBodies;
        EXPECT_EQ(load->heard.bytes, c.bytes) << c.path;
    }
    // Status 0 (no response yet) counts as a success.
    RecordingCallback idle;
    CurlURLStreamProvider fresh(player->requests().streamHost(), idle, *loader);
    EXPECT_TRUE(fresh.isStatusOK());
    EXPECT_TRUE(fresh.completesAtEnd());
}

TEST_F(URLStreamProviders, RedirectTable)
{
    REQUIRE_NGINX();
    auto server = serve("location = /found { return 302 /echo; }\n"
                        "location = /temporary { return 307 /echo; }\n"
                        "location = /script { return 302 \"javascript:alert(1)\"; }\n"
                        "location = /echo { return 200 \"echo\"; }\n");
    struct Case {
        const char* path;
        const char* method;
        bool followRedirects;
        int checkKind;
        std::string end;
        std::string logged;   // the access-log line of /echo, or none
    };
    const Case cases[] = {
        { "/found", "POST", true, 0, "complete", "GET /echo 200" },
        { "/temporary", "POST", true, 0, "complete", "POST /echo 200" },
        { "/found", "PUT", true, 0, "error", "" },
        { "/found", "POST", false, 0, "error", "" },
        { "/script", "GET", true, 2, "error", "" },
        { "/script", "GET", true, 4, "error", "" },
    };
    for (const Case& c : cases) {
        URLStreamRequest request = get(server->url(c.path));
        request.method = c.method;
        request.body = "a=1&b=2";
        request.hasBody = true;
        request.binaryBody = true;
        request.headerText = "application/x-www-form-urlencoded";
        request.followRedirects = c.followRedirects;
        if (c.checkKind)
            request.security = UrlStreamSecurity { nullptr, c.checkKind };
        size_t before = server->accessLog().size();
        auto load = run(std::move(request));
        ASSERT_FALSE(load->heard.log.empty());
        EXPECT_EQ(load->heard.log.back(), c.end) << c.path << " " << c.method;
        std::string log = server->accessLog().substr(before);
        if (*c.logged.c_str()) {
            size_t line = log.find(c.logged);
            ASSERT_NE(line, std::string::npos) << log;
            std::string rest = log.substr(line, log.find('\n', line) - line);
            // A GET goes without the body; a 307 keeps the POST's 7 bytes.
            bool post = c.logged.rfind("POST", 0) == 0;
            EXPECT_NE(rest.find(post ? "length=\"7\"" : "length=\"-\""), std::string::npos) << rest;
        } else {
            EXPECT_EQ(log.find("/echo"), std::string::npos) << c.path << " " << c.method << ": " << log;
        }
        if (!c.followRedirects) {
            EXPECT_EQ(load->provider->httpStatus(), 302);
            EXPECT_EQ(load->heard.log.front().rfind("open ", 0), 0u) << "the 302 is the load's one response";
            EXPECT_EQ(load->provider->transfersStarted(), 1u);
        }
    }
}

// Every redirect passes the load's chain: a redirect to itself ends the load
// at once, a chain of new URLs after its 20th redirect, a target that is not
// http or https and a page elsewhere leading onto loopback are refused
// before any request goes there.
TEST_F(URLStreamProviders, RedirectLoopsChainsAndRefusedTargetsEndInOneError)
{
    REQUIRE_NGINX();
    auto server = serve("location = /self { return 302 /self; }\n"
                        "location ~ ^/hop(x*)$ { return 302 /hop$1x; }\n"
                        "location = /tofile { absolute_redirect off; return 302 \"file:///etc/hostname\"; }\n"
                        "location = /echo { return 200 \"echo\"; }\n");
    struct Case {
        const char* path;
        uint32_t transfers;
    };
    for (const Case& c : { Case { "/self", 1 }, Case { "/hop", 21 }, Case { "/tofile", 1 } }) {
        auto load = run(get(server->url(c.path)));
        EXPECT_EQ(load->heard.log, (std::vector<std::string> { "error" })) << c.path;
        EXPECT_EQ(load->provider->transfersStarted(), c.transfers) << c.path;
    }
}

// A server that takes the connection and never answers: the load ends with
// its error once the request's idle time-out passes without a byte.
TEST_F(URLStreamProviders, AStalledServerEndsTheLoadAfterItsIdleTimeout)
{
    qnet::testing::Listener silent("127.0.0.1", false);
    ASSERT_GE(silent.descriptor(), 0);
    URLStreamRequest request = get("http://127.0.0.1:" + std::to_string(silent.port()) + "/stalled");
    request.idleTimeoutMs = 300;
    auto load = run(std::move(request));
    EXPECT_EQ(load->heard.log, (std::vector<std::string> { "error" }));
    EXPECT_TRUE(load->heard.bytes.empty());
}

TEST_F(URLStreamProviders, ATextBodyStaysAGetUpToVersionSevenAndABinaryBodyIsPosted)
{
    struct Case {
        int contentVersion;
        bool binary;
        const char* method;
        const char* sent;
        bool hasBody;
    };
    const Case cases[] = {
        { 7, false, "POST", "GET", false },
        { 8, false, "POST", "POST", true },
        { 7, true, "", "POST", true },
        { 10, false, "PUT", "PUT", true },
        { 10, true, "GET", "GET", false },
    };
    RecordingCallback heard;
    for (const Case& c : cases) {
        player->rootMovie().version = c.contentVersion;
        CurlURLStreamProvider provider(player->requests().streamHost(), heard, *loader);
        URLStreamRequest request = get("http://127.0.0.1/x");
        request.method = c.method;
        request.body = std::string("t=1\0tail", 8);
        request.hasBody = true;
        request.binaryBody = c.binary;
        provider.setRequest(std::move(request));
        EXPECT_EQ(provider.method(), c.sent) << c.contentVersion << " " << c.binary << " " << c.method;
        EXPECT_EQ(provider.hasPostData(), c.hasBody) << c.contentVersion << " " << c.method;
        if (c.hasBody) {
            EXPECT_EQ(provider.postData().size(), c.binary ? 8u : 3u) << "a text body ends at its NUL";
        }
    }
}

TEST_F(URLStreamProviders, RefusedFinalURLAndUnreachableServerEndInOneError)
{
    REQUIRE_NGINX();
    auto server = serve("location = /refuse { return 200 \"no\"; }\n");
    auto refused = run(get(server->url("/refuse")));
    EXPECT_EQ(refused->heard.log, (std::vector<std::string> { "open 2", "headers 200 application/octet-stream", "error" }));
    EXPECT_EQ(refused->heard.bytes, "") << "nothing is delivered after the refusal";

    // A port nothing listens on (nginx is stopped) fails with no response.
    std::string url = server->url("/gone");
    server.reset();
    auto unreachable = run(get(url));
    EXPECT_EQ(unreachable->heard.log, (std::vector<std::string> { "error" }));
}

// A player's loads trust the process's TLS trust file besides the system
// store: the tests' own authority is trusted only while it is set.
TEST_F(URLStreamProviders, HttpsTrustsTheProcessTrustFile)
{
    REQUIRE_NGINX();
    const std::filesystem::path folder = std::filesystem::path(fixture.sandbox.sandbox.path("")) / "tls";
    test::TestCertificates certificates(folder);
    if (!certificates.made())
        GTEST_SKIP() << "the test certificates could not be made";
    qnet::testing::NginxServer secure(folder / "nginx", "", (folder / "good.pem").string(), (folder / "good.key").string());
    ASSERT_NE(secure.port(), 0u);
    std::ofstream(secure.root() / "file.txt", std::ios::binary) << "hello";
    const std::string url = secure.url("/file.txt");
    ASSERT_EQ(url.rfind("https://127.0.0.1:", 0), 0u) << url;
    auto trusted = run(get(url));
    EXPECT_EQ(trusted->heard.log, (std::vector<std::string> { "open 5", "headers 200 application/octet-stream", "complete" }));
    EXPECT_EQ(trusted->heard.bytes, "hello");
    platform::setTlsTrustFile("");
    auto untrusted = run(get(url));
    EXPECT_EQ(untrusted->heard.log, (std::vector<std::string> { "error" }));
    EXPECT_EQ(untrusted->heard.bytes, "");
}

TEST_F(URLStreamProviders, LocalFilesBelowTheLimitReadAtOnceLargerOnesOnAReaderThread)
{
    const std::string small = pattern(65536), large = pattern(65537);
    fixture.sandbox.sandbox.write("bundle/small.bin", small);
    fixture.sandbox.sandbox.write("bundle/large.bin", large);

    auto first = run(get("app:/small.bin"));
    EXPECT_EQ(first->heard.bytes, small);
    EXPECT_EQ(first->heard.log, (std::vector<std::string> { "open 65536", "complete" }));
    EXPECT_FALSE(first->provider->usedReaderThread());

    auto second = run(get("app:/large.bin"));
    EXPECT_EQ(second->heard.bytes, large);
    EXPECT_EQ(second->heard.blocks, 2) << "65536 and 1 bytes";
    EXPECT_EQ(second->heard.log, (std::vector<std::string> { "open 65537", "complete" }));
    EXPECT_TRUE(second->provider->usedReaderThread());

    URLStreamRequest synchronous = get("app:/large.bin");
    synchronous.synchronous = true;
    auto third = run(std::move(synchronous));
    EXPECT_EQ(third->heard.bytes, large);
    EXPECT_FALSE(third->provider->usedReaderThread()) << "a synchronous load reads on the calling thread";

    auto missing = run(get("app:/absent.bin"));
    EXPECT_EQ(missing->heard.log, (std::vector<std::string> { "error" }));

    // A folder opens, with the size the file system gives it, and its
    // first read fails: the open is reported, then the one error.
    const std::filesystem::path folder = std::filesystem::path(fixture.sandbox.sandbox.path("bundle")) / "folder.bin";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "entry");
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    auto unreadable = run(get("app:/folder.bin"));
    EXPECT_EQ(unreadable->heard.log, (std::vector<std::string> { "open " + std::to_string(info.st_size), "error" }));
    EXPECT_EQ(unreadable->heard.bytes, "");
}

TEST_F(URLStreamProviders, ACancelledProviderReportsNothingMore)
{
    REQUIRE_NGINX();
    auto server = serve("");
    std::ofstream(server->root() / "big.bin", std::ios::binary) << pattern(2000000);
    // The callback cancels the provider at its first block: the blocks and
    // the end the loader posts after it are dropped, even those already
    // queued in the same pass.
    class CancellingCallback final : public URLStreamProvider::Callback {
    public:
        void setResponseHeaders(const HttpHeaders&, int32_t) override { }
        void onOpen(int64_t) override { }
        void onData(const uint8_t*, size_t length) override
        {
            received += length;
            ++blocks;
            provider->cancelAndRelease();
        }
        void onComplete() override { ended = true; }
        void onError() override { ended = true; }
        URLStreamProvider* provider = nullptr;
        size_t received = 0;
        int blocks = 0;
        bool ended = false;
    } heard;
    CurlURLStreamProvider provider(player->requests().streamHost(), heard, *loader);
    heard.provider = &provider;
    provider.setRequest(get(server->url("/big.bin")));
    provider.start();
    for (int waits = 0; waits < 20000 && heard.blocks == 0; ++waits) {
        player->tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(heard.blocks, 1);
    // nginx logs the request once it has sent the whole body; the player's
    // passes after that run whatever the loader posted.
    for (int waits = 0; waits < 20000 && server->accessLog().find("GET /big.bin 200") == std::string::npos; ++waits)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int i = 0; i < 100; ++i) {
        player->tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(heard.blocks, 1);
    EXPECT_LT(heard.received, 2000000u);
    EXPECT_FALSE(heard.ended);
}

} // namespace
} // namespace coreplayer
