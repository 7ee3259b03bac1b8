// MP4 files played through a progressive source: a download in pieces (the
// movie box first or last, the total announced or not) moves on exactly the
// messages the MP4 reader makes from the whole file, and nothing before the
// movie box is whole; a local file seeks through the sample index; files
// without a playable track or with a malformed movie box give their
// statuses; the worker thread plays a download to its end.

#include "media/stream/progressive/HeadlessStreamHost.h"
#include "media/stream/progressive/ProgressivePlaybackSource.h"
#include "platform/files/CTFileManager.h"
#include "platform/files/FileURL.h"
#include "tests/media/stream/progressive/mp4/Mp4Fixtures.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace media::stream {
namespace {

using namespace mp4::test;

struct Recorder final : HeadlessStreamHost {
    Recorder()
        : HeadlessStreamHost(qx::test::temporaryPath("sandbox"))
        , files(sandboxRoot())
    {
        EXPECT_TRUE(files.createLayout());
    }
    void dispatchStatus(const std::string& code, const std::string& level, const std::string& details) override
    {
        statuses.push_back(code + (level == "error" ? " error" : "") + (details.empty() ? "" : " " + details));
    }
    void receiveTag(std::unique_ptr<KmxTag> tag) override { messages.push_back(describe(*tag)); }
    void closeStream() override { ++closes; }

    // Kind, time, size and the payload's first bytes and hash.
    static std::string describe(const KmxTag& tag)
    {
        uint64_t hash = 1469598103934665603ull;
        for (uint32_t i = 0; i < tag.dataSize(); ++i)
            hash = (hash ^ tag.data()[i]) * 1099511628211ull;
        char head[16] = {};
        for (uint32_t i = 0; i < 2 && i < tag.dataSize(); ++i)
            std::snprintf(head + 2 * i, 3, "%02x", tag.data()[i]);
        return std::to_string(tag.kind()) + "@" + std::to_string(tag.timestamp()) + " " + std::to_string(tag.dataSize())
            + " " + head + " #" + std::to_string(hash);
    }

