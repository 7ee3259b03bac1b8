// The platform player's stage video plane over ffmpeg-made movies read
// from app:/ (an MP4 and a live-streaming playlist of ffmpeg's muxers),
// frame by frame on a manual clock as the player drives it: the statuses a
// StageVideo's stream hears (Play.Start, Buffer.Full after the buffer's
// fill for content before version 14 and after the start's keep-up from
// 14 on, Play.Stop and the completion notice at the end), the platform
// size with ffprobe's width, height and duration, and every picture shown
// equal within 2 a channel to ffmpeg's decoded picture due at the player's
// time, converted with the published BT.601 video-range equations. Given
// a plane that takes decoded frames, the view hands it each picture's
// planes with their conversion, offers it in its own place and keeps it
// where it shows (nowhere while hidden). Then what the plane refuses.

#include "media/video/platform/CTStageVideoView.h"
#include "media/video/platform/PlatformMediaInputs.h"
#include "platform/audioqueue/AudioBackEnd.h"
#include "platform/audioqueue/AudioSession.h"
#include "platform/files/FileURL.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "tests/media/video/platform/PictureCheck.h"
#include "tests/platform/mediaplayer/MediaFixtures.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include "base/Clock.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/heap/GCHeap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

namespace media::video::platform::test {
namespace {

namespace fs = std::filesystem;
using ::platform::test::makeHls;
using ::platform::test::makeMp4;
using ::platform::test::makeUnplayable;
using ::platform::test::MovieFacts;
using ::platform::test::probeMovie;
using ::platform::test::ReferencePicture;
using ::platform::test::referenceAt;
using ::platform::test::referencePictures;

constexpr int32_t kWidth = 96, kHeight = 64;
constexpr double kFrameMs = 40;

// The StageVideo's side: what it heard, in order.
class RecordingHost final : public StageVideoHost {
public:
    RecordingHost(fs::path appFolder, fs::path storageFolder, int32_t version)
        : m_app(std::move(appFolder)), m_storage(std::move(storageFolder)), m_version(version)
    {
    }
    bool dispatchStatus(const std::string& code, const std::string& level) override
    {
        statuses.push_back(code + " " + level);
        return true;
    }
    void playStatusCompleted() override { statuses.push_back("onPlayStatus complete"); }
    int32_t contentVersion() override { return m_version; }
    void renderState(bool available, const std::string& diagnostic) override
    {
        statuses.push_back(std::string("renderState ") + (available ? "accelerated" : "unavailable") + diagnostic);
    }
    void setVisibility(bool visible) override { visibility.push_back(visible); }
    void markPlatformSize(int32_t w, int32_t h, double seconds) override
    {
        width = w;
        height = h;
        duration = seconds;
        statuses.push_back("onMetaData");
    }
    bool fromMakersSite() override { return false; }
    std::string nativePathOf(const std::string& url) override
    {
        std::string lower = url.substr(0, url.find(':'));
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        const std::string rest = url.substr(url.find(":/") + 2);
        if (lower == "app")
            return (m_app / rest).string();
        if (lower == "app-storage")
            return (m_storage / rest).string();
        return {};
    }
    void invalidateView() override { ++invalidations; }

    std::vector<std::string> statuses;
    std::vector<bool> visibility;
    int32_t width = -1, height = -1;
    double duration = -1;
    int32_t invalidations = 0;

private:
    fs::path m_app, m_storage;
    int32_t m_version;
};

// The plane's inputs, with every URL asked for recorded.
class RecordingInputs final : public ::platform::MediaInputOpener {
public:
    std::unique_ptr<::platform::MediaInput> open(const std::string& url) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        asked.push_back(url);
        return m_inputs.open(url);
    }
    size_t count()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return asked.size();
    }
    std::vector<std::string> asked;

private:
    std::mutex m_lock;
    PlatformMediaInputs m_inputs;
};

