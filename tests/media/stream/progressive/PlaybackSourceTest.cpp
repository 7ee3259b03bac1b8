// The progressive source over real files and downloads fed in pieces: the
// status events in their order by content version, the messages moved into
// the stream, a missing local file picked up by the retry, the hand-over to
// the platform player, the statuses a seek defers or drops, the preload's
// data-only delivery, and a worker thread played to the end and destroyed
// while it runs.

#include "media/stream/progressive/ProgressivePlaybackSource.h"
#include "platform/files/CTFileManager.h"
#include "platform/files/FileURL.h"
#include "tests/media/stream/play/KmxFixtures.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace media::stream {
namespace {

using test::Bytes;
using test::FileTag;

struct Host final : ProgressiveStreamHost {
    Host()
        : root(qx::test::temporaryPath("sandbox"))
        , files(root)
    {
        EXPECT_TRUE(files.createLayout());
    }
    void dispatchStatus(const std::string& code, const std::string& level, const std::string& details) override
    {
        std::lock_guard<std::mutex> hold(statusLock);
        statuses.push_back(code + (level == "error" ? " error" : "") + (details.empty() ? "" : " " + details));
        if (releaseOn == code && source) {
            auto* s = source;
            source = nullptr;
            s->release();
        }
    }
    std::recursive_mutex& playbackLock() override { return playback; }
    uint32_t bufferTargetMs() override { return target; }
    uint32_t bufferedMs(bool) override { return buffered; }
    bool noDecoder() override { return true; }
    uint32_t audioSpanMs() override { return 0; }
    bool audioQueued() override { return false; }
    bool forcesIntake() override { return false; }
    void receiveTag(std::unique_ptr<KmxTag> tag) override
    {
        times.push_back(tag->timestamp());
        order.push_back((tag->kind() == KmxTag::kData ? "data@" : "media@") + std::to_string(tag->timestamp()));
    }
    void receiveDataTag(std::unique_ptr<KmxTag> tag) override
    {
        data.push_back(tag->dataSize() == 0 ? "marker" : "data@" + std::to_string(tag->timestamp()));
        order.push_back(data.back());
    }
    void markEndOfStream() override { ++endMarks; }
    void endOfStreamReached() override { }
    void wakeIntake() override { }
    void closeStream() override { ++closes; }
    void playWithPlatformPlayer(const std::string& url) override { handedOver.push_back(url); }
    bool platformVideoSurface() override { return surface; }
    std::string sandboxRoot() override { return root; }

    std::vector<std::string> takeStatuses()
    {
        std::lock_guard<std::mutex> hold(statusLock);
        return std::move(statuses);
    }

