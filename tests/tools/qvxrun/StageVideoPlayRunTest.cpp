// A movie whose document class (StageVideoPlayRoot) attaches a NetStream to
// the stage's first StageVideo and plays an ffmpeg-made H.264/AAC MP4 from
// app:/ (the run's sandbox bundle), and the same as an HLS playlist, run
// by qvxrun's movie mode with the software renderer's View: the
// platform player plays it into the StageVideo's plane, the statuses reach
// the stream's netStatus listener (Play.Start, Buffer.Full, Play.Stop at the
// end), onMetaData tells ffprobe's duration and size, and every frame
// written shows, within 2 a channel, ffmpeg's decoded picture due at that
// frame converted with the plane's matrix. A missing app-storage file is
// not found and shows nothing. Under the GL screens ("direct" and "gpu",
// where the platform player's plane hands its pictures to a GL plane of
// the screen, which converts and draws them) the lines are the same and
// every frame is within 2 of the software renderer's.

#include "tests/media/video/platform/PictureCheck.h"
#include "tests/platform/mediaplayer/MediaFixtures.h"
#include "tests/net/sockets/LoopbackPeers.h"
#include "tests/net/urlloading/NginxServer.h"
#include "tests/support/TestFolders.h"
#include "tests/tools/qvxrun/ClipBlockRun.h"
#include "tests/tools/qvxrun/PngRgb.h"

#include "scriptblocks/cliptest/CliptestBlockIds.h"
#include "tools/qvx/QvxWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kWidth = 96, kHeight = 64;
constexpr double kClipSeconds = 1.2;
// 25 frames a second, the clip's rate.
constexpr int kFrameMs = 40;
constexpr int kFrames = 44;

std::vector<uint8_t> stageVideoMovie(int version, int frames)
{
    qvx::CompiledBlockId block;
    std::copy_n(qorex::scriptblocks::cliptest::descriptor.identifier, block.size(), block.begin());
    qvx::QvxWriter w(uint8_t(version), qvx::Rect {0, kWidth * 20, 0, kHeight * 20}, 25 << 8);
    w.fileAttributes(0x08);
    w.doTvxReference(block);
    w.symbolClass({{0, "StageVideoPlayRoot"}});
    for (int i = 0; i < frames; ++i)
        w.showFrame();
    w.end();
    return w.finish();
}

struct Played {
    int status = -1;
    std::vector<std::string> lines;   // the "vm: " lines, without the prefix
    std::vector<RgbPicture> frames;
    std::string text;
};

// 'renderMode': the View's renderer ("cpu": the software renderer's).
// 'more': further options of the run (none: the defaults).
Played play(const std::vector<uint8_t>& movie, const fs::path& sandbox, const fs::path& dir, const std::string& url, int frames,
            const char* renderMode = "cpu", const std::function<void(MovieRunOptions&)>& more = {})
{
    Played played;
    fs::create_directories(dir);
    const MovieRunOutput output = runClipBlockMovieToPngs(movie, dir.string(), frames, [&](MovieRunOptions& options) {
        options.hostVariables = "url=" + url + "&width=" + std::to_string(kWidth) + "&height=" + std::to_string(kHeight);
        options.sandbox = sandbox.string();
        // A headless View: the one that composites the stage's video plane.
        options.renderMode = renderMode;
        if (more)
            more(options);
    });
    played.status = output.status;
    played.text = output.text;
    for (const std::string& line : output.lines())
        if (line.rfind("vm: ", 0) == 0)
            played.lines.push_back(line.substr(4));
    for (int f = 0; f < frames; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%04d.png", f);
        played.frames.push_back(readPngRgb((dir / name).string()));
    }
    fs::remove_all(dir);
    std::remove((dir.string() + ".qvx").c_str());
    return played;
}

