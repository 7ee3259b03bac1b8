// A Stage3D movie (qvxrun --render direct on Mesa's software rasteriser)
// that appends a KMX file of ffmpeg's H.263-style pictures into a NetStream
// attached to a VideoTexture and draws the texture 1:1 every frame
// (StreamTextureRoot). The texture hears "renderState" (software, BT.601)
// once and then "textureReady" for every picture. Each frame from the
// first picture on shows the next picture: within 2 a channel of the
// decoded planes converted by the BT.601 video-range equations, and within
// 2 of streamprobe's software decode (what a Video shows) wherever the
// decoder's lookup tables do not clamp the samples (luma 16-235, chroma
// 16-240); the back buffer's clear colour around it. Attaching the
// stream again changes nothing, null stops the pictures (the last one
// stays up, and the texture hears nothing), attaching the stream again
// tells the render state again and the pictures go on from where the
// stream is, and a disposed texture hears nothing more. An H.264 MP4 that
// ffmpeg made, played from app:/ by the platform player into the texture,
// tells onMetaData with ffprobe's duration and size, the statuses of a
// play to its end, "renderState" (accelerated, RGB) once and "textureReady"
// a picture; each frame shows ffmpeg's picture converted by the BT.601
// equations within 2, the pictures never going back. The same appended
// clip shown through the stage's first StageVideo (StageVideoPlayRoot):
// under the software renderer's View every frame from the first picture
// on shows the next picture within 2 of the equations, "renderState
// software" once; the direct and gpu screens draw it through their own GL
// plane ("renderState accelerated" once) and their frames equal those
// within 2; with "DisableHWVideoPlanes" set, direct composites the
// software plane ("renderState software") and equals them too.

#include "tests/media/stream/play/KmxFixtures.h"
#include "tests/media/video/platform/PictureCheck.h"
#include "tests/platform/mediaplayer/MediaFixtures.h"
#include "tests/net/urlloading/NginxServer.h"
#include "tests/support/TestFolders.h"
#include "tests/tools/qvxrun/ClipBlockRun.h"
#include "tests/tools/qvxrun/FlatTriangles.h"
#include "tests/tools/qvxrun/PngRgb.h"
#include "tests/tools/qvxrun/StreamBytesMovie.h"
#include "tests/tools/qvxrun/StreamprobePictures.h"
#include "tests/tools/qvxrun/TexturedQuad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

namespace fs = std::filesystem;

constexpr int kPictures = 12;
constexpr int kFrames = kPictures + 5;
constexpr int kTolerance = 2;
constexpr int kPixels = kStreamPictureWidth * kStreamPictureHeight;

