// URLStream loads as movie code makes them, against nginx on loopback: the
// large blocks a closed stream held serve the loads after it, and every
// stream's bytes stay its own. A script reads part of one body into a
// ByteArray and closes the stream; two more streams then load at once,
// and every ByteArray holds exactly the bytes its own body has.

#include "net/bytestreams/LargeBlockPool.h"
#include "player/core/requests/PlayerRequests.h"
#include "tests/net/urlloading/NginxServer.h"
#include "tests/storage/files/script/FileStreamRun.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using qnet::LargeBlockPool;
using qnet::testing::NginxServer;

// Large enough for the stream's buffer to grow by blocks the pool keeps.
constexpr size_t kBodyBytes = (size_t(3) << 20) + 777;
constexpr uint32_t kEarlyBytes = 1 << 20;

std::string body(uint32_t seed)
{
    std::string bytes(kBodyBytes, '\0');
    std::mt19937 random(seed);
    for (char& b : bytes)
        b = char(random());
    return bytes;
}

std::string bytesOf(Atom array)
{
    const ByteArray* bytes = atomPointer<ByteArrayObject>(array)->array();
    return std::string(reinterpret_cast<const char*>(bytes->buffer().getData()), bytes->length());
}

class URLStreamBlocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!NginxServer::available())
            GTEST_SKIP() << "nginx is not installed";
        folder = std::filesystem::path(::testing::TempDir()) / "url-stream-blocks";
        server = std::make_unique<NginxServer>(folder / "nginx", "");
        ASSERT_NE(server->port(), 0) << "nginx did not start";
        for (int i = 0; i < 3; ++i) {
            bodies.push_back(body(uint32_t(40 + i)));
            std::ofstream(server->root() / (std::to_string(i) + ".bin"), std::ios::binary) << bodies.back();
        }
    }
    void TearDown() override
    {
        server.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // A stream kept by the script that loads body 'i' and logs its end.
    Atom load(StreamRun& run, int i)
    {
        Atom stream = run.keep(run.bound.call("makeURLStream"));
        for (const char* type : {"complete", "ioError"})
            run.bound.call("listen", {stream, run.text(type)});
        run.call(stream, "load", {run.bound.call("request", {run.text(server->url("/" + std::to_string(i) + ".bin"))})});
        return stream;
    }
    // Serves the loader queue and the player's messages until 'count'
    // loads have ended (false after ten seconds).
    bool serveUntilEnded(StreamRun& run, size_t count)
    {
        for (int round = 0; round < 10000; ++round) {
            run.bound.player()->requests().drainLoaderStreams(false);
            run.bound.player()->serviceAsyncMessages(1000);
            if (run.events().size() >= count)
                return true;
            ::usleep(1000);
        }
        return false;
    }
    // What is left in 'stream', read through readBytes into a new ByteArray.
    Atom readRest(StreamRun& run, Atom stream)
    {
        Atom array = run.keep(run.bound.call("makeBytes"));
        run.call(stream, "readBytes", {array});
        return array;
    }

    std::filesystem::path folder;
    std::unique_ptr<NginxServer> server;
    std::vector<std::string> bodies;
};

TEST_F(URLStreamBlocks, BytesReadStayWhenAClosedStreamsBlocksServeTheNextLoads)
{
    StreamRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        LargeBlockPool::drain();
        Atom first = load(run, 0);
        ASSERT_TRUE(serveUntilEnded(run, 1));
        ASSERT_EQ(run.events(), std::vector<std::string> {"complete"});
        Atom early = run.keep(run.bound.call("makeBytes"));
        run.call(first, "readBytes", {early, run.number(0), run.number(kEarlyBytes)});
        run.call(first, "close");
        const size_t kept = LargeBlockPool::pooledBytes();
        ASSERT_GT(kept, size_t(1) << 20) << "the closed stream's blocks are kept";

        run.clearLog();
        Atom second = load(run, 1);
        Atom third = load(run, 2);
        ASSERT_TRUE(serveUntilEnded(run, 2));
        EXPECT_EQ(run.events(), (std::vector<std::string> {"complete", "complete"}));
        EXPECT_LT(LargeBlockPool::pooledBytes(), kept) << "the new loads took kept blocks";
        for (auto [stream, i] : {std::pair {second, 1}, std::pair {third, 2}}) {
            SCOPED_TRACE(i);
            EXPECT_EQ(run.numberOf(run.get(stream, "bytesAvailable")), double(kBodyBytes));
            const std::string read = bytesOf(readRest(run, stream));
            EXPECT_TRUE(read == bodies[size_t(i)]) << "the stream read back " << read.size() << " bytes, altered";
        }
        const std::string earlyBytes = bytesOf(early);
        EXPECT_TRUE(earlyBytes == bodies[0].substr(0, kEarlyBytes)) << "the bytes read before the close changed";
        for (Atom stream : {second, third})
            run.call(stream, "close");
    });
}

} // namespace
} // namespace coreplayer::test