// The largest channel difference between the frame's top-left kWidth x
// kHeight and the reference picture converted by the plane's matrix.
int32_t frameDifference(const RgbPicture& frame, const ::platform::test::ReferencePicture& reference)
{
    if (frame.rgb.empty() || frame.width < uint32_t(kWidth) || frame.height < uint32_t(kHeight))
        return 999;
    std::vector<uint32_t> words(size_t(kWidth) * size_t(kHeight));
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint8_t* p = frame.at(uint32_t(x), uint32_t(y));
            words[size_t(y) * kWidth + size_t(x)] = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
    return media::video::platform::test::largestBt601Difference(reinterpret_cast<const uint8_t*>(words.data()), kWidth * 4, kWidth,
                                                              kHeight, reference);
}

// The index of the reference picture closest to the frame, and its difference.
std::pair<int, int32_t> closestPicture(const RgbPicture& frame, const std::vector<::platform::test::ReferencePicture>& pictures)
{
    std::pair<int, int32_t> best {-1, 999};
    for (size_t i = 0; i < pictures.size(); ++i) {
        const int32_t d = frameDifference(frame, pictures[i]);
        if (d < best.second)
            best = {int(i), d};
    }
    return best;
}

class StageVideoPlayRun : public testing::Test {
protected:
    void SetUp() override
    {
        root = qx::test::temporaryPath("stage-video-play-run");
        sandbox = root / "sandbox";
        fs::create_directories(sandbox / "bundle" / "hls");
        clip = (sandbox / "bundle" / "clip.mp4").string();
        ASSERT_TRUE(::platform::test::makeMp4(clip, kWidth, kHeight, kClipSeconds));
        playlist = (sandbox / "bundle" / "hls" / "live.m3u8").string();
        ASSERT_TRUE(::platform::test::makeHls(playlist, kWidth, kHeight, kClipSeconds));
        pictures = ::platform::test::referencePictures(clip, kWidth, kHeight);
        ASSERT_GE(pictures.size(), size_t(25));
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path root, sandbox;
    std::string clip, playlist;
    std::vector<::platform::test::ReferencePicture> pictures;
};

TEST_F(StageVideoPlayRun, AppMoviesPlayIntoTheStageVideoPlane)
{
    struct Case {
        const char* url;
        bool segmented;   // the playlist, else the MP4
        int version;
    } cases[] = {
        {"app:/clip.mp4", false, 14},
        // An upper-case prefix is an application URL too; content of
        // version 13 is told Buffer.Full when the buffer first fills.
        {"APP:/clip.mp4", false, 13},
        {"app:/hls/live.m3u8", true, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " for content version " + std::to_string(c.version));
        const std::string file = c.segmented ? playlist : clip;
        const ::platform::test::MovieFacts facts = ::platform::test::probeMovie(file);
        const std::vector<::platform::test::ReferencePicture> reference =
            c.segmented ? ::platform::test::referencePictures(file, kWidth, kHeight) : pictures;
        ASSERT_GE(reference.size(), size_t(25));
        const Played played = play(stageVideoMovie(c.version, kFrames), sandbox, root / "run", c.url, kFrames);
        ASSERT_EQ(played.status, 0) << played.text;

        char metadata[96];
        std::snprintf(metadata, sizeof metadata, "metadata %.3f %d x %d", facts.durationMs / 1000.0, facts.width, facts.height);
        // From version 14, Buffer.Full once the item is likely to keep up,
        // after the start; the end stops the play and completes it.
        std::vector<std::string> expected = {metadata, "renderState accelerated", "status NetStream.Play.Start",
                                             "status NetStream.Buffer.Full", "status NetStream.Play.Stop",
                                             "playStatus NetStream.Play.Complete"};
        if (c.version < 14)
            expected = {metadata, "status NetStream.Buffer.Full", "renderState accelerated", "status NetStream.Play.Start",
                        "status NetStream.Play.Stop", "playStatus NetStream.Play.Complete"};
        EXPECT_EQ(played.lines, expected) << played.text;

        // Each frame shows a picture of ffmpeg's decode within 2 a channel,
        // from the first frame with one on.
        int first = -1;
        std::vector<int> shown;
        for (size_t f = 0; f < played.frames.size(); ++f) {
            const auto [index, difference] = closestPicture(played.frames[f], reference);
            if (difference > 2) {
                EXPECT_EQ(first, -1) << "frame " << f << " shows no picture after the first (off by " << difference << ")";
                continue;
            }
            if (first < 0)
                first = int(f);
            shown.push_back(index);
        }
        // And the one due at its time on the player's clock, 40 ms a frame
        // from the play's start at the first frame; before the first
        // picture's time (a segmented stream's pictures start after its
        // start time) the first is shown.
        for (size_t i = 0; i < shown.size(); ++i) {
            const ::platform::test::ReferencePicture* due = ::platform::test::referenceAt(reference, double(i) * kFrameMs);
            EXPECT_EQ(shown[i], due ? int(due - reference.data()) : 0) << "frame " << size_t(first) + i;
        }
        ASSERT_GE(first, 0) << played.text;
        EXPECT_LE(first, 2) << "the first picture shows within the first frames";
        const auto [last, lastDifference] = closestPicture(played.frames.back(), reference);
        EXPECT_EQ(last, int(reference.size()) - 1) << "the last picture stays up";
        EXPECT_LE(lastDifference, 2);
    }
}

// The same movie under the GL screens ("direct" and "gpu"): the same
// lines, and every frame within 2 a channel of the software renderer's.
TEST_F(StageVideoPlayRun, TheGlScreensShowTheStageVideoAsTheSoftwareRendererDoes)
{
    const std::vector<uint8_t> movie = stageVideoMovie(14, kFrames);
    const Played cpu = play(movie, sandbox, root / "cpu", "app:/clip.mp4", kFrames);
    ASSERT_EQ(cpu.status, 0) << cpu.text;
    for (const char* mode : { "direct", "gpu" }) {
        SCOPED_TRACE(mode);
        const Played gl = play(movie, sandbox, root / mode, "app:/clip.mp4", kFrames, mode);
        ASSERT_EQ(gl.status, 0) << gl.text;
        EXPECT_EQ(gl.lines, cpu.lines) << gl.text;
        ASSERT_EQ(gl.frames.size(), cpu.frames.size());
        int withPicture = 0, largest = 0;
        for (size_t f = 0; f < gl.frames.size(); ++f) {
            const RgbPicture& a = gl.frames[f];
            const RgbPicture& b = cpu.frames[f];
            ASSERT_TRUE(a.error.empty() && b.error.empty()) << a.error << b.error;
            ASSERT_EQ(a.width, b.width);
            ASSERT_EQ(a.height, b.height);
            const int worst = largestChannelDifference(a, b);
            EXPECT_LE(worst, 2) << "frame " << f;
            largest = std::max(largest, worst);
            withPicture += closestPicture(b, pictures).second <= 2;
        }
        EXPECT_GT(withPicture, kFrames / 2) << "most frames show a picture";
        std::printf("%s: largest channel difference against cpu %d over %d frames\n", mode, largest, kFrames);
    }
}

// Clips whose colour description names BT.709 or BT.601, in video or full
// range: each GL screen's frames are within 2 of the software renderer's,
// and the software renderer's differ from the untagged clip's (so the
// description reached both conversions).
TEST_F(StageVideoPlayRun, TaggedMatricesAndRangesShowOnTheGlScreensAsInSoftware)
{
    constexpr int kTaggedFrames = 12;
    const std::vector<uint8_t> movie = stageVideoMovie(14, kTaggedFrames);
    const Played plain = play(movie, sandbox, root / "plain", "app:/clip.mp4", kTaggedFrames);
    ASSERT_EQ(plain.status, 0) << plain.text;
    struct Case {
        const char* matrix;
        bool fullRange;
    };
    for (const Case& c : { Case { "bt709", false }, Case { "bt709", true }, Case { "smpte170m", true } }) {
        const std::string name = std::string(c.matrix) + (c.fullRange ? "-full" : "-video");
        SCOPED_TRACE(name);
        ASSERT_TRUE(::platform::test::makeTaggedMp4((sandbox / "bundle" / (name + ".mp4")).string(), kWidth, kHeight, kClipSeconds,
                                                    c.matrix, c.fullRange));
        const std::string url = "app:/" + name + ".mp4";
        const Played cpu = play(movie, sandbox, root / (name + "-cpu"), url, kTaggedFrames);
        ASSERT_EQ(cpu.status, 0) << cpu.text;
        int fromPlain = 0;
        for (int f = 0; f < kTaggedFrames; ++f)
            for (size_t i = 0; i < cpu.frames[size_t(f)].rgb.size() && i < plain.frames[size_t(f)].rgb.size(); ++i)
                fromPlain = std::max(fromPlain, std::abs(int(cpu.frames[size_t(f)].rgb[i]) - int(plain.frames[size_t(f)].rgb[i])));
        EXPECT_GT(fromPlain, 2) << "the description changes the colours";
        for (const char* mode : { "direct", "gpu" }) {
            SCOPED_TRACE(mode);
            const Played gl = play(movie, sandbox, root / (name + "-" + mode), url, kTaggedFrames, mode);
            ASSERT_EQ(gl.status, 0) << gl.text;
            // The clip's end falls about the last frame: whether its
            // Play.Complete is heard by then follows the platform player's
            // thread, not the screen.
            auto untilComplete = [](std::vector<std::string> lines) {
                std::erase(lines, std::string("playStatus NetStream.Play.Complete"));
                return lines;
            };
            EXPECT_EQ(untilComplete(gl.lines), untilComplete(cpu.lines)) << gl.text;
            ASSERT_EQ(gl.frames.size(), cpu.frames.size());
            int largest = 0;
            for (size_t f = 0; f < gl.frames.size(); ++f) {
                const RgbPicture& a = gl.frames[f];
                const RgbPicture& b = cpu.frames[f];
                ASSERT_TRUE(a.error.empty() && b.error.empty()) << a.error << b.error;
                ASSERT_EQ(a.rgb.size(), b.rgb.size());
                const int worst = largestChannelDifference(a, b);
                EXPECT_LE(worst, 2) << "frame " << f;
                largest = std::max(largest, worst);
            }
            std::printf("%s %s: largest channel difference against cpu %d over %d frames\n", name.c_str(), mode, largest, kTaggedFrames);
        }
    }
}

TEST_F(StageVideoPlayRun, MissingAppStorageFileIsNotFoundAndShowsNothing)
{
    const Played played = play(stageVideoMovie(14, 4), sandbox, root / "missing", "app-storage:/none.mp4", 4);
    ASSERT_EQ(played.status, 0) << played.text;
    EXPECT_EQ(played.lines, std::vector<std::string>({"status NetStream.Play.StreamNotFound"})) << played.text;
    for (const RgbPicture& frame : played.frames)
        EXPECT_GT(closestPicture(frame, pictures).second, 2);
}

// The same movies from nginx on loopback play as they do from app:/:
// the same lines and, from the first picture on, the same frames. A
// missing file, a movie of another origin without a policy file and a
// server that never answers each end in Play.Failed with nothing shown;
// a run that ends mid-download closes.
// A seek, a pause and a resume from script on a movie played over http act
// as on its app:/ file: the same lines, the picture due at the seek's
// target next, the picture held while paused, and playing on to the end.
TEST_F(StageVideoPlayRun, SeekAndPauseOverHttpActAsOnTheAppFile)
{
    if (!qnet::testing::NginxServer::available())
        GTEST_SKIP() << "nginx is not installed";
    qnet::testing::NginxServer server(root / "nginx", "");
    ASSERT_NE(server.port(), 0u);
    fs::copy(sandbox / "bundle", server.root(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    constexpr int kRunFrames = 60;
    const std::vector<uint8_t> movie = stageVideoMovie(14, kRunFrames);
    auto controls = [](MovieRunOptions& options) { options.hostVariables += "&seekAt=16&seekTo=0.2&pauseAt=26&resumeAt=32"; };
    // The reference picture each frame shows (-1: none).
    auto shown = [&](const Played& played) {
        std::vector<int> indices;
        for (const RgbPicture& frame : played.frames) {
            const auto [index, difference] = closestPicture(frame, pictures);
            indices.push_back(difference <= 2 ? index : -1);
        }
        return indices;
    };
    const Played app = play(movie, sandbox, root / "app", "app:/clip.mp4", kRunFrames, "cpu", controls);
    ASSERT_EQ(app.status, 0) << app.text;
    const Played http = play(movie, sandbox, root / "http", server.url("/clip.mp4"), kRunFrames, "cpu", controls);
    ASSERT_EQ(http.status, 0) << http.text;
    const std::vector<std::string> expected {"seek 0.2", "status NetStream.Seek.Notify", "status NetStream.SeekStart.Notify",
                                             "status NetStream.Buffer.Full", "pause",
                                             "status NetStream.Pause.Notify", "resume", "status NetStream.Unpause.Notify",
                                             "status NetStream.Play.Stop", "playStatus NetStream.Play.Complete"};
    ASSERT_GE(app.lines.size(), expected.size()) << app.text;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), app.lines.end() - std::ptrdiff_t(expected.size()))) << app.text;
    EXPECT_EQ(http.lines, app.lines) << http.text;