struct Stage {
    Stage(const fs::path& dir, int32_t version) : host(dir / "app", dir / "storage", version)
    {
        plane = CTStageVideoView::create(&host, inputs, [this] { return now.load(); });
        plane->attach();
        plane->setWaitForItems(true);
        plane->setDestination(render::SRECT { 0, kWidth, 0, kHeight });
    }
    // One player frame; the mix's clock moves with the player's.
    void frame()
    {
        now += kFrameMs;
        audioClock.advanceMillis(uint64_t(kFrameMs));
        plane->refresh();
    }
    bool runUntil(const std::string& status, int32_t frames)
    {
        for (int32_t i = 0; i < frames; ++i) {
            if (std::find(host.statuses.begin(), host.statuses.end(), status) != host.statuses.end())
                return true;
            frame();
        }
        return std::find(host.statuses.begin(), host.statuses.end(), status) != host.statuses.end();
    }
    std::atomic<double> now { 0 };
    base::ManualClock audioClock {1000000000ull};
    RecordingHost host;
    RecordingInputs inputs;
    std::unique_ptr<CTStageVideoView> plane;
};

int32_t largestDifference(render::SBitmapCore& bitmap, const ReferencePicture& reference)
{
    bitmap.lockBits(false);
    const uint8_t* bits = bitmap.getBits();
    const int32_t worst = bits ? largestBt601Difference(bits, bitmap.rowBytes(), kWidth, kHeight, reference) : 999;
    bitmap.unlockBits();
    return worst;
}

size_t indexOf(const std::vector<std::string>& list, const std::string& item)
{
    return size_t(std::find(list.begin(), list.end(), item) - list.begin());
}

TEST(StageVideoView, PlaysAppMoviesAndPlaylistsIntoTheCompositedPlane)
{
    const fs::path dir = fs::path(qx::test::temporaryPath(""));
    fs::create_directories(dir / "app/hls");
    ASSERT_TRUE(makeMp4((dir / "app/movie.mp4").string(), kWidth, kHeight, 2.0));
    ASSERT_TRUE(makeHls((dir / "app/hls/live.m3u8").string(), kWidth, kHeight, 2.0));
    struct Case {
        const char* url;
        fs::path file;
        int32_t version;
    };
    const Case cases[] = {
        { "app:/movie.mp4", dir / "app/movie.mp4", 13 },
        { "APP:/movie.mp4", dir / "app/movie.mp4", 14 },
        { "app:/hls/live.m3u8", dir / "app/hls/live.m3u8", 14 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " for content version " + std::to_string(c.version));
        const MovieFacts facts = probeMovie(c.file.string());
        const std::vector<ReferencePicture> reference = referencePictures(c.file.string(), kWidth, kHeight);
        ASSERT_FALSE(reference.empty());
        // The sound goes to a WAV sink on the stage's clock, inside a
        // process heap as a player's.
        // (The audio queue keeps one WAV sink a path for the process: each
        // run writes a file of its own.)
        static int sinkRuns = 0;
        const std::string sink = (dir / ("mix-" + std::to_string(++sinkRuns) + ".wav")).string();
        KKgc::GCHeapConfig config;
        config.hardLimitPages = KKgc::GCHeapConfig::kNoHardLimit;
        KKgc::GCHeap::init(config);
        std::unique_ptr<Stage> own = std::make_unique<Stage>(dir, c.version);
        Stage& stage = *own;
        ::platform::AudioBackEnd::select({ ::platform::AudioBackEndKind::WavFile, sink });
        ::platform::AudioBackEnd::setClock(&stage.audioClock);
        ::platform::AudioSession::reset();
        stage.plane->play(c.url);
        EXPECT_TRUE(stage.plane->playing());
        int32_t compared = 0;
        for (int32_t f = 0; f < 200 && indexOf(stage.host.statuses, "NetStream.Play.Stop status") == stage.host.statuses.size(); ++f) {
            stage.frame();
            render::SBitmapCore* bitmap = stage.plane->currentBitmap();
            if (!bitmap)
                continue;
            // Before the stream's first picture is due, the first is shown.
            const double at = std::max(stage.plane->controller().player().currentTimeMs(), reference.front().timeMs);
            const ReferencePicture* due = referenceAt(reference, at);
            ASSERT_NE(due, nullptr);
            EXPECT_NEAR(stage.plane->shownPictureTime(), due->timeMs, 0.5) << "frame " << f;
            EXPECT_LE(largestDifference(*bitmap, *due), 2) << "frame " << f;
            ++compared;
        }
        EXPECT_GE(compared, 40);
        const std::vector<std::string>& s = stage.host.statuses;
        const size_t start = indexOf(s, "NetStream.Play.Start status"), full = indexOf(s, "NetStream.Buffer.Full status"),
                     stop = indexOf(s, "NetStream.Play.Stop status"), meta = indexOf(s, "onMetaData");
        ASSERT_LT(start, s.size());
        ASSERT_LT(full, s.size());
        ASSERT_LT(stop, s.size());
        EXPECT_LT(meta, start);
        EXPECT_EQ(indexOf(s, "renderState accelerated"), start - 1);
        if (c.version >= 14)
            EXPECT_LT(start, full) << "Buffer.Full follows the start's keep-up";
        else
            EXPECT_LT(full, start) << "Buffer.Full follows the buffer's fill";
        EXPECT_LT(full, stop);
        EXPECT_EQ(s.back(), "onPlayStatus complete");
        EXPECT_EQ(std::count(s.begin(), s.end(), "NetStream.Play.Stop status"), 1);
        EXPECT_EQ(stage.host.width, facts.width);
        EXPECT_EQ(stage.host.height, facts.height);
        EXPECT_NEAR(stage.host.duration, facts.durationMs / 1000.0, 0.001);
        EXPECT_NEAR(stage.plane->duration(), facts.durationMs / 1000.0, 0.001);
        EXPECT_GT(stage.plane->bytesTotal(), 0);
        EXPECT_EQ(stage.host.visibility.front(), true);
        // Every input was a file URL made from the app:/ one.
        for (const std::string& url : stage.inputs.asked)
            EXPECT_EQ(url.rfind(::platform::pathToFileURL((dir / "app").string()), 0), 0u) << url;
        // A playlist is played from its URL.
        EXPECT_EQ(stage.plane->controller().itemURL(), ::platform::pathToFileURL(c.file.string()));
        // The stream's close after the end tells the stop no second time.
        const size_t told = s.size();
        stage.plane->stop();
        EXPECT_EQ(s.size(), told);
        EXPECT_FALSE(stage.plane->playing());
        own.reset();
        ::platform::AudioBackEnd::setClock(nullptr);
        ::platform::AudioBackEnd::select({});
        ::platform::AudioSession::reset();
        KKgc::GCHeap::destroy();
        // The tone reached the mix: at least a second of it (the movie has
        // 2; the mix plays from the start, on the stage clock, until the
        // stop, and a segmented stream opens its next segment late).
        std::ifstream wav(sink, std::ios::binary);
        const std::vector<char> bytes { std::istreambuf_iterator<char>(wav), std::istreambuf_iterator<char>() };
        size_t sounding = 0;
        for (size_t at = 44; at + 4 <= bytes.size(); at += 4)
            sounding += bytes[at] || bytes[at + 1] || bytes[at + 2] || bytes[at + 3];
        EXPECT_GE(sounding, size_t(44100)) << "stereo frames of sound in " << sink;
    }
}

