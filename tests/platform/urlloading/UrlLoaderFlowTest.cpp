// Back-pressure on the loader's transfers, against nginx serving a body far
// larger than any bound: an owner that stops reporting what it handled stops
// the transfer within its delivery window, a pause limit stops it at a byte
// count, and either way the whole body arrives intact once receiving goes on.

#include "platform/urlloading/UrlLoader.h"
#include "tests/net/urlloading/NginxServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

using platform::UrlLoader;
using platform::UrlLoadEvent;
using platform::UrlLoadRequest;

namespace {

constexpr size_t kOneBlock = 16384;   // curl's largest block

class UrlLoaderFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qnet::testing::NginxServer::available())
            GTEST_SKIP() << "nginx is not installed";
        folder = std::filesystem::temp_directory_path() / ("urlloader-flow-" + std::to_string(getpid()));
        server = std::make_unique<qnet::testing::NginxServer>(folder, "");
        ASSERT_NE(server->port(), 0);
        body.resize(12 * 1024 * 1024 + 777);
        for (size_t i = 0; i < body.size(); ++i)
            body[i] = char((i * 2654435761u) >> 11);
        std::ofstream(server->root() / "big.bin", std::ios::binary) << body;
    }
    void TearDown() override
    {
        server.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // What the sink has received, read from the test's thread.
    struct Received {
        std::mutex lock;
        std::string bytes;
        bool finished = false;
        size_t size()
        {
            std::lock_guard<std::mutex> hold(lock);
            return bytes.size();
        }
        bool done()
        {
            std::lock_guard<std::mutex> hold(lock);
            return finished;
        }
    };

    // A sink that gathers the body and notes the finish.
    static UrlLoader::Sink sinkInto(std::shared_ptr<Received> received)
    {
        return [received](uint64_t, UrlLoadEvent event) {
            std::lock_guard<std::mutex> hold(received->lock);
            if (event.kind == UrlLoadEvent::Kind::Data)
                received->bytes += event.data;
            else if (event.kind == UrlLoadEvent::Kind::Finish)
                received->finished = true;
        };
    }

    static void waitFor(const std::function<bool()>& condition)
    {
        for (int waits = 0; waits < 10000 && !condition(); ++waits)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Whatever curl would still take in has time to come.
    static void letItRun() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

    std::filesystem::path folder;
    std::unique_ptr<qnet::testing::NginxServer> server;
    std::string body;
};

} // namespace

TEST_F(UrlLoaderFlow, ATransferStaysWithinItsDeliveryWindowUntilItsOwnerTakesMore)
{
    auto received = std::make_shared<Received>();
    UrlLoader loader(sinkInto(received));
    const int64_t window = 256 * 1024;
    UrlLoadRequest request;
    request.url = server->url("/big.bin");
    request.deliveryWindow = window;
    const uint64_t transfer = loader.start(request);

    // The owner takes nothing: the transfer stops at its window.
    waitFor([&] { return received->size() >= size_t(window); });
    letItRun();
    ASSERT_GE(received->size(), size_t(window));
    EXPECT_LE(received->size(), size_t(window) + kOneBlock);
    EXPECT_FALSE(received->done());

    // Taking what has come lets it go on, a window at a time, to the end.
    for (int rounds = 0; rounds < 20000 && !received->done(); ++rounds) {
        const size_t got = received->size();
        loader.taken(transfer, int64_t(got));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_LE(received->size(), got + size_t(window) + kOneBlock);
    }
    ASSERT_TRUE(received->done());
    EXPECT_TRUE(received->bytes == body) << "the body arrived altered: " << received->bytes.size() << " bytes";
}

TEST_F(UrlLoaderFlow, APauseLimitStopsATransferUntilItResumes)
{
    auto received = std::make_shared<Received>();
    const int64_t limit = 3 * 1024 * 1024;
    UrlLoader loader(sinkInto(received));
    UrlLoadRequest request;
    request.url = server->url("/big.bin");
    // Set before the transfer runs, the limit is never overrun.
    const uint64_t transfer = loader.start(request);
    loader.pauseAt(transfer, limit);
    waitFor([&] { return received->size() >= size_t(limit); });
    letItRun();
    ASSERT_GE(received->size(), size_t(limit));
    EXPECT_LE(received->size(), size_t(limit) + kOneBlock);
    EXPECT_FALSE(received->done());

    loader.resume(transfer);
    waitFor([&] { return received->done(); });
    ASSERT_TRUE(received->done());
    EXPECT_TRUE(received->bytes == body) << "the body arrived altered: " << received->bytes.size() << " bytes";
}