    const std::vector<int> appShown = shown(app), httpShown = shown(http);
    // The seek (on the 16th frame) goes back to the picture due at 0.2 s
    // (the fifth) or the one after it.
    int back = -1;
    for (size_t f = 1; f < appShown.size() && back < 0; ++f)
        if (appShown[f] >= 0 && appShown[f] < appShown[f - 1])
            back = int(f);
    ASSERT_GE(back, 15) << testing::PrintToString(appShown);
    ASSERT_LE(back, 17) << testing::PrintToString(appShown);
    EXPECT_TRUE(appShown[size_t(back)] == 5 || appShown[size_t(back)] == 6) << testing::PrintToString(appShown);
    // Paused on the 26th frame, resumed on the 32nd: the picture held.
    for (int f = 27; f <= 31; ++f)
        EXPECT_EQ(appShown[size_t(f)], appShown[26]) << "frame " << f << " " << testing::PrintToString(appShown);
    EXPECT_GT(appShown[34], appShown[31]) << testing::PrintToString(appShown);
    EXPECT_EQ(appShown.back(), int(pictures.size()) - 1);
    // Over http the same frames from the seek on.
    EXPECT_EQ(std::vector<int>(httpShown.begin() + back, httpShown.end()), std::vector<int>(appShown.begin() + back, appShown.end()))
        << testing::PrintToString(httpShown);
    for (size_t f = size_t(back); f < app.frames.size(); ++f)
        EXPECT_TRUE(http.frames[f].rgb == app.frames[f].rgb) << "frame " << f;
}

