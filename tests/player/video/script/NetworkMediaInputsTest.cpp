// The stage video's network inputs against nginx on a loopback port: an
// open waits for the stream's permission, given on the player's thread by
// service(); a refusal opens nothing; closeAll() ends an open still
// waiting for its answer and a read in the middle of a slow download.

#include "player/video/script/NetworkMediaInputs.h"

#include "media/stream/core/PlatformVideoSurface.h"
#include "tests/net/urlloading/NginxServer.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>
#include <vector>

namespace coreplayer {
namespace {

namespace fs = std::filesystem;
using qnet::testing::NginxServer;

// The stream side: answers each question by 'allow', at once or (held)
// when release() runs.
class Stream final : public media::stream::PlatformVideoStream {
public:
    void platformStatus(const std::string&, const std::string&) override { }
    void platformMetadata(int32_t, int32_t, double) override { }
    void platformPlayComplete() override { }
    int32_t platformContentVersion() override { return 14; }
    uint32_t platformClockMs() override { return 0; }
    bool platformDeterministic() override { return true; }
    void platformRequestPermission(const std::string& url, std::function<void(bool)> answer) override
    {
        asked.push_back(url);
        if (hold)
            held.push_back(std::move(answer));
        else
            answer(allow(url));
    }
    std::function<bool(const std::string&)> allow = [](const std::string&) { return true; };
    bool hold = false;
    std::vector<std::string> asked;
    std::vector<std::function<void(bool)>> held;
};

// Runs service() on this thread until 'done' is ready (bounded).
template <typename T> T serviced(NetworkMediaInputs& inputs, Stream& stream, std::future<T>& done)
{
    for (int i = 0; i < 2000 && done.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready; ++i)
        inputs.service(&stream);
    return done.get();
}

class NetworkMediaInputsTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!NginxServer::available())
            GTEST_SKIP() << "nginx is not installed";
        const fs::path dir = fs::path(qx::test::temporaryPath("nginx"));
        server = std::make_unique<NginxServer>(dir, "location /slow/ { limit_rate 4k; alias " + (dir / "www").string() + "/; }");
        ASSERT_NE(server->port(), 0u);
        bytes.resize(256 << 10);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7 + i / 251);
        std::ofstream(server->root() / "blob.bin", std::ios::binary) << bytes;
    }
    std::unique_ptr<NginxServer> server;
    std::string bytes;
};

TEST_F(NetworkMediaInputsTest, OpensOnlyWhatTheStreamIsAllowed)
{
    NetworkMediaInputs inputs;
    Stream stream;
    stream.allow = [](const std::string& url) { return url.find("/blob.bin") != std::string::npos; };
    for (const auto& [path, allowed] : std::vector<std::pair<std::string, bool>> { { "/blob.bin", true }, { "/other.bin", false } }) {
        SCOPED_TRACE(path);
        const std::string url = server->url(path);
        auto opened = std::async(std::launch::async, [&] { return inputs.open(url); });
        std::unique_ptr<platform::MediaInput> input = serviced(inputs, stream, opened);
        ASSERT_EQ(input != nullptr, allowed);
        EXPECT_EQ(stream.asked.back(), url);
        if (input) {
            EXPECT_EQ(input->size(), int64_t(bytes.size()));
            std::string got(bytes.size(), '\0');
            int64_t at = 0, n;
            while ((n = input->read(reinterpret_cast<uint8_t*>(got.data()) + at, int64_t(got.size()) - at)) > 0)
                at += n;
            EXPECT_EQ(at, int64_t(bytes.size()));
            EXPECT_TRUE(got == bytes);
        }
    }
    // Without a stream to ask, nothing opens.
    auto orphan = std::async(std::launch::async, [&] { return inputs.open(server->url("/blob.bin")); });
    for (int i = 0; i < 2000 && orphan.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready; ++i)
        inputs.service(nullptr);
    EXPECT_EQ(orphan.get(), nullptr);
    EXPECT_EQ(server->accessLog().find("/other.bin"), std::string::npos) << server->accessLog();
}

// Closing answers an open whose question is still with the stream, and
// ends a read waiting in a slow download; an answer after that is lost.
TEST_F(NetworkMediaInputsTest, CloseEndsWaitingOpensAndReads)
{
    NetworkMediaInputs inputs;
    Stream stream;
    stream.hold = true;
    auto waiting = std::async(std::launch::async, [&] { return inputs.open(server->url("/blob.bin")); });
    for (int i = 0; i < 2000 && stream.held.empty(); ++i) {
        inputs.service(&stream);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(stream.held.size(), 1u);
    inputs.closeAll();
    EXPECT_EQ(waiting.get(), nullptr);
    stream.held.front()(true);

    stream.hold = false;
    auto slow = std::async(std::launch::async, [&] { return inputs.open(server->url("/slow/blob.bin")); });
    std::unique_ptr<platform::MediaInput> input = serviced(inputs, stream, slow);
    ASSERT_NE(input, nullptr);
    uint8_t first[64];
    ASSERT_GT(input->read(first, sizeof first), 0);
    std::atomic<int64_t> last { 1 };
    std::thread reader([&] {
        std::vector<uint8_t> chunk(bytes.size());
        int64_t n;
        while ((n = input->read(chunk.data(), int64_t(chunk.size()))) > 0) { }
        last = n;
    });
    inputs.closeAll();
    reader.join();
    EXPECT_LT(last.load(), 0) << "the read ended with an error, not the download's end";
}

} // namespace
} // namespace coreplayer
