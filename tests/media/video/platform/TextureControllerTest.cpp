// The platform player's texture controller over an ffmpeg-made MP4, on a
// manual clock: the texture's stream hears its platform size, the start
// and Play.Start, one tick per copied picture and Play.Stop at the end;
// each picture is copied once per display-link resume (without a resume,
// however far the clock moves, none more), is handed out once, and equals
// ffmpeg's picture due at the player's time converted with the published
// BT.601 video-range equations, within 2 a channel. Seeks past the end and
// at the duration are refused; a seek after the end plays again; a start
// whose initialization was cleared plays nothing; a failed item fails.

#include "media/video/platform/CTVideoTextureController.h"
#include "media/video/platform/PlatformMediaInputs.h"
#include "platform/files/FileURL.h"
#include "tests/media/video/platform/PictureCheck.h"
#include "tests/platform/mediaplayer/MediaFixtures.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <filesystem>

namespace media::video::platform::test {
namespace {

namespace fs = std::filesystem;
using ::platform::test::makeMp4;
using ::platform::test::makeUnplayable;
using ::platform::test::probeMovie;
using ::platform::test::ReferencePicture;
using ::platform::test::referenceAt;
using ::platform::test::referencePictures;

constexpr int32_t kWidth = 96, kHeight = 64;

class RecordingTexture final : public VideoTextureSink {
public:
    bool hasStream() override { return true; }
    void dispatchStatus(const std::string& code, const std::string& level) override { heard.push_back(code + " " + level); }
    void markPlatformSize(int32_t w, int32_t h) override { heard.push_back("size " + std::to_string(w) + "x" + std::to_string(h)); }
    void markPlatformStarted() override { heard.push_back("started"); }
    void markPlatformTick() override { ++ticks; }
    int32_t contentVersion() override { return 14; }
    std::vector<std::string> heard;
    int32_t ticks = 0;
};

struct Texture {
    Texture() : controller(inputs, [this] { return now.load(); }) { controller.setVideoTexture(&sink); }
    void frame(double ms = 40)
    {
        now += ms;
        controller.player().waitUntilSettled(2000);
        controller.tick();
    }
    bool heard(const std::string& status) const { return std::find(sink.heard.begin(), sink.heard.end(), status) != sink.heard.end(); }
    std::atomic<double> now { 0 };
    RecordingTexture sink;
    PlatformMediaInputs inputs;
    CTVideoTextureController controller;
};

TEST(VideoTextureController, CopiesOnePictureEachResume)
{
    const fs::path dir = fs::path(qx::test::temporaryPath(""));
    const std::string movie = (dir / "movie.mp4").string();
    ASSERT_TRUE(makeMp4(movie, kWidth, kHeight, 2.0));
    const std::vector<ReferencePicture> reference = referencePictures(movie, kWidth, kHeight);
    ASSERT_FALSE(reference.empty());
    Texture t;
    t.controller.initAndPlayMovie(::platform::pathToFileURL(movie));
    t.frame();
    ASSERT_TRUE(t.heard("NetStream.Play.Start status"));
    EXPECT_EQ(t.sink.heard.front(), "size " + std::to_string(kWidth) + "x" + std::to_string(kHeight));
    EXPECT_EQ(t.sink.heard[1], "started");
    EXPECT_FLOAT_EQ(t.controller.getWidth(), float(kWidth));
    EXPECT_NEAR(t.controller.getVideoDuration(), probeMovie(movie).durationMs / 1000.0, 0.001);

    // The start's resume copied one picture; it is handed out once.
    EXPECT_EQ(t.controller.copiedFrames(), 1);
    EXPECT_FALSE(t.controller.displayLinkRunning());
    ASSERT_NE(t.controller.getPixelBufferRef(), nullptr);
    EXPECT_EQ(t.controller.getPixelBufferRef(), nullptr);
    // No resume: the clock moves on, nothing more is copied.
    for (int i = 0; i < 5; ++i)
        t.frame();
    EXPECT_EQ(t.controller.copiedFrames(), 1);
    EXPECT_EQ(t.sink.ticks, 1);
    // Each resume copies the picture due then.
    int32_t compared = 0;
    while (!t.heard("NetStream.Play.Stop status") && compared < 100) {
        t.controller.outputMediaDataWillChange();
        t.frame();
        const std::vector<uint8_t>* pixels = t.controller.getPixelBufferRef();
        if (!pixels)
            continue;
        const ReferencePicture* due = referenceAt(reference, t.controller.player().currentTimeMs());
        ASSERT_NE(due, nullptr);
        EXPECT_NEAR(t.controller.copiedTime(), due->timeMs, 0.5);
        EXPECT_LE(largestBt601Difference(pixels->data(), kWidth * 4, kWidth, kHeight, *due), 2);
        ++compared;
    }
    EXPECT_GE(compared, 30);
    EXPECT_EQ(t.sink.ticks, t.controller.copiedFrames());
    EXPECT_EQ(t.sink.heard.back(), "NetStream.Play.Stop status");
    EXPECT_EQ(t.controller.playState(), PlaybackController::PlayState::Stopped);
    // After the end: the video is off, a resume copies nothing.
    const int32_t copied = t.controller.copiedFrames();
    t.controller.resumeDisplayLink();
    t.frame();
    EXPECT_EQ(t.controller.copiedFrames(), copied);

    // Seeks: at or past the duration refused, within it the video again.
    const double duration = t.controller.durationSeconds();
    EXPECT_FALSE(t.controller.seek(duration));
    EXPECT_FALSE(t.controller.seek(duration + 0.5));
    EXPECT_EQ(t.sink.heard.back(), "NetStream.Seek.InvalidTime error");
    ASSERT_TRUE(t.controller.seek(0.4));
    EXPECT_EQ(t.sink.heard.back(), "NetStream.Seek.Notify status");
    t.frame(0);
    EXPECT_EQ(t.controller.copiedFrames(), copied + 1);
    EXPECT_NEAR(t.controller.copiedTime(), referenceAt(reference, 400)->timeMs, 0.5);
}

TEST(VideoTextureController, StartsNothingItMayNotPlay)
{
    const fs::path dir = fs::path(qx::test::temporaryPath(""));
    ASSERT_TRUE(makeUnplayable((dir / "part2.mp4").string()));
    ASSERT_TRUE(makeMp4((dir / "movie.mp4").string(), kWidth, kHeight, 1.0));
    {
        Texture t;
        t.controller.setStartInitialization(false);
        t.controller.initAndPlayMovie(::platform::pathToFileURL((dir / "movie.mp4").string()));
        t.frame();
        EXPECT_FALSE(t.controller.haveItem());
        EXPECT_TRUE(t.sink.heard.empty());
    }
    {
        Texture t;
        t.controller.initAndPlayMovie(::platform::pathToFileURL((dir / "part2.mp4").string()));
        t.frame();
        EXPECT_EQ(t.sink.heard, std::vector<std::string> { "NetStream.Play.Failed error" });
        EXPECT_FALSE(t.controller.haveItem());
        EXPECT_EQ(t.controller.getPixelBufferRef(), nullptr);
    }
}

} // namespace
} // namespace media::video::platform::test
