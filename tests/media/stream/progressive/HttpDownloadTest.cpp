// A progressive source fed by real downloads from nginx on a loopback port
// (its configuration made here; also throttled by limit_rate) over the
// platform's URL loader, against the same KMX file read through file: and
// app:/ URLs: the same status order and the same messages. A 404 is
// StreamNotFound. streamprobe play prints the same for all three URLs. The
// file holds ffmpeg's H.263-style pictures and lame's
// MP3 frames. MP4 files ffmpeg makes (H.264 and AAC, the movie box first
// and last) downloaded by streamprobe play give the messages streamprobe
// mp4 makes from the file. The length handed to the source is the
// announced Content-Length whatever the case of its name, and 0 for a
// download that announces none (the data server serves both).

#include "media/stream/progressive/ProgressivePlaybackSource.h"
#include "platform/files/CTFileManager.h"
#include "platform/files/FileURL.h"
#include "media/stream/progressive/HeadlessStreamHost.h"
#include "media/stream/progressive/LoaderFeed.h"
#include "tests/media/stream/play/KmxFixtures.h"
#include "tests/net/urlloading/NginxServer.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

namespace media::stream {
namespace {

using test::Bytes;

struct Recorder final : HeadlessStreamHost {
    using HeadlessStreamHost::HeadlessStreamHost;
    void dispatchStatus(const std::string& code, const std::string&, const std::string&) override
    {
        statuses.push_back(code);
    }
    void receiveTag(std::unique_ptr<KmxTag> tag) override
    {
        // kind, time and a hash of the payload per message.
        uint64_t hash = 1469598103934665603ull;
        for (uint32_t i = 0; i < tag->dataSize(); ++i)
            hash = (hash ^ tag->data()[i]) * 1099511628211ull;
        messages.push_back(std::to_string(tag->kind()) + "@" + std::to_string(tag->timestamp()) + "#"
            + std::to_string(hash));
    }
    void receiveDataTag(std::unique_ptr<KmxTag>) override { }
    void closeStream() override { ++closes; }