    std::string root;
    platform::CTFileManager files;
    std::recursive_mutex playback;
    std::mutex statusLock;
    std::vector<std::string> statuses;
    std::vector<uint32_t> times;
    std::vector<std::string> data;
    // Media and data messages as they reached the stream.
    std::vector<std::string> order;
    std::vector<std::string> handedOver;
    uint32_t target = 100;
    uint32_t buffered = 0;
    int endMarks = 0, closes = 0;
    bool surface = false;
    std::string releaseOn;
    ProgressivePlaybackSource* source = nullptr;
};

Bytes pictures(int count)
{
    std::vector<FileTag> tags;
    for (int i = 0; i < count; ++i) {
        FileTag tag;
        tag.kind = KmxTag::kVideo;
        tag.time = uint32_t(i * 40);
        tag.payload = { uint8_t(i % 3 == 0 ? 0x12 : 0x22), 0x55, uint8_t(i) };
        tags.push_back(tag);
    }
    return test::writeKmxFile(tags, 1);
}

std::vector<uint32_t> expectedTimes(int count)
{
    std::vector<uint32_t> out;
    for (int i = 0; i < count; ++i)
        out.push_back(uint32_t(i * 40));
    return out;
}

// Inline passes and status steps until Play.Stop (bounded).
std::vector<std::string> playInline(Host& host, ProgressivePlaybackSource& source)
{
    std::vector<std::string> all;
    for (int step = 0; step < 400; ++step) {
        source.runPass();
        source.processStatus();
        for (std::string& s : host.takeStatuses())
            all.push_back(std::move(s));
        if (!all.empty() && all.back() == "NetStream.Play.Stop")
            break;
    }
    return all;
}

std::string writeFile(Host& host, const std::string& name, const Bytes& bytes)
{
    std::string path = host.files.documentsDirectory() + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

TEST(ProgressivePlaybackSource, ALocalFilePlaysWithItsStatusesByVersion)
{
    struct Case {
        int version;
        std::vector<std::string> statuses;
    } cases[] = {
        { 10, { "NetStream.Play.Start", "NetStream.Buffer.Flush", "NetStream.Play.Stop" } },
        { 11, { "NetStream.Play.Start", "NetStream.Play.Stop" } },
    };
    for (const Case& c : cases) {
        Host host;
        std::string path = writeFile(host, "clip.kmx", pictures(9));
        auto* source = new ProgressivePlaybackSource(host, c.version, ProgressivePlaybackSource::Threading::Inline);
        source->requestLocalFile(platform::pathToFileURL(path));
        EXPECT_EQ(playInline(host, *source), c.statuses) << c.version;
        EXPECT_EQ(host.times, expectedTimes(9));
        EXPECT_EQ(source->detectedFormat(), DetectedFormat::Kmx);
        EXPECT_EQ(source->kmxReader().index().size(), 9u);
        source->release();
    }
}

TEST(ProgressivePlaybackSource, ADownloadInPiecesGivesTheSameMessagesAsTheFile)
{
    Bytes file = pictures(12);
    // A total the download does not announce becomes known at its end,
    // when the reader is not there yet.
    for (size_t piece : { size_t(1), size_t(7), size_t(4096), size_t(0) }) {
        const bool announced = piece != 0;
        piece = piece ? piece : 5;
        Host host;
        auto* source = new ProgressivePlaybackSource(host, 10, ProgressivePlaybackSource::Threading::Inline);
        std::vector<std::string> statuses;
        for (size_t at = 0; at < file.size(); at += piece) {
            source->appendData(file.data() + at, uint32_t(std::min(piece, file.size() - at)),
                announced ? int64_t(file.size()) : 0);
            source->runPass();
            source->processStatus();
        }
        source->appendData(nullptr, 0, 0);
        for (std::string& s : playInline(host, *source))
            statuses.push_back(s);
        EXPECT_EQ(host.times, expectedTimes(12)) << piece;
        ASSERT_FALSE(statuses.empty());
        EXPECT_EQ(statuses.back(), "NetStream.Play.Stop") << piece;
        source->release();
    }
}

TEST(ProgressivePlaybackSource, FailuresGiveTheirStatuses)
{
    // A download that ends before any byte.
    {
        Host host;
        auto* source = new ProgressivePlaybackSource(host, 10, ProgressivePlaybackSource::Threading::Inline);
        source->appendData(nullptr, 0, 0);
        EXPECT_EQ(host.takeStatuses(), std::vector<std::string> { "NetStream.Play.StreamNotFound error" });
        source->release();
    }
    // Bytes of no known container.
    {
        Host host;
        auto* source = new ProgressivePlaybackSource(host, 10, ProgressivePlaybackSource::Threading::Inline);
        const std::string page = "<html><body>not found</body></html>";
        source->appendData(reinterpret_cast<const uint8_t*>(page.data()), uint32_t(page.size()), 0);
        source->runPass();
        source->processStatus();
        EXPECT_EQ(host.takeStatuses(), std::vector<std::string> { "NetStream.Play.StreamNotFound error" });
        source->release();
    }
}

TEST(ProgressivePlaybackSource, AMissingLocalFileIsPickedUpByTheRetry)
{
    Host host;
    std::string path = host.files.documentsDirectory() + "/later.kmx";
    auto* source = new ProgressivePlaybackSource(host, 11, ProgressivePlaybackSource::Threading::Inline);
    source->requestLocalFile(platform::pathToFileURL(path));
    for (int n = 0; n < 3; ++n) {
        source->runPass();
        source->processStatus();
    }
    // Told once, tried again on every pass while the request stands.
    EXPECT_EQ(host.takeStatuses(), std::vector<std::string> { "NetStream.Play.StreamNotFound error" });
    EXPECT_TRUE(source->statusBitsNow() & kOpenLocalFile);
    writeFile(host, "later.kmx", pictures(4));
    std::vector<std::string> statuses = playInline(host, *source);
    EXPECT_EQ(statuses, (std::vector<std::string> { "NetStream.Play.Start", "NetStream.Play.Stop" }));
    EXPECT_EQ(host.times, expectedTimes(4));
    source->release();
}

TEST(ProgressivePlaybackSource, AHandOverDiscardsEveryOtherStatus)
{
    Host host;
    host.surface = true;
    auto* source = new ProgressivePlaybackSource(host, 11, ProgressivePlaybackSource::Threading::Inline);
    source->requestLocalFile("http://media.example/live.m3u8");
    const std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n";
    source->appendData(reinterpret_cast<const uint8_t*>(playlist.data()), uint32_t(playlist.size()), 0);
    source->runPass();
    EXPECT_TRUE(source->statusBitsNow() & kPlatformHandOver);
    // The worker has stopped: further passes do nothing, and later bytes
    // are dropped.
    EXPECT_FALSE(source->runPass());
    source->appendData(reinterpret_cast<const uint8_t*>(playlist.data()), uint32_t(playlist.size()), 0);
    EXPECT_EQ(source->queuedBytes(), 0u);
    source->processStatus();
    EXPECT_TRUE(host.takeStatuses().empty());
    EXPECT_EQ(host.handedOver, std::vector<std::string> { "http://media.example/live.m3u8" });
    source->release();
}

TEST(ProgressivePlaybackSource, ASeekInProgressDefersTheEndAndDropsTheFailures)
{
    Host host;
    auto* source = new ProgressivePlaybackSource(host, 10, ProgressivePlaybackSource::Threading::Inline);
    // An MP4 file whose movie box holds no track.
    const std::string mp4("\0\0\0\x10" "ftypisom\0\0\0\0" "\0\0\0\x08" "moov", 24);
    source->appendData(reinterpret_cast<const uint8_t*>(mp4.data()), uint32_t(mp4.size()), 0);
    source->requestSeek(500);
    source->runPass();
    EXPECT_TRUE(source->statusBitsNow() & kNoSupportedTrack);
    source->processStatus();
    // Taken while the seek stands: cleared without its event.
    EXPECT_TRUE(host.takeStatuses().empty());
    EXPECT_EQ(source->statusBitsNow() & kNoSupportedTrack, 0u);
    source->release();

    // A KMX file at its end with a seek beyond it (version 7 keeps scanning):
    // no Flush and no Stop while the seek stands.
    Host kmx;
    std::string path = writeFile(kmx, "clip.kmx", pictures(3));
    auto* local = new ProgressivePlaybackSource(kmx, 7, ProgressivePlaybackSource::Threading::Inline);
    local->requestLocalFile(platform::pathToFileURL(path));
    for (int n = 0; n < 10; ++n)
        local->runPass();
    local->requestSeek(9000);
    for (int n = 0; n < 10; ++n) {
        local->runPass();
        local->processStatus();
    }
    EXPECT_EQ(kmx.takeStatuses(), std::vector<std::string> { "NetStream.Play.Start" });
    EXPECT_TRUE(local->statusBitsNow() & kEndOfData);
    local->release();

    // Version 8 fails such a seek with the last keyframe's time (looking
    // back no further than the second entry: 40 ms here), then ends.
    Host failing;
    path = writeFile(failing, "clip.kmx", pictures(3));
    auto* eight = new ProgressivePlaybackSource(failing, 8, ProgressivePlaybackSource::Threading::Inline);
    eight->requestLocalFile(platform::pathToFileURL(path));
    for (int n = 0; n < 10; ++n)
        eight->runPass();
    eight->requestSeek(9000);
    std::vector<std::string> statuses = playInline(failing, *eight);
    EXPECT_EQ(statuses, (std::vector<std::string> { "NetStream.Play.Start", "NetStream.Seek.InvalidTime error 0.04",
                            "NetStream.Buffer.Flush", "NetStream.Play.Stop" }));
    eight->release();
}

TEST(ProgressivePlaybackSource, AReleaseDuringADispatchEndsTheStep)
{
    Host host;
    std::string path = writeFile(host, "clip.kmx", pictures(2));
    auto* source = new ProgressivePlaybackSource(host, 10, ProgressivePlaybackSource::Threading::Inline);
    host.source = source;
    host.releaseOn = "NetStream.Buffer.Flush";
    source->requestLocalFile(platform::pathToFileURL(path));
    std::vector<std::string> all;
    for (int step = 0; step < 50 && host.source; ++step) {
        source->runPass();
        source->processStatus();
    }
    for (std::string& s : host.takeStatuses())
        all.push_back(s);
    // The stream let go in Flush's dispatch: Stop is never raised.
    EXPECT_EQ(all, (std::vector<std::string> { "NetStream.Play.Start", "NetStream.Buffer.Flush" }));
    EXPECT_EQ(host.source, nullptr);
}

// Video at 0, 40 and 80 ms, with data messages at 0 (first) and at 40
// (after the picture of 40).
Bytes picturesWithData()
{
    std::vector<FileTag> tags;
    auto add = [&](uint8_t kind, uint32_t time) {
        FileTag tag;
        tag.kind = kind;
        tag.time = time;
        tag.payload = { uint8_t(kind == KmxTag::kVideo ? 0x12 : 0x02), 0, 1 };
        tags.push_back(tag);
    };
    add(KmxTag::kData, 0);
    add(KmxTag::kVideo, 0);
    add(KmxTag::kVideo, 40);
    add(KmxTag::kData, 40);
    add(KmxTag::kVideo, 80);
    return test::writeKmxFile(tags, 1);
}

// A play hands the data messages (onMetaData, cue points) to the stream
// with the media, each in its place among the pictures.
TEST(ProgressivePlaybackSource, APlayDeliversDataMessagesInTheirPlace)
{
    Host host;
    std::string path = writeFile(host, "meta.kmx", picturesWithData());
    auto* source = new ProgressivePlaybackSource(host, 11, ProgressivePlaybackSource::Threading::Inline);
    source->requestLocalFile(platform::pathToFileURL(path));
    EXPECT_EQ(playInline(host, *source), (std::vector<std::string> { "NetStream.Play.Start", "NetStream.Play.Stop" }));
    EXPECT_EQ(host.order, (std::vector<std::string> { "data@0", "media@0", "media@40", "data@40", "media@80" }));
    source->release();
}

TEST(ProgressivePlaybackSource, APreloadDeliversDataAndMarksTheFirstLaterMessage)
{
    Host host;
    std::string path = writeFile(host, "meta.kmx", picturesWithData());
    auto* source = new ProgressivePlaybackSource(host, 10, ProgressivePlaybackSource::Threading::Inline);
    source->requestLocalFile(platform::pathToFileURL(path));
    for (int n = 0; n < 20; ++n)
        source->runPass();
    source->deliverDataOnly();
    // No marker for the dropped picture at 0; one before the first dropped
    // message with a later time, and again after a data message cleared it.
    EXPECT_EQ(host.data, (std::vector<std::string> { "data@0", "marker", "data@40", "marker" }));
    EXPECT_TRUE(host.times.empty());
    source->release();
}

// A preload of a file of data messages alone ends with a marker at the
// end of the file (once); no status is raised but a failure: a missing
// file is not found.
TEST(ProgressivePlaybackSource, APreloadEndsAtTheEndOfDataAloneAndTellsAMissingFile)
{
    Host host;
    std::vector<FileTag> tags;
    for (uint32_t time : {0u, 40u}) {
        FileTag tag;
        tag.kind = KmxTag::kData;
        tag.time = time;
        tag.payload = { 0x02, 0, 1, 'x' };
        tags.push_back(tag);
    }
    std::string path = writeFile(host, "data.kmx", test::writeKmxFile(tags, 0));
    auto* source = new ProgressivePlaybackSource(host, 11, ProgressivePlaybackSource::Threading::Inline);
    source->requestLocalFile(platform::pathToFileURL(path));
    for (int n = 0; n < 20; ++n)
        source->runPass();
    source->deliverDataOnly();
    source->deliverDataOnly();
    EXPECT_EQ(host.data, (std::vector<std::string> { "data@0", "data@40", "marker" }));
    EXPECT_TRUE(host.takeStatuses().empty());
    source->release();

    Host missing;
    auto* absent = new ProgressivePlaybackSource(missing, 11, ProgressivePlaybackSource::Threading::Inline);
    absent->requestLocalFile(platform::pathToFileURL(missing.files.documentsDirectory() + "/none.kmx"));
    absent->runPass();
    absent->deliverDataOnly();
    EXPECT_EQ(missing.takeStatuses(), (std::vector<std::string> { "NetStream.Play.StreamNotFound error" }));
    EXPECT_TRUE(missing.data.empty());
    absent->release();
}

TEST(ProgressivePlaybackSource, AWorkerThreadPlaysToTheEndAndIsWaitedFor)
{
    Host host;
    Bytes file = pictures(300);
    auto* source = new ProgressivePlaybackSource(host, 10);
    source->appendData(file.data(), uint32_t(file.size() / 2), int64_t(file.size()));
    source->appendData(file.data() + file.size() / 2, uint32_t(file.size() - file.size() / 2), int64_t(file.size()));
    source->appendData(nullptr, 0, 0);
    std::vector<std::string> all;
    for (int step = 0; step < 5000; ++step) {
        source->processStatus();
        for (std::string& s : host.takeStatuses())
            all.push_back(s);
        if (!all.empty() && all.back() == "NetStream.Play.Stop")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(all, (std::vector<std::string> { "NetStream.Play.Start", "NetStream.Buffer.Flush", "NetStream.Play.Stop" }));
    EXPECT_EQ(host.times, expectedTimes(300));
    source->release();

    // Released while the worker reads a large file: the destructor waits.
    Host busy;
    Bytes big = pictures(3000);
    auto* reading = new ProgressivePlaybackSource(busy, 11);
    reading->appendData(big.data(), uint32_t(big.size()), int64_t(big.size()));
    reading->release();
}

} // namespace
} // namespace media::stream