// A plane that takes decoded frames, as a GL screen's does: each delivery
// converted here with the conversion it came with, into 32-bit pixels.
class ConvertingPlane final : public coreplayer::VideoPlane, public coreplayer::DecodedFrameTarget {
public:
    bool deliverDecodedFrame(const coreplayer::YuvFrameData& planes, int32_t width, int32_t height,
                             const coreplayer::DecodedFrameColour& colour) override
    {
        if (width != kWidth || height != kHeight)
            return false;
        pixels.assign(size_t(width) * size_t(height) * 4, 0);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const double luma = planes.planes[0][size_t(y) * size_t(planes.strides[0]) + size_t(x)] - colour.lumaOffset;
                const double u = planes.planes[1][size_t(y / 2) * size_t(planes.strides[1]) + size_t(x / 2)] - 128.0;
                const double v = planes.planes[2][size_t(y / 2) * size_t(planes.strides[2]) + size_t(x / 2)] - 128.0;
                uint8_t* out = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
                for (int c = 0; c < 3; ++c)   // red, green, blue into bytes 2, 1, 0
                    out[2 - c] = clampChannel(colour.matrix[c * 3] * luma + colour.matrix[c * 3 + 1] * u + colour.matrix[c * 3 + 2] * v);
                out[3] = 255;
            }
        ++deliveries;
        return true;
    }
    std::vector<uint8_t> pixels;
    int32_t deliveries = 0;
};

