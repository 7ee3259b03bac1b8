// The platform player's http inputs against nginx on a loopback port: the
// bytes, the length and ranged seeks; refusals and a stalled server; a
// close during a download; and a movie and a playlist played over http
// showing the same pictures as ffmpeg's decode.

#include "platform/mediaplayer/HttpMediaInput.h"
#include "platform/mediaplayer/PlatformMediaPlayer.h"
#include "tests/net/sockets/LoopbackPeers.h"
#include "tests/net/urlloading/NginxServer.h"
#include "tests/net/script/sockets/TlsTestServer.h"
#include "tests/platform/mediaplayer/MediaFixtures.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>

namespace {

namespace fs = std::filesystem;
using namespace platform;
using namespace platform::test;
using qnet::testing::NginxServer;

#define NEED_NGINX()                                                                                               \
    if (!NginxServer::available())                                                                                 \
    GTEST_SKIP() << "nginx is not installed"

fs::path folder() { return fs::path(qx::test::temporaryPath("")); }

std::string randomBytes(size_t count)
{
    std::mt19937 random(285);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = char(random());
    return bytes;
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readAll(MediaInput& input, int64_t chunk)
{
    std::string out;
    std::vector<uint8_t> buffer(static_cast<size_t>(chunk));
    for (;;) {
        const int64_t got = input.read(buffer.data(), chunk);
        if (got <= 0) {
            EXPECT_EQ(got, 0) << "the read failed after " << out.size() << " bytes";
            return out;
        }
        out.append(reinterpret_cast<const char*>(buffer.data()), size_t(got));
    }
}

std::unique_ptr<NginxServer> serve(const std::string& locations)
{
    auto server = std::make_unique<NginxServer>(folder() / "nginx", locations);
    EXPECT_NE(server->port(), 0);
    return server;
}

// A body larger than the delivery window arrives whole and in order; a
// ranged seek back and forth reads the bytes at the target.
TEST(HttpMediaInput, ReadsAndSeeksThroughRangedRequests)
{
    NEED_NGINX();
    const std::string bytes = randomBytes(3 << 20);
    auto server = serve("location /norange/ { max_ranges 0; alias " + (folder() / "nginx/www/").string() + "; }");
    ASSERT_NE(server->port(), 0);
    writeFile(server->root() / "blob.bin", bytes);
    HttpInputLimits limits;
    limits.window = 64 << 10;
    HttpMediaInputs inputs(limits);

    std::unique_ptr<MediaInput> input = inputs.open(server->url("/blob.bin"));
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->size(), int64_t(bytes.size()));
    EXPECT_TRUE(input->seekable());
    EXPECT_TRUE(readAll(*input, 7000) == bytes);

    for (int64_t at : { int64_t(1234567), int64_t(10), int64_t(bytes.size() - 5), int64_t(2 << 20) }) {
        SCOPED_TRACE(at);
        ASSERT_TRUE(input->seek(at));
        uint8_t got[5] = {};
        ASSERT_EQ(input->read(got, 5), 5);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(got), 5), bytes.substr(size_t(at), 5));
    }
    EXPECT_NE(server->accessLog().find("range=\"bytes=1234567-\""), std::string::npos) << server->accessLog();
    // At the end reads nothing more; past it is refused; back again reads.
    uint8_t byte = 0;
    ASSERT_TRUE(input->seek(int64_t(bytes.size())));
    EXPECT_EQ(input->read(&byte, 1), 0);
    EXPECT_FALSE(input->seek(int64_t(bytes.size()) + 1));
    ASSERT_TRUE(input->seek(3));
    ASSERT_EQ(input->read(&byte, 1), 1);
    EXPECT_EQ(char(byte), bytes[3]);

    // Without ranges the input reads, but only forward within what came.
    std::unique_ptr<MediaInput> plain = inputs.open(server->url("/norange/blob.bin"));
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->seekable());
    EXPECT_FALSE(plain->seek(2 << 20));
    EXPECT_TRUE(readAll(*plain, 65536) == bytes);
}