TEST_F(StageVideoPlayRun, HttpMoviesPlayAsTheirAppFilesDo)
{
    if (!qnet::testing::NginxServer::available())
        GTEST_SKIP() << "nginx is not installed";
    // 127.0.0.2 is another origin of the same server.
    qnet::testing::NginxServer server(root / "nginx",
        "location /slow/ { alias " + (root / "nginx" / "www").string() + "/; limit_rate 1k; }\n"
        "location = /moved/clip.mp4 { return 302 /clip.mp4; }\n"
        "location = /away.mp4 { return 302 http://127.0.0.1:$server_port/refused.mp4; }\n", {"127.0.0.2"});
    ASSERT_NE(server.port(), 0u);
    fs::copy(sandbox / "bundle", server.root(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy_file(clip, server.root() / "refused.mp4");

    const std::vector<uint8_t> movie = stageVideoMovie(14, kFrames);
    // The same movie by a redirect, followed, as the third.
    const struct {
        const char* path;
        const char* httpPath;
    } played[] = { { "clip.mp4", "clip.mp4" }, { "hls/live.m3u8", "hls/live.m3u8" }, { "clip.mp4", "moved/clip.mp4" } };
    for (const auto [path, httpPath] : played) {
        SCOPED_TRACE(httpPath);
        const std::string file = (sandbox / "bundle" / path).string();
        const std::vector<::platform::test::ReferencePicture> reference = ::platform::test::referencePictures(file, kWidth, kHeight);
        const Played app = play(movie, sandbox, root / "app", std::string("app:/") + path, kFrames);
        ASSERT_EQ(app.status, 0) << app.text;
        const Played http = play(movie, sandbox, root / "http", server.url(std::string("/") + httpPath), kFrames);
        ASSERT_EQ(http.status, 0) << http.text;
        EXPECT_EQ(http.lines, app.lines) << http.text;
        auto firstPicture = [&](const Played& played) {
            for (size_t f = 0; f < played.frames.size(); ++f)
                if (closestPicture(played.frames[f], reference).second <= 2)
                    return int(f);
            return -1;
        };
        const int appFirst = firstPicture(app), httpFirst = firstPicture(http);
        ASSERT_GE(appFirst, 0) << app.text;
        ASSERT_GE(httpFirst, 0) << http.text;
        for (int k = 0; httpFirst + k < kFrames && appFirst + k < kFrames; ++k)
            EXPECT_TRUE(http.frames[size_t(httpFirst + k)].rgb == app.frames[size_t(appFirst + k)].rgb) << "frame " << httpFirst + k;
        EXPECT_EQ(closestPicture(http.frames.back(), reference).first, int(reference.size()) - 1);
    }
    EXPECT_NE(server.accessLog().find("GET /hls/live1.ts 200 "), std::string::npos) << server.accessLog();

    // A server that takes connections and never answers.
    const qnet::testing::Listener listener("127.0.0.1", false);
    ASSERT_GE(listener.descriptor(), 0);

    const struct {
        const char* name;
        std::string url;
        std::function<void(MovieRunOptions&)> options;
    } failures[] = {
        { "missing", server.url("/none.mp4"), {} },
        { "other origin", server.url("/refused.mp4"),
          [&](MovieRunOptions& options) { options.url = server.url("/main.qvx", "127.0.0.2"); } },
        // The movie's own origin redirects to one that has not allowed it.
        { "redirect to another origin", server.url("/away.mp4", "127.0.0.2"),
          [&](MovieRunOptions& options) { options.url = server.url("/main.qvx", "127.0.0.2"); } },
        { "stalled", "http://127.0.0.1:" + std::to_string(listener.port()) + "/never.mp4", {} },
    };
    const std::vector<std::string> failed = {"renderState unavailable", "status NetStream.Play.Failed"};
    for (const auto& c : failures) {
        SCOPED_TRACE(c.name);
        const Played played = play(movie, sandbox, root / "failed", c.url, 12, "cpu", c.options);
        ASSERT_EQ(played.status, 0) << played.text;
        EXPECT_EQ(played.lines, failed) << played.text;
        for (const RgbPicture& frame : played.frames)
            EXPECT_GT(closestPicture(frame, pictures).second, 2);
    }
    EXPECT_NE(server.accessLog().find("GET /none.mp4 404 "), std::string::npos) << server.accessLog();
    EXPECT_NE(server.accessLog().find("GET /away.mp4 302 "), std::string::npos) << server.accessLog();

    // The run ends while a slow download is still coming in: the player
    // closes without waiting for the download or a read's bound.
    const Played cut = play(movie, sandbox, root / "cut", server.url("/slow/clip.mp4"), 6);
    EXPECT_EQ(cut.status, 0) << cut.text;
    EXPECT_NE(server.accessLog().find("GET /slow/clip.mp4 "), std::string::npos) << server.accessLog();
    EXPECT_EQ(server.accessLog().find("/refused.mp4"), std::string::npos) << server.accessLog();
}

} // namespace
} // namespace coreplayer::test