TEST(StageVideoView, APlaneThatTakesDecodedFramesGetsThePicturesInTheViewsPlace)
{
    const fs::path dir = fs::path(qx::test::temporaryPath(""));
    fs::create_directories(dir / "app");
    ASSERT_TRUE(makeMp4((dir / "app/movie.mp4").string(), kWidth, kHeight, 1.0));
    const std::vector<ReferencePicture> reference = referencePictures((dir / "app/movie.mp4").string(), kWidth, kHeight);
    ASSERT_FALSE(reference.empty());
    KKgc::GCHeapConfig config;
    config.hardLimitPages = KKgc::GCHeapConfig::kNoHardLimit;
    KKgc::GCHeap::init(config);
    {
        Stage stage(dir, 14);
        ::platform::AudioBackEnd::select({ ::platform::AudioBackEndKind::WavFile, (dir / "mix.wav").string() });
        ::platform::AudioBackEnd::setClock(&stage.audioClock);
        ::platform::AudioSession::reset();
        // Only a plane that takes decoded frames is kept.
        EXPECT_FALSE(stage.plane->setOutputPlane(std::make_unique<coreplayer::VideoPlane>()));
        EXPECT_EQ(stage.plane->contextPlane(), stage.plane.get());
        auto owned = std::make_unique<ConvertingPlane>();
        ConvertingPlane& output = *owned;
        ASSERT_TRUE(stage.plane->setOutputPlane(std::move(owned)));
        EXPECT_EQ(stage.plane->contextPlane(), &output) << "offered in the view's place";
        stage.plane->setZOrder(2);
        stage.plane->updateGeometry(true);
        EXPECT_EQ(output.zOrder(), 2);
        EXPECT_EQ(output.destination(), (render::SRECT { 0, 0, 0, 0 })) << "nothing drawn before the view shows";

        stage.plane->play("app:/movie.mp4");
        int32_t compared = 0;
        for (int32_t f = 0; f < 100 && indexOf(stage.host.statuses, "NetStream.Play.Stop status") == stage.host.statuses.size(); ++f) {
            const int32_t before = output.deliveries;
            stage.frame();
            EXPECT_EQ(stage.plane->currentBitmap(), nullptr) << "the view's own ring stays empty";
            if (output.deliveries == before)
                continue;
            EXPECT_EQ(output.deliveries, before + 1);
            EXPECT_EQ(output.destination(), (render::SRECT { 0, kWidth, 0, kHeight })) << "placed as the view while it shows";
            const double at = std::max(stage.plane->controller().player().currentTimeMs(), reference.front().timeMs);
            const ReferencePicture* due = referenceAt(reference, at);
            ASSERT_NE(due, nullptr);
            EXPECT_NEAR(stage.plane->shownPictureTime(), due->timeMs, 0.5) << "frame " << f;
            EXPECT_LE(largestBt601Difference(output.pixels.data(), kWidth * 4, kWidth, kHeight, *due), 2) << "frame " << f;
            ++compared;
        }
        EXPECT_GE(compared, 20);
        EXPECT_LT(indexOf(stage.host.statuses, "NetStream.Play.Start status"), stage.host.statuses.size())
            << "the first picture delivered counts as ready";
        stage.plane->stop();
        EXPECT_EQ(output.destination(), (render::SRECT { 0, 0, 0, 0 })) << "a hidden view draws nothing";
    }
    ::platform::AudioBackEnd::setClock(nullptr);
    ::platform::AudioBackEnd::select({});
    ::platform::AudioSession::reset();
    KKgc::GCHeap::destroy();
}