// Each of these reads as an error, within the read's bound.
TEST(HttpMediaInput, RefusalsAndStallsReadAsErrors)
{
    NEED_NGINX();
    auto server = serve("location /moved { return 302 /blob.bin; }\nlocation /denied { return 403; }");
    ASSERT_NE(server->port(), 0);
    writeFile(server->root() / "blob.bin", "abc");

    // A server that takes connections and never answers.
    const qnet::testing::Listener listener("127.0.0.1", false);
    ASSERT_GE(listener.descriptor(), 0);
    const std::string stalled = "http://127.0.0.1:" + std::to_string(listener.port()) + "/never";

    HttpInputLimits limits;
    limits.waitMs = 700;
    limits.idleTimeoutMs = 60000;
    HttpMediaInputs inputs(limits);
    const struct {
        const char* name;
        std::string url;
    } cases[] = {
        { "missing", server->url("/missing.bin") },
        { "forbidden", server->url("/denied") },
        { "redirect (not followed)", server->url("/moved") },
        { "nothing listening", "http://127.0.0.1:1/x" },
        { "stalled server", stalled },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<MediaInput> input = inputs.open(c.url);
        ASSERT_NE(input, nullptr);
        uint8_t byte = 0;
        EXPECT_LT(input->read(&byte, 1), 0);
        EXPECT_FALSE(input->seekable());
        EXPECT_EQ(input->size(), -1);
        // Only the redirect tells where it leads (nginx writes it whole).
        EXPECT_EQ(inputs.redirection(*input), c.url == server->url("/moved") ? server->url("/blob.bin") : "");
    }
}

// https through nginx with certificates made for the run: a server the
// trust file does not vouch for (another CA, an expired certificate, one
// naming another host) reads as an error before any byte; the trusted
// one reads the body whole and seeks with ranged requests, as over http.
TEST(HttpMediaInput, ReadsOverTlsOnlyFromATrustedServer)
{
    NEED_NGINX();
    coreplayer::test::TestCertificates certificates(folder() / "certificates");
    ASSERT_TRUE(certificates.made()) << "the test certificates could not be made";
    const std::string bytes = randomBytes(1 << 20);
    HttpInputLimits limits;
    limits.window = 64 << 10;
    limits.waitMs = 5000;
    HttpMediaInputs inputs(limits);

    for (const char* untrusted : { "unknownca", "expired", "otherhost" }) {
        SCOPED_TRACE(untrusted);
        const std::string stem = (certificates.folder() / untrusted).string();
        NginxServer server(folder() / (std::string("nginx-") + untrusted), "", stem + ".pem", stem + ".key");
        ASSERT_NE(server.port(), 0);
        writeFile(server.root() / "blob.bin", bytes);
        std::unique_ptr<MediaInput> input = inputs.open(server.url("/blob.bin"));
        ASSERT_NE(input, nullptr);
        uint8_t byte = 0;
        EXPECT_LT(input->read(&byte, 1), 0);
        EXPECT_EQ(input->size(), -1);
        EXPECT_EQ(server.accessLog(), "") << "the request went past the handshake";
    }

    const std::string stem = (certificates.folder() / "good").string();
    NginxServer server(folder() / "nginx-good", "", stem + ".pem", stem + ".key");
    ASSERT_NE(server.port(), 0);
    writeFile(server.root() / "blob.bin", bytes);
    ASSERT_EQ(server.url("/blob.bin").rfind("https://", 0), 0u);
    std::unique_ptr<MediaInput> input = inputs.open(server.url("/blob.bin"));
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->size(), int64_t(bytes.size()));
    EXPECT_TRUE(input->seekable());
    EXPECT_TRUE(readAll(*input, 5000) == bytes);
    ASSERT_TRUE(input->seek(777777));
    uint8_t got[4] = {};
    ASSERT_EQ(input->read(got, 4), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(got), 4), bytes.substr(777777, 4));
    EXPECT_NE(server.accessLog().find("range=\"bytes=777777-\""), std::string::npos) << server.accessLog();
}

