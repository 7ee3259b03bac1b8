// The loader's idle limit against the Python test server on loopback: a
// server that never answers, one that stops after its headers and one that
// stops half-way through its body each fail the transfer with curl's
// time-out code once the limit passes without a byte; a server that sends
// in pieces with pauses shorter than the limit completes.

#include "platform/urlloading/UrlLoader.h"
#include "tests/net/urlloading/HttpTestServer.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>
#include <unistd.h>

namespace platform {
namespace {

using qnet::testing::HttpTestServer;

// What one transfer ended with, awaited from the test's thread.
struct Outcome {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    UrlLoadEvent::Kind kind = UrlLoadEvent::Kind::Finish;
    int32_t code = 0;
    size_t bytes = 0;
    std::vector<int32_t> responses;  // the status of each response, in order

    UrlLoader::Sink sink()
    {
        return [this](uint64_t, UrlLoadEvent event) {
            std::lock_guard<std::mutex> hold(lock);
            if (event.kind == UrlLoadEvent::Kind::Response)
                responses.push_back(event.status);
            if (event.kind == UrlLoadEvent::Kind::Data)
                bytes += event.data.size();
            if (event.kind == UrlLoadEvent::Kind::Finish || event.kind == UrlLoadEvent::Kind::Failure) {
                kind = event.kind;
                code = event.code;
                done = true;
                ended.notify_all();
            }
        };
    }
    // False when the transfer has not ended within 'bound'.
    bool await(std::chrono::seconds bound)
    {
        std::unique_lock<std::mutex> hold(lock);
        return ended.wait_for(hold, bound, [this] { return done; });
    }
};

class UrlLoaderIdle : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("urlloader-idle-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        server = std::make_unique<HttpTestServer>(HTTP_TEST_SERVER, folder / "server");
        ASSERT_NE(server->port(), 0u) << "python3 http.server could not be started";
    }
    void TearDown() override
    {
        server.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path folder;
    std::unique_ptr<HttpTestServer> server;
};

TEST_F(UrlLoaderIdle, AStalledServerFailsTheTransferOnceItsIdleLimitPasses)
{
    const std::filesystem::path pieces = folder / "pieces.bin";
    std::ofstream(pieces, std::ios::binary) << std::string(4000, 'p');
    struct Case {
        const char* name;
        std::string path;
        int64_t idleMs;
        UrlLoadEvent::Kind kind;
        size_t bytes;
        std::vector<int32_t> responses;
    };
    // A response whose body never comes is still delivered, once, before
    // the failure: its owner opens the load and hears its status.
    const Case cases[] = {
        {"never answers", "/silent", 300, UrlLoadEvent::Kind::Failure, 0, {}},
        {"stops after its headers", "/headers-silent", 300, UrlLoadEvent::Kind::Failure, 0, {200}},
        {"stops half-way through its body", "/slowdata?size=100000", 300, UrlLoadEvent::Kind::Failure, 50000, {200}},
        {"pauses 0.2 s between pieces", "/pieces?size=1000&file=" + pieces.string(), 1500,
         UrlLoadEvent::Kind::Finish, 4000, {200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome;
        UrlLoader loader(outcome.sink());
        UrlLoadRequest request;
        request.url = server->url(c.path);
        request.idleTimeoutMs = c.idleMs;
        loader.start(request);
        ASSERT_TRUE(outcome.await(std::chrono::seconds(30)));
        EXPECT_EQ(outcome.kind, c.kind);
        if (c.kind == UrlLoadEvent::Kind::Failure) {
            EXPECT_EQ(outcome.code, int32_t(CURLE_OPERATION_TIMEDOUT));
        }
        EXPECT_EQ(outcome.bytes, c.bytes);
        EXPECT_EQ(outcome.responses, c.responses);
    }
}

} // namespace
} // namespace platform