TEST(StageVideoView, RefusesWhatTheStreamMayNotDo)
{
    const fs::path dir = fs::path(qx::test::temporaryPath(""));
    fs::create_directories(dir / "app");
    fs::create_directories(dir / "storage");
    ASSERT_TRUE(makeMp4((dir / "app/movie.mp4").string(), kWidth, kHeight, 1.0));
    ASSERT_TRUE(makeUnplayable((dir / "app/part2.mp4").string()));

    {
        SCOPED_TRACE("a missing app-storage file opens nothing");
        Stage stage(dir, 14);
        stage.plane->play("app-storage:/missing.mp4");
        stage.frame();
        EXPECT_EQ(stage.host.statuses, std::vector<std::string> { "NetStream.Play.StreamNotFound error" });
        EXPECT_EQ(stage.inputs.count(), 0u);
        EXPECT_FALSE(stage.plane->playing());
        EXPECT_FALSE(stage.plane->controller().haveItem());
        // A URL of another scheme that names nothing plays but fails.
        stage.plane->play("");
        EXPECT_EQ(stage.host.statuses.back(), "NetStream.Play.StreamNotFound error");
    }
    {
        SCOPED_TRACE("stop while not playing");
        Stage stage(dir, 14);
        stage.plane->stop();
        EXPECT_TRUE(stage.host.statuses.empty());
    }
    {
        SCOPED_TRACE("seeks, a second item and a hidden destination while playing");
        Stage stage(dir, 14);
        stage.plane->play("app:/movie.mp4");
        ASSERT_TRUE(stage.runUntil("NetStream.Play.Start status", 100));
        const double duration = stage.plane->duration();
        ASSERT_GT(duration, 0.5);
        struct Seek {
            double ms;
            bool accepted;
        };
        for (const Seek& s : { Seek { duration * 1000 + 1, false }, Seek { duration * 1000, false }, Seek { -1, false }, Seek { 500, true } }) {
            const size_t before = stage.host.statuses.size();
            EXPECT_EQ(stage.plane->seek(s.ms), s.accepted) << s.ms;
            ASSERT_EQ(stage.host.statuses.size(), before + 1);
            EXPECT_EQ(stage.host.statuses.back(), s.accepted ? "NetStream.Seek.Notify status" : "NetStream.Seek.InvalidTime error") << s.ms;
        }
        EXPECT_NEAR(stage.plane->time(), 0.5, 0.001);
        // A second item without stop is ignored.
        const std::string item = stage.plane->controller().itemURL();
        stage.plane->controller().initializePlayer("file://" + (dir / "app/part2.mp4").string());
        EXPECT_EQ(stage.plane->controller().itemURL(), item);
        EXPECT_EQ(stage.plane->controller().initializedItems(), 1);
        // A zero-width destination hides the plane rather than resizing it.
        stage.frame();
        ASSERT_TRUE(stage.plane->shown());
        ASSERT_NE(stage.plane->currentBitmap(), nullptr);
        stage.plane->setDestination(render::SRECT { 10, 10, 0, kHeight });
        stage.frame();
        EXPECT_FALSE(stage.plane->shown());
        EXPECT_EQ(stage.plane->currentBitmap(), nullptr);
        EXPECT_EQ(stage.host.visibility.back(), false);
        // Stop posts Play.Stop once, and a second stop nothing.
        stage.plane->stop();
        EXPECT_EQ(std::count(stage.host.statuses.begin(), stage.host.statuses.end(), "NetStream.Play.Stop status"), 1);
        const size_t after = stage.host.statuses.size();
        stage.plane->stop();
        EXPECT_EQ(stage.host.statuses.size(), after);
        EXPECT_EQ(stage.plane->width(), 0);
    }
    {
        SCOPED_TRACE("a failed item");
        Stage stage(dir, 14);
        stage.plane->play("app:/part2.mp4");
        ASSERT_TRUE(stage.runUntil("NetStream.Play.Failed error", 100));
        const std::vector<std::string>& s = stage.host.statuses;
        EXPECT_EQ(s, (std::vector<std::string> { "renderState unavailable", "NetStream.Play.Failed error" }));
        EXPECT_FALSE(stage.plane->playing());
        EXPECT_FALSE(stage.plane->controller().haveItem());
    }
}

TEST(StageVideoView, OpensOnlyLocalFiles)
{
    const fs::path dir = fs::path(qx::test::temporaryPath(""));
    fs::create_directories(dir / "app/odd 50% #1");
    ASSERT_TRUE(makeMp4((dir / "app/odd 50% #1/movie.mp4").string(), kWidth, kHeight, 1.0));
    {
        // A name the URL form must escape plays from its app:/ URL.
        Stage stage(dir, 14);
        stage.plane->play("app:/odd 50% #1/movie.mp4");
        EXPECT_TRUE(stage.runUntil("NetStream.Play.Start status", 50));
        ASSERT_FALSE(stage.inputs.asked.empty());
        EXPECT_EQ(stage.inputs.asked.front(), ::platform::pathToFileURL((dir / "app/odd 50% #1/movie.mp4").string()));
    }
    // Network URLs without network inputs, and other schemes, open nothing.
    PlatformMediaInputs inputs;
    for (const char* url : { "http://127.0.0.1:1/a.mp4", "HTTPS://h/a.m3u8", "app:/a.mp4", "ftp://h/a.mp4", "" })
        EXPECT_EQ(inputs.open(url), nullptr) << url;
    EXPECT_NE(inputs.open(::platform::pathToFileURL((dir / "app/odd 50% #1/movie.mp4").string())), nullptr);
}

} // namespace
} // namespace media::video::platform::test