// Closing ends a read that waits on a stalled transfer, though its bound
// is far away, and a read of a running download; later inputs read again.
TEST(HttpMediaInput, CloseEndsReadsWithoutWaitingForTheirBound)
{
    NEED_NGINX();
    const std::string bytes = randomBytes(2 << 20);
    auto server = serve("location /slow/ { limit_rate 20k; alias " + (folder() / "nginx/www/").string() + "; }");
    ASSERT_NE(server->port(), 0);
    writeFile(server->root() / "blob.bin", bytes);
    HttpInputLimits limits;
    limits.waitMs = 600000;
    HttpMediaInputs inputs(limits);
    std::unique_ptr<MediaInput> input = inputs.open(server->url("/slow/blob.bin"));
    ASSERT_NE(input, nullptr);
    uint8_t buffer[256];
    ASSERT_GT(input->read(buffer, sizeof buffer), 0);
    std::atomic<int64_t> last { 1 };
    std::thread reader([&] {
        std::vector<uint8_t> chunk(1 << 20);
        int64_t got;
        while ((got = input->read(chunk.data(), int64_t(chunk.size()))) > 0) { }
        last = got;
    });
    inputs.closeAll();
    reader.join();
    EXPECT_LT(last.load(), 0);
    EXPECT_FALSE(input->seek(0));

    std::unique_ptr<MediaInput> again = inputs.open(server->url("/blob.bin"));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(readAll(*again, 65536) == bytes);
}

// The player's inputs over http: http URLs by the set, nothing else.
class HttpOpener final : public MediaInputOpener {
public:
    std::unique_ptr<MediaInput> open(const std::string& url) override
    {
        return url.rfind("http://", 0) == 0 ? inputs.open(url) : nullptr;
    }
    HttpMediaInputs inputs;
};

std::vector<uint8_t> joined(const VideoPicture& picture)
{
    std::vector<uint8_t> yuv;
    for (const auto& plane : picture.planes)
        yuv.insert(yuv.end(), plane.begin(), plane.end());
    return yuv;
}

TEST(HttpMediaInput, PlayerShowsFfmpegsPicturesOverHttp)
{
    NEED_NGINX();
    constexpr int32_t kWidth = 96, kHeight = 64, kWait = 5000;
    auto server = serve("");
    ASSERT_NE(server->port(), 0);
    const fs::path www = server->root();
    ASSERT_TRUE(makeMp4((www / "index-last.mp4").string(), kWidth, kHeight, 2.0, false));
    fs::create_directories(www / "hls");
    ASSERT_TRUE(makeHls((www / "hls/live.m3u8").string(), kWidth, kHeight, 2.0));
    for (const char* path : { "/index-last.mp4", "/hls/live.m3u8" }) {
        SCOPED_TRACE(path);
        const std::string file = (www / (path + 1)).string();
        const std::vector<ReferencePicture> reference = referencePictures(file, kWidth, kHeight);
        ASSERT_GE(reference.size(), 40u);
        HttpOpener opener;
        std::atomic<double> now { 0 };
        PlatformMediaPlayer player(opener, [&now] { return now.load(); });
        player.open(server->url(path));
        ASSERT_EQ(player.waitUntilSettled(kWait), PlatformMediaPlayer::Status::ReadyToPlay) << player.errorText();
        EXPECT_NEAR(player.durationMs(), probeMovie(file).durationMs, 1.0);
        player.play();
        // A segmented stream's first picture may come after its first audio.
        const double first = reference.front().timeMs;
        for (double t : { first, 520.0, 1010.0, 1900.0 }) {
            now = t;
            VideoPicture picture;
            ASSERT_TRUE(player.videoFrameAt(t, picture, kWait)) << t;
            const ReferencePicture* due = referenceAt(reference, t);
            ASSERT_NE(due, nullptr);
            EXPECT_NEAR(picture.timeMs, due->timeMs, 0.5) << t;
            EXPECT_TRUE(joined(picture) == due->yuv) << "the picture at " << t << " ms differs from ffmpeg's";
        }
    }
}

} // namespace