// The 4:2:0 pictures of a Y4M file of kStreamPictureWidth x
// kStreamPictureHeight: Y, then U and V at half size, one vector each.
std::vector<std::vector<uint8_t>> readY4m(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string y4m((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t pictureBytes = size_t(kPixels) * 3 / 2;
    std::vector<std::vector<uint8_t>> pictures;
    size_t at = y4m.find('\n');
    while (at != std::string::npos && y4m.compare(at + 1, 6, "FRAME\n") == 0 && at + 7 + pictureBytes <= y4m.size()) {
        at += 7;
        pictures.emplace_back(y4m.begin() + std::ptrdiff_t(at), y4m.begin() + std::ptrdiff_t(at + pictureBytes));
        at += pictureBytes - 1;
    }
    return pictures;
}

// Pixel i's samples: luma, and the chroma pair read nearest.
struct Samples {
    int y, u, v;
};

Samples samplesAt(const std::vector<uint8_t>& planes, int x, int y)
{
    const int half = kStreamPictureWidth / 2;
    const size_t chroma = size_t(y / 2) * size_t(half) + size_t(x / 2);
    return { planes[size_t(y) * kStreamPictureWidth + size_t(x)], planes[size_t(kPixels) + chroma],
             planes[size_t(kPixels) * 5 / 4 + chroma] };
}

// BT.601, video range: red, green, blue rounded into 0..255.
void convertBt601(Samples s, int rgb[3])
{
    const double y = 1.164383562 * (s.y - 16), u = s.u - 128, v = s.v - 128;
    const double channels[3] = { y + 1.596026786 * v, y - 0.391762290 * u - 0.812967647 * v, y + 2.017232143 * u };
    for (int c = 0; c < 3; ++c)
        rgb[c] = int(std::lround(std::clamp(channels[c], 0.0, 255.0)));
}

bool tablesClamp(Samples s) { return s.y < 16 || s.y > 235 || s.u < 16 || s.u > 240 || s.v < 16 || s.v > 240; }

struct Comparison {
    int equations = 0;       // the largest difference against the equations
    int software = 0;        // against the software decode where its tables do not clamp
    int softwareAll = 0;     // against the software decode anywhere
    int clamped = 0;         // pixels whose samples the tables clamp
};

Comparison compare(const RgbPicture& frame, const std::vector<uint8_t>& planes, const std::vector<uint8_t>& decoded)
{
    Comparison out;
    for (int y = 0; y < kStreamPictureHeight; ++y)
        for (int x = 0; x < kStreamPictureWidth; ++x) {
            const Samples s = samplesAt(planes, x, y);
            int want[3];
            convertBt601(s, want);
            const uint8_t* got = frame.at(uint32_t(x), uint32_t(y));
            const uint8_t* software = &decoded[(size_t(y) * kStreamPictureWidth + size_t(x)) * 3];
            const bool clamps = tablesClamp(s);
            out.clamped += clamps;
            for (int c = 0; c < 3; ++c) {
                out.equations = std::max(out.equations, std::abs(int(got[c]) - want[c]));
                const int apart = std::abs(int(got[c]) - int(software[c]));
                out.softwareAll = std::max(out.softwareAll, apart);
                if (!clamps)
                    out.software = std::max(out.software, apart);
            }
        }
    return out;
}

// ffmpeg's clip, its software decode and its decoded planes, in a folder
// of the running test.
struct StreamTextureClip {
    StreamTextureClip()
    {
        fs::create_directories(dir);
        const std::string size = std::to_string(kStreamPictureWidth) + "x" + std::to_string(kStreamPictureHeight);
        tags = media::stream::test::encodedVideoTags("stream-texture", kPictures, size);
        decoded = streamprobePictures(tags, dir);
        planes = readY4m(dir / "clip.y4m");
    }
    ~StreamTextureClip() { fs::remove_all(dir); }
    bool ready() const
    {
        return tags.size() == size_t(kPictures) && decoded.size() == size_t(kPictures) && planes.size() == size_t(kPictures);
    }

    fs::path dir = qx::test::temporaryPath("stream-texture");
    std::vector<media::stream::test::FileTag> tags;
    std::vector<std::vector<uint8_t>> decoded;
    std::vector<std::vector<uint8_t>> planes;
};

struct TextureRun {
    MovieRunOutput output;
    std::vector<RgbPicture> frames;
    // By frame: the stream's statuses, the texture's events, what the movie
    // did and the draws it had refused ("vm: " taken off), in order.
    std::vector<std::vector<std::string>> lines;
};

// The first 'count' frames a run wrote into 'pngs'.
std::vector<RgbPicture> readRunFrames(const fs::path& pngs, int count = kFrames)
{
    std::vector<RgbPicture> frames;
    for (int f = 0; f < count; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%04d.png", f);
        frames.push_back(readPngRgb((pngs / name).string()));
    }
    return frames;
}

// 'movie' played for 'frames' frames under --render direct with the host
// variables 'variables' (and the player's folder 'sandbox' when given),
// its PNG frames in 'dir'. qvxrun writes "frame=N" after frame N.
TextureRun runTextureMovie(const std::vector<uint8_t>& movie, const fs::path& dir, int frames, const std::string& variables,
                           const std::string& sandbox = std::string())
{
    const fs::path pngs = dir / "frames";
    TextureRun run;
    run.output = runClipBlockMovieToPngs(movie, pngs.string(), frames, [&](MovieRunOptions& options) {
        options.renderMode = "direct";
        options.framesGiven = true;
        options.hostVariables = variables;
        if (!sandbox.empty())
            options.sandbox = sandbox;
    });
    run.lines.resize(size_t(frames));
    size_t frame = 0;
    for (const std::string& line : run.output.lines()) {
        if (line.rfind("frame=", 0) == 0)
            ++frame;
        else if (line.rfind("vm: ", 0) == 0 && frame < run.lines.size())
            run.lines[frame].push_back(line.substr(4));
    }
    run.frames = readRunFrames(pngs, frames);
    fs::remove_all(pngs);
    return run;
}

// The appended clip's movie.
TextureRun runStreamTexture(const StreamTextureClip& clip, const std::string& variables)
{
    return runTextureMovie(streamBytesMovie(media::stream::test::writeKmxFile(clip.tags, 1), "StreamTextureRoot", kFlatStageWidth,
                                            kFlatStageHeight, kFrames),
                           clip.dir, kFrames, variables);
}

// The picture frame 'f' shows within the tolerance of the equations (the
// nearest of them), or -1; 'comparison' gets its comparison.
int shownPicture(const StreamTextureClip& clip, const RgbPicture& frame, Comparison& comparison)
{
    int nearest = -1;
    for (int p = 0; p < kPictures; ++p) {
        const Comparison c = compare(frame, clip.planes[size_t(p)], clip.decoded[size_t(p)]);
        if (c.equations <= kTolerance && (nearest < 0 || c.equations < comparison.equations)) {
            nearest = p;
            comparison = c;
        }
    }
    return nearest;
}

uint32_t rgbAt(const RgbPicture& frame, int x, int y)
{
    const uint8_t* p = frame.at(uint32_t(x), uint32_t(y));
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

TEST(StreamTextureRun, AVideoTextureShowsTheStreamsPicturesAsTheSoftwareDecodeHasThem)
{
    const StreamTextureClip clip;
    ASSERT_TRUE(clip.ready());
    const TextureRun run = runStreamTexture(clip, "");
    ASSERT_EQ(run.output.status, 0) << run.output.text;

    // The texture's events: its render state before its first picture,
    // then one "textureReady" a picture; draws before the first picture
    // are refused (3605), none after it.
    std::vector<std::string> events;
    int refusedAfterPicture = 0;
    for (const std::vector<std::string>& lines : run.lines)
        for (const std::string& line : lines) {
            if (line == "draw raised Error #3605")
                refusedAfterPicture += !events.empty();
            else if (line.rfind("renderState", 0) == 0 || line == "textureReady")
                events.push_back(line);
        }
    std::vector<std::string> expected { "renderState software BT.601" };
    expected.insert(expected.end(), kPictures, "textureReady");
    EXPECT_EQ(events, expected) << run.output.text;
    EXPECT_EQ(refusedAfterPicture, 0) << run.output.text;

    // Frame by frame: once a picture shows, the next one a frame, the last
    // staying up. A draw samples the newest picture when it runs, so the
    // first picture may be replaced before a draw shows it.
    int first = -1, shownFirst = -1;
    Comparison worst;
    for (int f = 0; f < kFrames; ++f) {
        const RgbPicture& frame = run.frames[size_t(f)];
        ASSERT_TRUE(frame.error.empty()) << frame.error;
        ASSERT_EQ(frame.width, uint32_t(kFlatStageWidth));
        ASSERT_EQ(frame.height, uint32_t(kFlatStageHeight));
        Comparison c;
        const int shown = shownPicture(clip, frame, c);
        if (first < 0) {
            if (shown < 0)
                continue;
            first = f;
            shownFirst = shown;
        }
        const int due = std::min(shownFirst + f - first, kPictures - 1);
        ASSERT_EQ(shown, due) << "frame " << f;
        EXPECT_LE(c.software, kTolerance) << "frame " << f << " against picture " << due;
        EXPECT_LT(c.clamped, kPixels / 4) << "most samples are compared with the software decode";
        worst.equations = std::max(worst.equations, c.equations);
        worst.software = std::max(worst.software, c.software);
        worst.softwareAll = std::max(worst.softwareAll, c.softwareAll);
        worst.clamped = std::max(worst.clamped, c.clamped);
        // Around the picture, the back buffer's clear colour.
        EXPECT_EQ(rgbAt(frame, kStreamPictureWidth + 10, kStreamPictureHeight + 10), kFlatClearColour) << "frame " << f;
    }
    ASSERT_GE(first, 0) << "no frame shows a picture\n" << run.output.text;
    EXPECT_LE(first, 3) << "a picture shows within three frames of the attachment";
    EXPECT_LE(shownFirst, 1);
    std::printf("largest channel difference: %d against the equations, %d against the software decode where its tables do not "
                "clamp (%d anywhere; at most %d of %d pixels clamped)\n",
                worst.equations, worst.software, worst.softwareAll, worst.clamped, kPixels);
}

TEST(StreamTextureRun, AttachingAgainDetachingReattachingAndDisposingFollowTheScript)
{
    const StreamTextureClip clip;
    ASSERT_TRUE(clip.ready());
    constexpr int kSame = 4, kDetach = 6, kAttach = 10, kDispose = 13;
    const TextureRun run = runStreamTexture(clip, "sameAt=" + std::to_string(kSame) + "&detachAt=" + std::to_string(kDetach) +
                                                      "&attachAt=" + std::to_string(kAttach) + "&disposeAt=" + std::to_string(kDispose));
    ASSERT_EQ(run.output.status, 0) << run.output.text;

    // The texture's events between what the movie did, counted.
    std::vector<std::string> heard;
    for (const std::vector<std::string>& lines : run.lines)
        for (const std::string& line : lines) {
            if (line.rfind("draw raised", 0) == 0 || line.rfind("status ", 0) == 0 || line == "request made" ||
                line == "context3DCreate")
                continue;
            if (line == "textureReady" && !heard.empty() && heard.back().rfind("textureReady", 0) == 0)
                heard.back() = "textureReady x" + std::to_string(std::stoi(heard.back().substr(14)) + 1);
            else
                heard.push_back(line == "textureReady" ? "textureReady x1" : line);
        }
    ASSERT_EQ(heard.size(), 9u) << run.output.text;
    EXPECT_EQ(heard[0], "renderState software BT.601");
    EXPECT_EQ(heard[1].rfind("textureReady x", 0), 0u);
    EXPECT_EQ(heard[2], "attached again") << "no render state: the stream that feeds it";
    EXPECT_EQ(heard[3].rfind("textureReady x", 0), 0u);
    EXPECT_EQ(heard[4], "detached");
    EXPECT_EQ(heard[5], "attached") << "nothing heard while detached";
    EXPECT_EQ(heard[6], "renderState software BT.601") << "a new attachment tells the render state again";
    EXPECT_EQ(heard[7].rfind("textureReady x", 0), 0u);
    EXPECT_EQ(heard[8], "disposed") << "nothing heard once disposed";

    // What the frames show: pictures that never go back; while detached no
    // new one (allowing for the frame a present takes to show); after the
    // new attachment a later one.
    std::vector<int> shown;
    for (int f = 0; f < kDispose; ++f) {
        Comparison c;
        shown.push_back(shownPicture(clip, run.frames[size_t(f)], c));
    }
    const auto first = std::find_if(shown.begin(), shown.end(), [](int p) { return p >= 0; });
    ASSERT_NE(first, shown.end());
    EXPECT_TRUE(std::find(first, shown.end(), -1) == shown.end()) << "every frame from the first shows a picture";
    EXPECT_TRUE(std::is_sorted(first, shown.end()));
    const int held = shown[size_t(kDetach + 1)];
    for (int f = kDetach + 1; f <= kAttach; ++f)
        EXPECT_EQ(shown[size_t(f)], held) << "frame " << f << " while detached";
    EXPECT_GT(shown[size_t(kDispose - 1)], held) << "pictures again after the new attachment";
}

// The platform player's MP4 from app:/ into the texture, and the same
// file from nginx on loopback (when there is one).
TEST(StreamTextureRun, AnAppMp4PlaysThroughThePlatformPlayerIntoTheTexture)
{
    constexpr int kMovieFrames = 44;   // the 1.2 s clip ends inside the run
    const fs::path root = qx::test::temporaryPath("stream-texture-mp4");
    const fs::path sandbox = fs::absolute(root / "sandbox");
    fs::create_directories(sandbox / "bundle");
    const std::string clip = (sandbox / "bundle" / "clip.mp4").string();
    ASSERT_TRUE(::platform::test::makeMp4(clip, kStreamPictureWidth, kStreamPictureHeight, 1.2));
    const ::platform::test::MovieFacts facts = ::platform::test::probeMovie(clip);
    const std::vector<::platform::test::ReferencePicture> reference =
        ::platform::test::referencePictures(clip, kStreamPictureWidth, kStreamPictureHeight);
    ASSERT_GE(reference.size(), size_t(25));

    std::vector<std::string> urls = { "app:/clip.mp4" };
    std::unique_ptr<qnet::testing::NginxServer> server;
    if (qnet::testing::NginxServer::available()) {
        server = std::make_unique<qnet::testing::NginxServer>(root / "nginx", "");
        ASSERT_NE(server->port(), 0u);
        fs::copy_file(clip, server->root() / "clip.mp4");
        urls.push_back(server->url("/clip.mp4"));
    }
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        const TextureRun run = runTextureMovie(streamBytesMovie({}, "StreamTextureRoot", kFlatStageWidth, kFlatStageHeight, kMovieFrames),
                                               root, kMovieFrames, "url=" + url, sandbox.string());
        ASSERT_EQ(run.output.status, 0) << run.output.text;

        // What the movie heard, the draws refused before the first picture left out.
        std::vector<std::string> heard;
        int ready = 0, refusedAfterPicture = 0;
        for (const std::vector<std::string>& lines : run.lines)
            for (const std::string& line : lines) {
                if (line == "draw raised Error #3605") {
                    refusedAfterPicture += ready > 0;
                    continue;
                }
                if (line == "request made" || line == "context3DCreate")
                    continue;
                if (line == "textureReady" && ready++)
                    continue;
                heard.push_back(line);
            }
        char metadata[96];
        std::snprintf(metadata, sizeof metadata, "metadata duration=%g width=%d height=%d", facts.durationMs / 1000.0, facts.width,
                      facts.height);
        // The metadata step, the start, Buffer.Full (content of version 13
        // hears it as the buffer fills), then the flushed texture events of
        // that step: the render state and the first picture; the end.
        const std::vector<std::string> expected = { metadata, "status NetStream.Play.Start", "status NetStream.Buffer.Full",
                                                    "renderState accelerated RGB", "textureReady", "status NetStream.Play.Stop" };
        EXPECT_EQ(heard, expected) << run.output.text;
        EXPECT_EQ(refusedAfterPicture, 0);
        EXPECT_GE(ready, 25) << "a picture a frame while the clip plays";
        EXPECT_LE(ready, int(reference.size()));

        // Each frame from the first picture on: ffmpeg's picture, never an
        // earlier one than the frame before.
        int first = -1, last = -1;
        for (int f = 0; f < kMovieFrames; ++f) {
            const RgbPicture& frame = run.frames[size_t(f)];
            ASSERT_TRUE(frame.error.empty()) << frame.error;
            std::vector<uint32_t> words(static_cast<size_t>(kPixels));
            for (int y = 0; y < kStreamPictureHeight; ++y)
                for (int x = 0; x < kStreamPictureWidth; ++x)
                    words[size_t(y) * kStreamPictureWidth + size_t(x)] = 0xFF000000u | rgbAt(frame, x, y);
            int nearest = -1;
            int32_t nearestDifference = 999;
            for (size_t p = 0; p < reference.size(); ++p) {
                const int32_t d = media::video::platform::test::largestBt601Difference(
                    reinterpret_cast<const uint8_t*>(words.data()), kStreamPictureWidth * 4, kStreamPictureWidth, kStreamPictureHeight,
                    reference[p]);
                if (d < nearestDifference) {
                    nearest = int(p);
                    nearestDifference = d;
                }
            }
            if (nearestDifference > kTolerance) {
                EXPECT_LT(first, 0) << "frame " << f << " shows no picture after the first (off by " << nearestDifference << ")";
                continue;
            }
            if (first < 0)
                first = f;
            EXPECT_GE(nearest, last) << "frame " << f;
            last = nearest;
        }
        ASSERT_GE(first, 0) << run.output.text;
        EXPECT_LE(first, 4);
        EXPECT_EQ(last, int(reference.size()) - 1) << "the last picture stays up";
        std::printf("%s: %d pictures uploaded of %zu, the first shown on frame %d\n", url.c_str(), ready, reference.size(), first);
    }
    if (server) {
        EXPECT_NE(server->accessLog().find("GET /clip.mp4 200 "), std::string::npos) << server->accessLog();
    }
    server.reset();
    fs::remove_all(root);
}

// The appended clip through a StageVideo, under each screen's View.
TEST(StageVideoStreamRun, AStageVideoShowsTheStreamsDecodedPicturesUnderEveryScreen)
{
    const StreamTextureClip clip;
    ASSERT_TRUE(clip.ready());
    const std::vector<uint8_t> movie = streamBytesMovie(media::stream::test::writeKmxFile(clip.tags, 1), "StageVideoPlayRoot",
                                                        kStreamPictureWidth, kStreamPictureHeight, kFrames);
    const std::string variables = "width=" + std::to_string(kStreamPictureWidth) + "&height=" + std::to_string(kStreamPictureHeight);
    // The software renderer's first (the reference), then the GL screens,
    // whose View gives StageVideos the screen's own GL planes: the screen
    // draws them under the frame ("accelerated"), the display list leaving
    // the plane's area clear.
    std::vector<RgbPicture> software;
    // Last, direct with "DisableHWVideoPlanes" set: the composited software
    // plane again.
    struct Screen {
        const char* mode;
        bool planesDisabled;
    };
    for (const Screen& screen : { Screen { "cpu", false }, Screen { "direct", false }, Screen { "gpu", false }, Screen { "direct", true } }) {
        const char* mode = screen.mode;
        const std::string name = std::string(mode) + (screen.planesDisabled ? "-planes-disabled" : "");
        SCOPED_TRACE(name);
        const fs::path pngs = clip.dir / name;
        const fs::path sandbox = clip.dir / (name + "-sandbox");
        fs::create_directories(sandbox / "bundle");
        if (screen.planesDisabled)
            std::ofstream(sandbox / "bundle" / "kks.cfg") << "DisableHWVideoPlanes = 1\n";
        const MovieRunOutput output = runClipBlockMovieToPngs(movie, pngs.string(), kFrames, [&](MovieRunOptions& options) {
            options.renderMode = mode;
            options.framesGiven = true;
            options.hostVariables = variables;
            options.sandbox = sandbox.string();
        });
        fs::remove_all(sandbox);
        const bool softwarePlane = std::string(mode) == "cpu" || screen.planesDisabled;
        ASSERT_EQ(output.status, 0) << output.text;
        int states = 0;
        for (const std::string& line : output.lines())
            if (line.rfind("vm: renderState", 0) == 0) {
                EXPECT_EQ(line, std::string("vm: renderState ") + (softwarePlane ? "software" : "accelerated"));
                ++states;
            }
        EXPECT_EQ(states, 1) << output.text;
        std::vector<RgbPicture> frames = readRunFrames(pngs);
        for (const RgbPicture& frame : frames)
            ASSERT_TRUE(frame.error.empty()) << frame.error;
        fs::remove_all(pngs);
        if (software.empty()) {
            // The software renderer's: one more picture a frame, the last staying up.
            int first = -1, shownFirst = -1;
            for (int f = 0; f < kFrames; ++f) {
                Comparison c;
                const int shown = shownPicture(clip, frames[size_t(f)], c);
                if (first < 0) {
                    if (shown < 0)
                        continue;
                    first = f;
                    shownFirst = shown;
                }
                EXPECT_EQ(shown, std::min(shownFirst + f - first, kPictures - 1)) << "frame " << f;
            }
            ASSERT_GE(first, 0) << output.text;
            EXPECT_LE(first, 2);
            EXPECT_EQ(shownFirst, 0);
            software = std::move(frames);
            continue;
        }
        int largest = 0;
        for (int f = 0; f < kFrames; ++f) {
            const RgbPicture& a = frames[size_t(f)];
            const RgbPicture& b = software[size_t(f)];
            ASSERT_EQ(a.rgb.size(), b.rgb.size());
            const int worst = largestChannelDifference(a, b);
            EXPECT_LE(worst, kTolerance) << "frame " << f;
            largest = std::max(largest, worst);
        }
        std::printf("%s: largest channel difference against cpu %d over %d frames\n", name.c_str(), largest, kFrames);
    }
}

// The software plane composited with a zoom and a pan: each frame shows the
// part of the picture they name, scaled over the whole viewport, as a
// nearest-sample scaling of the frame the same clip shows unzoomed; zoom
// is capped at 8 and pan does nothing at zoom 1.
TEST(StageVideoStreamRun, ZoomAndPanShowTheirPartOfThePicture)
{
    const StreamTextureClip clip;
    ASSERT_TRUE(clip.ready());
    const std::vector<uint8_t> movie = streamBytesMovie(media::stream::test::writeKmxFile(clip.tags, 1), "StageVideoPlayRoot",
                                                        kStreamPictureWidth, kStreamPictureHeight, kFrames);
    auto play = [&](const std::string& name, const std::string& extra) {
        const fs::path pngs = clip.dir / name;
        const fs::path sandbox = clip.dir / (name + "-sandbox");
        fs::create_directories(sandbox / "bundle");
        const MovieRunOutput output = runClipBlockMovieToPngs(movie, pngs.string(), kFrames, [&](MovieRunOptions& options) {
            options.renderMode = "cpu";
            options.framesGiven = true;
            options.hostVariables = "width=" + std::to_string(kStreamPictureWidth) + "&height=" + std::to_string(kStreamPictureHeight) + extra;
            options.sandbox = sandbox.string();
        });
        fs::remove_all(sandbox);
        EXPECT_EQ(output.status, 0) << output.text;
        std::vector<RgbPicture> frames = readRunFrames(pngs);
        for (const RgbPicture& frame : frames)
            EXPECT_TRUE(frame.error.empty()) << frame.error;
        fs::remove_all(pngs);
        return frames;
    };
    const std::vector<RgbPicture> whole = play("unzoomed", "");
    ASSERT_FALSE(HasFailure());
    int shown = 0;
    for (const RgbPicture& frame : whole) {
        Comparison c;
        shown += shownPicture(clip, frame, c) >= 0;
    }
    ASSERT_GE(shown, kPictures) << "the unzoomed run shows the clip";

    constexpr int W = kStreamPictureWidth, H = kStreamPictureHeight;
    struct Case {
        const char* variables;
        int x0, x1, y0, y1;   // the part of the picture shown
    } cases[] = {
        { "&zoom=2&panX=1&panY=1", W / 2, W, H / 2, H },             // the bottom-right quarter
        { "&zoom=2&panX=-1&panY=0", 0, W / 2, H / 4, H * 3 / 4 },    // the left half's middle
        { "&zoom=16", W / 2 - W / 16, W / 2 + W / 16, H / 2 - H / 16, H / 2 + H / 16 },   // as zoom 8
        { "&zoom=1&panX=1&panY=1", 0, W, 0, H },                     // no pan without zoom
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.variables);
        const std::vector<RgbPicture> frames = play("zoomed", k.variables);
        ASSERT_FALSE(HasFailure());
        for (int f = 0; f < kFrames; ++f) {
            const RgbPicture& got = frames[size_t(f)];
            const RgbPicture& from = whole[size_t(f)];
            ASSERT_EQ(got.width, uint32_t(W));
            ASSERT_EQ(got.height, uint32_t(H));
            ASSERT_EQ(from.rgb.size(), got.rgb.size());
            size_t differing = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const int sx = k.x0 + x * (k.x1 - k.x0) / W, sy = k.y0 + y * (k.y1 - k.y0) / H;
                    for (int c = 0; c < 3; ++c)
                        differing += got.rgb[(size_t(y) * W + size_t(x)) * 3 + size_t(c)] != from.rgb[(size_t(sy) * W + size_t(sx)) * 3 + size_t(c)];
                }
            EXPECT_EQ(differing, 0u) << "frame " << f;
        }
    }
}

} // namespace
} // namespace coreplayer::test