    platform::CTFileManager files;
    std::vector<std::string> statuses;
    std::vector<std::string> messages;
    int closes = 0;
};

// AVC pictures (keyframes 1 and 4), AAC frames and two timed-text samples.
Movie clip(bool moovFirst)
{
    TrackSpec video;
    video.entries = { visualEntry("avc1", 320, 240, avcConfig()) };
    video.sizes = { 50, 9, 12, 61, 7, 8 };
    video.sync = { 1, 4 };
    TrackSpec audio;
    audio.entries = { audioEntry("mp4a", 2, 44100, esds({ 0x12, 0x10 })) };
    audio.sizes = { 6, 7, 8, 9, 10, 11 };
    TrackSpec text;
    text.entries = { timedTextEntry() };
    text.sizes = { 4, 5 };
    text.times = { { 1, 60 }, { 1, 200 } };
    MovieSpec spec({ video, audio, text });
    if (moovFirst)
        spec.movieFirst();
    return writeMovie(spec);
}

// What the MP4 reader makes from the whole file, read at once.
std::vector<std::string> wholeFileMessages(const std::vector<uint8_t>& bytes)
{
    mp4::Mp4Demuxer demuxer;
    mp4::MemoryByteSource source(bytes);
    const int64_t total = int64_t(bytes.size());
    EXPECT_EQ(demuxer.parseBoxes(source, nullptr, total), 1);
    mp4::Mp4SampleIndex index;
    index.build(demuxer);
    mp4::XmpScanner xmp;
    xmp.scan(source, nullptr, total);
    mp4::Mp4TagProducer producer(demuxer, index, &xmp, false);
    mp4::TagList tags;
    for (int i = 0; i < 1000 && producer.produceNext(source, total, tags) == mp4::Mp4TagProducer::Step::kProduced; ++i) {
    }
    std::vector<std::string> out;
    for (const auto& tag : tags)
        out.push_back(Recorder::describe(*tag));
    return out;
}

// Inline passes and status steps until Play.Stop (bounded).
void playToStop(Recorder& host, ProgressivePlaybackSource& source)
{
    for (int step = 0; step < 400; ++step) {
        source.runPass();
        source.processStatus();
        if (!host.statuses.empty() && host.statuses.back() == "NetStream.Play.Stop")
            return;
    }
}

TEST(Mp4Playback, ADownloadInPiecesMovesOnTheMessagesOfTheWholeFile)
{
    struct Case {
        bool moovFirst;
        size_t piece;
        bool announced;
    } cases[] = {
        { true, 1, true }, { true, 13, false }, { true, 4096, true },
        { false, 1, true }, { false, 13, false }, { false, 4096, false },
    };
    for (const Case& c : cases) {
        const Movie movie = clip(c.moovFirst);
        const std::vector<uint8_t>& file = movie.bytes;
        const std::vector<std::string> expected = wholeFileMessages(file);
        ASSERT_GT(expected.size(), 14u);
        Recorder host;
        auto* source = new ProgressivePlaybackSource(host, 11, ProgressivePlaybackSource::Threading::Inline);
        bool startedBeforeTheEnd = false;
        for (size_t at = 0; at < file.size(); at += c.piece) {
            const size_t length = std::min(c.piece, file.size() - at);
            source->appendData(file.data() + at, uint32_t(length), c.announced ? int64_t(file.size()) : 0);
            source->runPass();
            source->processStatus();
            if (at + length < movie.moovEnd) {
                // Nothing is known until the movie box is whole.
                ASSERT_TRUE(host.messages.empty()) << at;
                ASSERT_TRUE(host.statuses.empty()) << at;
            } else if (at + length < file.size() && !host.messages.empty()) {
                startedBeforeTheEnd = true;
            }
        }
        source->appendData(nullptr, 0, 0);
        playToStop(host, *source);
        const std::string name = std::string(c.moovFirst ? "moov first" : "moov last") + " in pieces of "
            + std::to_string(c.piece);
        EXPECT_EQ(source->detectedFormat(), DetectedFormat::Mp4) << name;
        EXPECT_EQ(host.messages, expected) << name;
        EXPECT_EQ(host.statuses, (std::vector<std::string> { "NetStream.Play.Start", "NetStream.Play.Stop" })) << name;
        // With the movie box first, playback starts while the media arrive.
        if (c.moovFirst && c.piece < 4096) {
            EXPECT_TRUE(startedBeforeTheEnd) << name;
        }
        EXPECT_EQ(host.closes, 0);
        source->release();
    }
}

TEST(Mp4Playback, TheWorkerThreadPlaysADownloadToTheEnd)
{
    const Movie movie = clip(false);
    const std::vector<uint8_t>& file = movie.bytes;
    Recorder host;
    auto* source = new ProgressivePlaybackSource(host, 11);
    const size_t half = file.size() / 2;
    source->appendData(file.data(), uint32_t(half), 0);
    source->appendData(file.data() + half, uint32_t(file.size() - half), 0);
    source->appendData(nullptr, 0, 0);
    // Status steps on this thread, every millisecond (bounded: 5 s).
    for (int step = 0; step < 5000; ++step) {
        source->processStatus();
        if (!host.statuses.empty() && host.statuses.back() == "NetStream.Play.Stop")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(host.statuses, (std::vector<std::string> { "NetStream.Play.Start", "NetStream.Play.Stop" }));
    EXPECT_EQ(host.messages, wholeFileMessages(file));
    source->release();
}

TEST(Mp4Playback, ALocalFileSeeksThroughTheSampleIndex)
{
    const Movie movie = clip(false);
    Recorder host;
    const std::string path = host.files.documentsDirectory() + "/clip.mp4";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(movie.bytes.data()), std::streamsize(movie.bytes.size()));
    auto* source = new ProgressivePlaybackSource(host, 11, ProgressivePlaybackSource::Threading::Inline);
    source->requestLocalFile(platform::pathToFileURL(path));
    playToStop(host, *source);
    EXPECT_EQ(host.messages, wholeFileMessages(movie.bytes));
    ASSERT_TRUE(source->mp4Reader().indexed());
    // The end is told once: later steps raise nothing more.
    for (int n = 0; n < 5; ++n) {
        source->runPass();
        source->processStatus();
    }
    EXPECT_EQ(host.statuses, (std::vector<std::string> { "NetStream.Play.Start", "NetStream.Play.Stop" }));

    // 130 ms: back to the keyframe at 120 ms, behind the AVC and AAC
    // configurations and the text shown then (onTextData, type 18), all at
    // 120 ms.
    host.messages.clear();
    host.statuses.clear();
    source->clearRing();
    source->requestSeek(130);
    for (int n = 0; n < 3; ++n) {
        source->runPass();
        source->processStatus();
    }
    ASSERT_GE(host.messages.size(), 4u);
    auto startsWith = [](const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; };
    EXPECT_TRUE(startsWith(host.messages[0], "9@120 ") && host.messages[0].find(" 1700 ") != std::string::npos)
        << host.messages[0];
    EXPECT_TRUE(startsWith(host.messages[1], "8@120 ") && host.messages[1].find(" af00 ") != std::string::npos)
        << host.messages[1];
    EXPECT_TRUE(startsWith(host.messages[2], "18@120 ")) << host.messages[2];
    EXPECT_TRUE(startsWith(host.messages[3], "9@120 66 1701 ")) << host.messages[3];
    EXPECT_EQ(host.statuses, std::vector<std::string> { "NetStream.Seek.Notify" });

    // Beyond the last entry: refused with the last time a seek reaches (the
    // video's end of sequence at 240 ms, which counts as a keyframe), then
    // the end.
    host.statuses.clear();
    source->clearRing();
    source->requestSeek(5000);
    playToStop(host, *source);
    EXPECT_EQ(host.statuses,
        (std::vector<std::string> { "NetStream.Seek.InvalidTime error 0.24", "NetStream.Play.Stop" }));
    source->release();
}

TEST(Mp4Playback, FilesItCannotPlayGiveTheirStatuses)
{
    const Bytes ftyp = box("ftyp", Bytes().text("isom").u32(0));
    const Bytes mvhd = fullBox("mvhd", 0, 0, Bytes().zeros(8).u32(1000).u32(0).zeros(80));
    struct Case {
        const char* name;
        Bytes file;
        std::vector<std::string> statuses;
    } cases[] = {
        { "a movie without tracks", Bytes(ftyp).add(box("moov", mvhd)).add(box("mdat", Bytes().zeros(16))),
            { "NetStream.Play.NoSupportedTrackFound" } },
        { "tkhd before trak", Bytes(ftyp).add(box("moov", Bytes(mvhd).add(fullBox("tkhd", 0, 0, Bytes().zeros(80))))),
            { "NetStream.Play.FileStructureInvalid" } },
    };
    for (const Case& c : cases) {
        Recorder host;
        auto* source = new ProgressivePlaybackSource(host, 11, ProgressivePlaybackSource::Threading::Inline);
        source->appendData(c.file.data(), uint32_t(c.file.size()), int64_t(c.file.size()));
        source->appendData(nullptr, 0, 0);
        for (int n = 0; n < 10; ++n) {
            source->runPass();
            source->processStatus();
        }
        EXPECT_EQ(host.statuses, c.statuses) << c.name;
        EXPECT_TRUE(host.messages.empty()) << c.name;
        source->release();
    }
}

} // namespace
} // namespace media::stream