    std::vector<std::string> statuses;
    std::vector<std::string> messages;
    int closes = 0;
};

struct Played {
    std::vector<std::string> statuses;
    std::vector<std::string> messages;
};

// Status steps every millisecond until Play.Stop or StreamNotFound, with
// 'feed' run first in each (bounded: 60 s).
template <class Feed>
Played play(Recorder& host, ProgressivePlaybackSource* source, Feed feed)
{
    for (int step = 0; step < 60000; ++step) {
        feed();
        source->processStatus();
        if (!host.statuses.empty()
            && (host.statuses.back() == "NetStream.Play.Stop" || host.statuses.back() == "NetStream.Play.StreamNotFound"))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    source->release();
    return { host.statuses, host.messages };
}

// A download through the loader; its events are handed to the source on
// this (the main) thread, as the player's loader does.
Played download(const std::string& sandbox, int version, const std::string& url)
{
    Recorder host(sandbox);
    auto* source = new ProgressivePlaybackSource(host, version);
    LoaderFeed feed(*source, url);
    return play(host, source, [&] { feed.pump(); });
}

Played local(const std::string& sandbox, int version, const std::string& url)
{
    Recorder host(sandbox);
    auto* source = new ProgressivePlaybackSource(host, version);
    source->requestLocalFile(url);
    return play(host, source, [] { });
}

class HttpDownloads : public ::testing::Test {
protected:
    HttpDownloads()
        : sandbox(qx::test::temporaryPath("sandbox"))
        , files(sandbox)
    {
        EXPECT_TRUE(files.createLayout());
    }

    // The encoded clip, made in this test's own folder.
    void writeClip()
    {
        auto tags = test::interleave(test::encodedAudioTags("tone", 1500), test::encodedVideoTags("pattern", 30));
        Bytes file = test::writeKmxFile(tags, 5);
        std::ofstream(files.bundleDirectory() + "/clip.kmx", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }

    std::unique_ptr<qnet::testing::NginxServer> serve(const std::string& locations)
    {
        auto server = std::make_unique<qnet::testing::NginxServer>(
            std::filesystem::path(qx::test::temporaryPath("nginx")), locations);
        if (std::filesystem::exists(files.bundleDirectory() + "/clip.kmx"))
            std::filesystem::copy_file(files.bundleDirectory() + "/clip.kmx", server->root() / "clip.kmx");
        return server;
    }

    std::string sandbox;
    platform::CTFileManager files;
};

#define REQUIRE_NGINX()                                                                                            \
    if (!qnet::testing::NginxServer::available())                                                                  \
    GTEST_SKIP() << "nginx is not installed"

TEST_F(HttpDownloads, ADownloadPlaysAsTheLocalFileDoes)
{
    REQUIRE_NGINX();
    writeClip();
    auto server = serve("location /slow/ { alias " + (std::filesystem::path(qx::test::temporaryPath("nginx")) / "www").string()
        + "/; limit_rate 16k; }\n");
    ASSERT_NE(server->port(), 0u);
    for (int version : { 10, 11 }) {
        Played file = local(sandbox, version, platform::pathToFileURL(files.bundleDirectory() + "/clip.kmx"));
        Played app = local(sandbox, version, "app:/clip.kmx");
        Played http = download(sandbox, version, server->url("/clip.kmx"));
        Played slow = download(sandbox, version, server->url("/slow/clip.kmx"));
        std::vector<std::string> order = { "NetStream.Play.Start" };
        if (version == 10)
            order.push_back("NetStream.Buffer.Flush");
        order.push_back("NetStream.Play.Stop");
        EXPECT_EQ(file.statuses, order) << version;
        EXPECT_GT(file.messages.size(), 60u);
        for (const Played* other : { &app, &http, &slow }) {
            EXPECT_EQ(other->statuses, order) << version;
            EXPECT_EQ(other->messages, file.messages) << version;
        }
    }
    std::string log = server->accessLog();
    EXPECT_NE(log.find("GET /slow/clip.kmx 200"), std::string::npos) << log;
}

TEST_F(HttpDownloads, A404IsStreamNotFound)
{
    REQUIRE_NGINX();
    auto server = serve("");
    ASSERT_NE(server->port(), 0u);
    Played missing = download(sandbox, 11, server->url("/none.kmx"));
    EXPECT_EQ(missing.statuses, std::vector<std::string> { "NetStream.Play.StreamNotFound" });
    EXPECT_TRUE(missing.messages.empty());
}

TEST(LoaderFeedLength, IsTheContentLengthWhateverTheCaseOfItsName)
{
    struct Case {
        const char* headers;
        int64_t total;
    };
    const Case cases[] = {
        { "Content-Length: 120\r\n", 120 },
        { "content-length: 120\r\n", 120 },
        { "CONTENT-LENGTH: 7\r\n", 7 },
        { "Content-Type: video/x-kmx\r\nContent-Length: 9\r\n", 9 },
        // Another header whose name ends the same way is not it.
        { "X-Content-Length: 5\r\n", 0 },
        { "Content-Length: 12x\r\n", 12 },
        { "Content-Length: none\r\n", 0 },
        { "Content-Length: 99999999999999999999999\r\n", 0 },
        { "", 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoaderFeed::announcedLength(c.headers), c.total) << c.headers;
}

TEST_F(HttpDownloads, TheTotalIsTheAnnouncedLengthInAnyCaseAndZeroWhenNoneIsAnnounced)
{
    writeClip();
    const std::string control = qx::test::temporaryPath("data-server");
    std::filesystem::create_directories(control);
    std::filesystem::copy_file(files.bundleDirectory() + "/clip.kmx", control + "/clip.kmx");
    const int64_t size = int64_t(std::filesystem::file_size(control + "/clip.kmx"));
    qx::test::LoopbackServer server([&](uint16_t port) {
        return qx::test::ChildOptions { .argv = { "python3", DATA_SERVER, std::to_string(port), control } };
    });
    ASSERT_NE(server.port(), 0);
    const Played file = local(sandbox, 11, platform::pathToFileURL(files.bundleDirectory() + "/clip.kmx"));
    ASSERT_GT(file.messages.size(), 60u);
    struct Case {
        const char* path;
        int64_t total;
    };
    const Case cases[] = {
        { "/files/clip.kmx", size },
        { "/lower/clip.kmx", size },
        { "/unsized/clip.kmx", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Recorder host(sandbox);
        auto* source = new ProgressivePlaybackSource(host, 11);
        LoaderFeed feed(*source, "http://127.0.0.1:" + std::to_string(server.port()) + c.path);
        // The length after each pump that handed something over.
        std::set<int64_t> totals;
        Played http = play(host, source, [&] {
            if (feed.pump())
                totals.insert(feed.total());
        });
        EXPECT_EQ(totals, std::set<int64_t> { c.total });
        // Known or not, the whole file plays.
        EXPECT_EQ(http.statuses, file.statuses);
        EXPECT_EQ(http.messages, file.messages);
    }
}

} // namespace
} // namespace media::stream

namespace media::stream {
namespace {

// The lines of 'text' that start with 'prefix', in order.
std::string linesStarting(const std::string& text, const std::string& prefix)
{
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        if (line.rfind(prefix, 0) == 0)
            out += line + "\n";
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

TEST_F(HttpDownloads, AnMp4DownloadPlaysTheMessagesOfTheFile)
{
    REQUIRE_NGINX();
    auto server = serve("location /slow/ { alias " + (std::filesystem::path(qx::test::temporaryPath("nginx")) / "www").string()
        + "/; limit_rate 64k; }\n");
    ASSERT_NE(server->port(), 0u);
    for (const std::string flags : { "", "-movflags +faststart" }) {
        const std::string name = flags.empty() ? "moov-last.mp4" : "moov-first.mp4";
        const std::string path = (server->root() / name).string();
        ASSERT_EQ(qx::test::shell("ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i testsrc=size=320x240:rate=25 "
                      "-f lavfi -i sine=frequency=440:sample_rate=44100 -t 3 -c:v libx264 -g 15 -bf 2 -c:a aac "
                      + flags + " '" + path + "' -y"),
            0);
        // What the MP4 reader makes of the whole file, as play prints it.
        qx::test::CommandRun whole = qx::test::runCommand("STREAMPROBE", "mp4 '" + path + "'");
        ASSERT_EQ(whole.status, 0) << whole.out.substr(0, 400);
        std::string want;
        const std::regex message(R"re(\{"type":(\d+),"time":(\d+),"size":(\d+),"hash":"([0-9a-f]{8})")re");
        for (auto it = std::sregex_iterator(whole.out.begin(), whole.out.end(), message); it != std::sregex_iterator();
             ++it)
            want += "message " + (*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str() + " " + (*it)[4].str() + "\n";
        ASSERT_GT(want.size(), 100u * 20) << name;
        for (const std::string& url : { server->url("/" + name), server->url("/slow/" + name) }) {
            qx::test::CommandRun http = qx::test::runCommand("STREAMPROBE", "play '" + url + "'");
            EXPECT_EQ(http.status, 0) << http.out.substr(0, 400);
            EXPECT_EQ(linesStarting(http.out, "message "), want) << url;
            EXPECT_EQ(linesStarting(http.out, "status "),
                "status NetStream.Play.Start status\nstatus NetStream.Play.Stop status\n")
                << url;
        }
    }
    std::string log = server->accessLog();
    EXPECT_NE(log.find("GET /slow/moov-last.mp4 200"), std::string::npos) << log;
}

TEST_F(HttpDownloads, StreamprobePlayPrintsTheSameForEveryWayIn)
{
    REQUIRE_NGINX();
    writeClip();
    auto server = serve("location /slow/ { alias " + (std::filesystem::path(qx::test::temporaryPath("nginx")) / "www").string()
        + "/; limit_rate 32k; }\n");
    ASSERT_NE(server->port(), 0u);
    const std::string file = platform::pathToFileURL(files.bundleDirectory() + "/clip.kmx");
    qx::test::CommandRun local = qx::test::runCommand("STREAMPROBE", "play '" + file + "' --content-version 10");
    ASSERT_EQ(local.status, 0) << local.out;
    EXPECT_NE(local.out.find("status NetStream.Play.Start status\n"), std::string::npos) << local.out;
    EXPECT_NE(local.out.find("status NetStream.Buffer.Flush status\nstatus NetStream.Play.Stop status\n"),
        std::string::npos) << local.out;
    for (const std::string& url : { server->url("/clip.kmx"), server->url("/slow/clip.kmx") }) {
        qx::test::CommandRun http = qx::test::runCommand("STREAMPROBE", "play '" + url + "' --content-version 10");
        EXPECT_EQ(http.status, 0) << http.out;
        // Message lines and status lines each in the same order (how they
        // interleave depends on when the bytes arrived).
        EXPECT_EQ(linesStarting(http.out, "message "), linesStarting(local.out, "message ")) << url;
        EXPECT_EQ(linesStarting(http.out, "status "), linesStarting(local.out, "status ")) << url;
    }
    qx::test::CommandRun app = qx::test::runCommand("STREAMPROBE", "play app:/clip.kmx --sandbox '" + sandbox + "'");
    EXPECT_EQ(app.status, 0) << app.out;
    qx::test::CommandRun missing = qx::test::runCommand("STREAMPROBE", "play '" + server->url("/none.kmx") + "'");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "status NetStream.Play.StreamNotFound error\n");
}

} // namespace
} // namespace media::stream
