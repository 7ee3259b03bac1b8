// A movie whose document class plays null on a NetStream and appends a KMX
// file of ffmpeg's H.263-style pictures (StreamPlayRoot), run by qvxrun's
// movie mode: every frame written shows, byte for byte, the picture
// streamprobe decodes from the packet due at that frame's time, one picture
// a frame from the first on; and the same file appended in pieces of 1, 7
// and 4096 bytes, drawn with 0, 1 and 7 render workers, gives the same
// status lines and the same frames; under the software renderer's View and
// the direct and gpu screens' the frames are those pictures too. The same
// file played by its file: URL
// through the progressive source shows the same pictures with the status
// lines of a progressive play, Play.Start to Play.Stop. A file that also
// carries lame's MP3 tone is heard in qvxrun's WAV file sink as the sound
// decoders decode its packets, halved when the script sets the stream's
// soundTransform to a volume of 0.5, while its pictures show; one of PCM
// plays as it is.
// MP4 files ffmpeg makes, played by URL from the player's folder, tell
// the stream's client onMetaData with ffprobe's duration and picture
// size; H.264 has no decoder in a movie's stream (Play.Failed, and no
// picture), MP3 audio plays to Play.Stop, MP3 behind an "mp4a" entry is
// NoSupportedTrackFound.

#include "tests/media/stream/play/HeardSamples.h"
#include "tests/media/stream/play/KmxFixtures.h"
#include "tests/net/urlloading/NginxServer.h"
#include "tests/media/sound/mixer/MixerTestSupport.h"
#include "tests/player/video/decoder/PamImages.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TestFolders.h"
#include "tests/tools/qvxrun/ClipBlockRun.h"
#include "tests/tools/qvxrun/PngRgb.h"
#include "tests/tools/qvxrun/StreamBytesMovie.h"
#include "tests/tools/qvxrun/StreamprobePictures.h"

#include "media/sound/Mp3WholeDecode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace coreplayer::test {
namespace {

namespace fs = std::filesystem;
using media::stream::test::FileTag;

constexpr int kWidth = 64, kHeight = 48;
constexpr int kPictures = 12;
constexpr int kFrames = kPictures + 4;

// A movie of 'frames' frames on a stage the size of the pictures, whose
// StreamPlayBytes holds 'kmx'.
std::vector<uint8_t> streamPlayMovie(const std::vector<uint8_t>& kmx, int frames)
{
    return streamBytesMovie(kmx, "StreamPlayRoot", kWidth, kHeight, frames);
}

struct Played {
    int status = -1;
    std::vector<std::string> lines;   // the "vm: " lines
    std::vector<std::vector<uint8_t>> frames;   // each frame's RGB (kWidth x kHeight at the top left)
    std::string text;
};

// 'more' sets further options (the WAV file the run's sound goes to, say).
Played play(const std::vector<uint8_t>& movie, const fs::path& dir, int piece, int workers, int frames = kFrames,
            const std::string& hostVariables = std::string(), const std::function<void(MovieRunOptions&)>& more = {})
{
    Played played;
    const MovieRunOutput output = runClipBlockMovieToPngs(movie, dir.string(), frames, [&](MovieRunOptions& options) {
        options.hostVariables = hostVariables.empty() ? "piece=" + std::to_string(piece) : hostVariables;
        options.renderWorkers = workers;
        if (more)
            more(options);
    });
    played.status = output.status;
    played.text = output.text;
    for (const std::string& line : output.lines())
        if (line.rfind("vm: ", 0) == 0)
            played.lines.push_back(line);
    for (int f = 0; f < frames; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%04d.png", f);
        const RgbPicture picture = readPngRgb((dir / name).string());
        std::vector<uint8_t> rgb;
        if (picture.width >= uint32_t(kWidth) && picture.height >= uint32_t(kHeight))
            for (int y = 0; y < kHeight; ++y)
                rgb.insert(rgb.end(), picture.at(0, uint32_t(y)), picture.at(0, uint32_t(y)) + kWidth * 3);
        played.frames.push_back(std::move(rgb));
    }
    fs::remove_all(dir);
    return played;
}

// Which picture each frame shows: none before the first, then one more a
// frame, the last staying up once the pictures ran out. The frame of the
// first picture, or -1.
int firstPictureFrame(const Played& played, const std::vector<std::vector<uint8_t>>& pictures)
{
    int first = -1;
    for (size_t f = 0; f < played.frames.size(); ++f) {
        const auto shown = std::find(pictures.begin(), pictures.end(), played.frames[f]);
        if (shown == pictures.end()) {
            EXPECT_EQ(first, -1) << "frame " << f << " shows no picture after the stream started\n" << played.text;
            continue;
        }
        if (first < 0)
            first = int(f);
        EXPECT_EQ(shown - pictures.begin(), std::min(int(f) - first, int(pictures.size()) - 1)) << "frame " << f;
    }
    return first;
}

void writeFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(path.parent_path());
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
    std::fclose(out);
}

// 60 of ffmpeg's pictures (2.4 s: more than the least buffer time of a
// progressive play, 2 s, so the buffer fills before the input ends) as
// clip.kmx in the bundle folder of a player folder in 'dir' (the player
// reads local files there only), with streamprobe's pictures of them.
struct SandboxClip {
    static constexpr int kPictures = 60;
    explicit SandboxClip(const fs::path& dir)
        : sandbox(fs::absolute(dir / "sandbox"))
        , clip(sandbox / "bundle" / "clip.kmx")
        , tags(media::stream::test::encodedVideoTags(dir.filename().string(), kPictures))
        , kmx(media::stream::test::writeKmxFile(tags, 1))
    {
        writeFile(clip, kmx);
        pictures = streamprobePictures(tags, dir);
    }
    bool ready() const { return tags.size() == size_t(kPictures) && pictures.size() == size_t(kPictures); }
    // A run's options: the player's folder is the sandbox.
    std::function<void(MovieRunOptions&)> inSandbox() const
    {
        return [root = sandbox.string()](MovieRunOptions& options) { options.sandbox = root; };
    }

    fs::path sandbox;
    fs::path clip;
    std::vector<FileTag> tags;
    std::vector<uint8_t> kmx;
    std::vector<std::vector<uint8_t>> pictures;
};

// An onMetaData data message (AMF0: the name, then an ECMA array of
// numbers).
std::vector<uint8_t> metadataPayload(const std::vector<std::pair<std::string, double>>& members)
{
    std::vector<uint8_t> out;
    auto name = [&](const std::string& text) {
        out.push_back(uint8_t(text.size() >> 8));
        out.push_back(uint8_t(text.size()));
        out.insert(out.end(), text.begin(), text.end());
    };
    out.push_back(0x02);
    name("onMetaData");
    out.push_back(0x08);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(members.size() >> shift));
    for (const auto& [key, value] : members) {
        name(key);
        out.push_back(0x00);
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        for (int shift = 56; shift >= 0; shift -= 8)
            out.push_back(uint8_t(bits >> shift));
    }
    out.insert(out.end(), {0x00, 0x00, 0x09});
    return out;
}

TEST(StreamPlayRun, AppendedPicturesShowAsStreamprobeDecodesThem)
{
    const fs::path dir = qx::test::temporaryPath("stream-play-run");
    fs::create_directories(dir);
    const std::vector<FileTag> tags = media::stream::test::encodedVideoTags("stream-play-run", kPictures);
    ASSERT_EQ(tags.size(), size_t(kPictures));
    const std::vector<uint8_t> kmx = media::stream::test::writeKmxFile(tags, 1);

    const std::vector<std::vector<uint8_t>> pictures = streamprobePictures(tags, dir);
    ASSERT_EQ(pictures.size(), size_t(kPictures));
    for (int i = 1; i < kPictures; ++i)
        ASSERT_NE(pictures[size_t(i)], pictures[size_t(i - 1)]) << "the test pattern moves from picture to picture";

    const std::vector<uint8_t> movie = streamPlayMovie(kmx, kFrames);
    const Played whole = play(movie, dir / "whole", int(kmx.size()), 0);
    ASSERT_EQ(whole.status, 0) << whole.text;

    const int first = firstPictureFrame(whole, pictures);
    ASSERT_GE(first, 0) << whole.text;
    EXPECT_LE(first, 1) << "the first picture shows on the first frame the stream steps";
    // The buffer fills and is flushed by endSequence; the size is told once.
    const std::vector<std::string> statuses = {"vm: appended 1", "vm: status NetStream.Buffer.Full",
                                               "vm: status NetStream.Buffer.Flush", "vm: status NetStream.Video.DimensionChange"};
    EXPECT_EQ(whole.lines, statuses);

    // Pieces and workers change nothing but the count of appends.
    struct Run {
        int piece, workers;
    } runs[] = {{1, 1}, {7, 7}, {4096, 7}};
    for (const Run& r : runs) {
        SCOPED_TRACE("piece " + std::to_string(r.piece) + " workers " + std::to_string(r.workers));
        const Played again = play(movie, dir / ("piece-" + std::to_string(r.piece)), r.piece, r.workers);
        ASSERT_EQ(again.status, 0) << again.text;
        ASSERT_FALSE(again.lines.empty());
        EXPECT_EQ(again.lines.front(), "vm: appended " + std::to_string((kmx.size() + size_t(r.piece) - 1) / size_t(r.piece)));
        EXPECT_EQ(std::vector<std::string>(again.lines.begin() + 1, again.lines.end()),
                  std::vector<std::string>(whole.lines.begin() + 1, whole.lines.end()));
        EXPECT_TRUE(again.frames == whole.frames);
    }

    // The Video's pictures under each screen's View: the software
    // renderer's and the two GL screens' show them byte for byte too.
    for (const char* mode : {"cpu", "direct", "gpu"}) {
        SCOPED_TRACE(mode);
        const Played shown = play(movie, dir / mode, int(kmx.size()), 0, kFrames, std::string(),
                                  [mode](MovieRunOptions& options) { options.renderMode = mode; });
        ASSERT_EQ(shown.status, 0) << shown.text;
        EXPECT_EQ(shown.lines, whole.lines);
        const int from = firstPictureFrame(shown, pictures);
        EXPECT_GE(from, 0) << shown.text;
        EXPECT_LE(from, 1);
    }
    fs::remove_all(dir);
}

TEST(StreamPlayRun, FilePlayedByUrlShowsAsStreamprobeDecodesIt)
{
    const fs::path dir = qx::test::temporaryPath("stream-play-url");
    fs::create_directories(dir);
    const SandboxClip fixture(dir);
    ASSERT_TRUE(fixture.ready());
    constexpr int kUrlPictures = SandboxClip::kPictures;
    const fs::path& sandbox = fixture.sandbox;
    const fs::path& clip = fixture.clip;
    const std::vector<uint8_t>& kmx = fixture.kmx;
    const std::vector<std::vector<uint8_t>>& pictures = fixture.pictures;
    const auto inSandbox = fixture.inSandbox();

    // The movie's own bytes are not appended: the pictures come from the file.
    constexpr int kUrlFrames = kUrlPictures + 8;
    const std::vector<uint8_t> movie = streamPlayMovie({}, kUrlFrames);
    const std::string url = "file://" + clip.string();
    const Played played = play(movie, dir / "url", 0, 0, kUrlFrames, "url=" + url, inSandbox);
    ASSERT_EQ(played.status, 0) << played.text;
    const int first = firstPictureFrame(played, pictures);
    ASSERT_GE(first, 0) << played.text;
    EXPECT_EQ(played.frames.back(), pictures.back()) << played.text;
    // The first picture's size is told while the buffer fills; the buffer
    // is flushed at the end of the input, and the play stops once the last
    // picture is out, without a second flush for content of version 13.
    const std::vector<std::string> statuses = {"vm: status NetStream.Play.Start", "vm: status NetStream.Video.DimensionChange",
                                               "vm: status NetStream.Buffer.Full", "vm: status NetStream.Buffer.Flush",
                                               "vm: status NetStream.Play.Stop"};
    EXPECT_EQ(played.lines, statuses) << played.text;

    // A file that is not there is not found, and nothing shows; nor does
    // a file outside the player's folder.
    writeFile(dir / "outside.kmx", kmx);
    for (const fs::path& path : {sandbox / "bundle" / "none.kmx", fs::absolute(dir / "outside.kmx")}) {
        SCOPED_TRACE(path.string());
        const Played missing = play(movie, dir / "missing", 0, 0, 4, "url=file://" + path.string(), inSandbox);
        ASSERT_EQ(missing.status, 0) << missing.text;
        EXPECT_EQ(missing.lines, std::vector<std::string>({"vm: status NetStream.Play.StreamNotFound"})) << missing.text;
        EXPECT_EQ(firstPictureFrame(missing, pictures), -1);
    }
    fs::remove_all(dir);
}

// A played file's onMetaData reaches the stream's client with its members,
// once, and the pictures and statuses are those of the file without it.
TEST(StreamPlayRun, MetadataOfAPlayedFileReachesTheClient)
{
    const fs::path dir = qx::test::temporaryPath("stream-play-meta");
    fs::create_directories(dir);
    const SandboxClip fixture(dir);
    ASSERT_TRUE(fixture.ready());
    constexpr int kMetaPictures = SandboxClip::kPictures;
    const std::vector<std::vector<uint8_t>>& pictures = fixture.pictures;
    std::vector<FileTag> tags = fixture.tags;
    FileTag metadata;
    metadata.kind = 18;
    metadata.payload = metadataPayload({{"duration", 2.4}, {"width", 64}, {"height", 48}});
    tags.insert(tags.begin(), metadata);
    writeFile(fixture.sandbox / "bundle" / "meta.kmx", media::stream::test::writeKmxFile(tags, 1));
    const auto inSandbox = fixture.inSandbox();

    constexpr int kMetaFrames = kMetaPictures + 8;
    const std::vector<uint8_t> movie = streamPlayMovie({}, kMetaFrames);
    const Played plain = play(movie, dir / "plain", 0, 0, kMetaFrames, "url=app:/clip.kmx&client=1", inSandbox);
    const Played meta = play(movie, dir / "meta", 0, 0, kMetaFrames, "url=app:/meta.kmx&client=1", inSandbox);
    ASSERT_EQ(meta.status, 0) << meta.text;
    std::vector<std::string> statuses = meta.lines;
    const auto told = std::find(statuses.begin(), statuses.end(), "vm: metadata duration=2.4 width=64 height=48");
    ASSERT_NE(told, statuses.end()) << meta.text;
    statuses.erase(told);
    EXPECT_EQ(statuses, plain.lines) << meta.text;
    EXPECT_GE(firstPictureFrame(meta, pictures), 0) << meta.text;
    EXPECT_TRUE(meta.frames == plain.frames);
    fs::remove_all(dir);
}

// The index of the picture 'frame' shows, or -1.
int shownPicture(const Played& played, const std::vector<std::vector<uint8_t>>& pictures, size_t frame)
{
    const auto at = std::find(pictures.begin(), pictures.end(), played.frames[frame]);
    return at == pictures.end() ? -1 : int(at - pictures.begin());
}

// A seek to 'ms' made in enterFrame number 'seekFrame': the clip has a
// keyframe every 4 pictures, and the seek lands on the first at or after
// 'ms'. The pictures run from the first one a frame until the seek (if
// any showed before it), the first new picture after it is that keyframe,
// and from there they go on one a frame to the last.
void expectSeekLanding(const Played& seeked, const SandboxClip& fixture, uint32_t ms, size_t seekFrame)
{
    const std::vector<std::vector<uint8_t>>& pictures = fixture.pictures;
    int keyframe = -1;
    for (size_t i = 0; i < fixture.tags.size() && keyframe < 0; ++i)
        if (fixture.tags[i].time >= ms && (fixture.tags[i].payload[0] >> 4) == 1)
            keyframe = int(i);
    ASSERT_GE(keyframe, 0);
    size_t landed = 0;
    while (landed < seeked.frames.size() && shownPicture(seeked, pictures, landed) != keyframe)
        ++landed;
    ASSERT_LT(landed, seeked.frames.size()) << seeked.text;
    ASSERT_GE(landed, seekFrame) << seeked.text;
    // None, or the first pictures in order, before the keyframe.
    firstPictureFrame({0, {}, std::vector<std::vector<uint8_t>>(seeked.frames.begin(), seeked.frames.begin() + long(landed)), {}}, pictures);
    EXPECT_LT(shownPicture(seeked, pictures, landed - 1), keyframe - 4) << seeked.text;
    for (size_t f = landed; f < seeked.frames.size(); ++f)
        ASSERT_EQ(shownPicture(seeked, pictures, f), std::min(keyframe + int(f - landed), SandboxClip::kPictures - 1))
            << "frame " << f << "\n" << seeked.text;
}

// A seek of a played file goes on from the first keyframe at or after its
// target, with Seek.Notify; a pause holds the picture, with Pause.Notify,
// and the resume goes on from the next picture, with Unpause.Notify.
TEST(StreamPlayRun, SeekAndPauseOfAPlayedFile)
{
    const fs::path dir = qx::test::temporaryPath("stream-play-seek");
    fs::create_directories(dir);
    const SandboxClip fixture(dir);
    ASSERT_TRUE(fixture.ready());
    constexpr int kSeekPictures = SandboxClip::kPictures;
    const std::vector<std::vector<uint8_t>>& pictures = fixture.pictures;
    const auto inSandbox = fixture.inSandbox();
    constexpr int kSeekFrames = kSeekPictures + 30;
    const std::vector<uint8_t> movie = streamPlayMovie({}, kSeekFrames);

    const Played seeked = play(movie, dir / "seek", 0, 0, kSeekFrames, "url=app:/clip.kmx&seekAt=10&seekTo=1.6", inSandbox);
    ASSERT_EQ(seeked.status, 0) << seeked.text;
    const auto seekLine = std::find(seeked.lines.begin(), seeked.lines.end(), "vm: seek 1.6");
    ASSERT_NE(seekLine, seeked.lines.end()) << seeked.text;
    EXPECT_NE(std::find(seekLine, seeked.lines.end(), "vm: status NetStream.Seek.Notify"), seeked.lines.end()) << seeked.text;
    EXPECT_NE(std::find(seekLine, seeked.lines.end(), "vm: status NetStream.Play.Stop"), seeked.lines.end()) << seeked.text;
    ASSERT_GE(shownPicture(seeked, pictures, 9), 0) << seeked.text;
    expectSeekLanding(seeked, fixture, 1600, 10);
    // A local file's keyframe shows at once, in the seek's frame or the next.
    EXPECT_NE(shownPicture(seeked, pictures, 12), shownPicture(seeked, pictures, 9)) << seeked.text;

    const Played paused = play(movie, dir / "pause", 0, 0, kSeekFrames, "url=app:/clip.kmx&pauseAt=10&resumeAt=20", inSandbox);
    ASSERT_EQ(paused.status, 0) << paused.text;
    const std::vector<std::string> around = {"vm: pause", "vm: status NetStream.Pause.Notify Pausing", "vm: resume",
                                             "vm: status NetStream.Unpause.Notify Unpausing"};
    std::vector<std::string> told;
    for (const std::string& line : paused.lines)
        if (std::find(around.begin(), around.end(), line) != around.end())
            told.push_back(line);
    EXPECT_EQ(told, around) << paused.text;
    // The pause comes in frame 9's enterFrame and the resume in frame
    // 19's: frames 11 to 19 hold one picture; then the pictures go on from
    // the next, one a frame.
    const int held = shownPicture(paused, pictures, 11);
    ASSERT_GE(held, 0) << paused.text;
    for (size_t f = 12; f < 20; ++f)
        ASSERT_EQ(shownPicture(paused, pictures, f), held) << "frame " << f << "\n" << paused.text;
    size_t next = 20;
    while (next < paused.frames.size() && shownPicture(paused, pictures, next) == held)
        ++next;
    ASSERT_LT(next, paused.frames.size()) << paused.text;
    for (int k = 0; next + size_t(k) < paused.frames.size(); ++k)
        ASSERT_EQ(shownPicture(paused, pictures, next + size_t(k)), std::min(held + 1 + k, kSeekPictures - 1))
            << "frame " << next + k << "\n" << paused.text;
    fs::remove_all(dir);
}

// The same clip played from nginx by an http URL and from the player's
// application folder by an app:/ URL shows what its file: URL shows, with
// the same status lines; only the frame the first picture shows on may be
// later (the download comes in while frames run). A missing file on the
// server is not found; a request the player's security check refuses is
// not found either, and never reaches the server.
TEST(StreamPlayRun, HttpAndAppUrlsPlayAsTheFileUrlDoes)
{
    if (!qnet::testing::NginxServer::available())
        GTEST_SKIP() << "nginx is not installed";
    const fs::path dir = qx::test::temporaryPath("stream-play-http");
    fs::create_directories(dir);
    const SandboxClip fixture(dir);
    ASSERT_TRUE(fixture.ready());
    constexpr int kUrlPictures = SandboxClip::kPictures;
    const fs::path& clip = fixture.clip;
    const std::vector<std::vector<uint8_t>>& pictures = fixture.pictures;
    const auto inSandbox = fixture.inSandbox();

    // 127.0.0.2 is another origin of the same server.
    qnet::testing::NginxServer server(dir / "nginx",
        "location /slow/ { alias " + (dir / "nginx" / "www").string() + "/; limit_rate 16k; }\n", {"127.0.0.2"});
    ASSERT_NE(server.port(), 0u);
    fs::copy_file(clip, server.root() / "clip.kmx");

    // Room for the download to come in before the pictures run out.
    constexpr int kUrlFrames = kUrlPictures + 40;
    const std::vector<uint8_t> movie = streamPlayMovie({}, kUrlFrames);
    // Until nginx has sent 'path', each frame waits a little for it
    // (bounded), so a slow machine's run still sees the whole clip.
    auto waitingFor = [&server](const std::string& path) {
        return [&server, path](MovieRunOptions& options) {
            auto seen = std::make_shared<bool>(false);
            options.afterFrame = [&server, path, seen](CorePlayer&, int) {
                for (int i = 0; i < 5 && !*seen; ++i)
                    *seen = server.accessLog().find("GET " + path + " ") != std::string::npos;
            };
        };
    };
    const Played file = play(movie, dir / "file", 0, 0, kUrlFrames, "url=file://" + clip.string(), inSandbox);
    ASSERT_EQ(file.status, 0) << file.text;
    const int fileFirst = firstPictureFrame(file, pictures);
    ASSERT_GE(fileFirst, 0) << file.text;
    const std::vector<std::string> statuses = {"vm: status NetStream.Play.Start", "vm: status NetStream.Video.DimensionChange",
                                               "vm: status NetStream.Buffer.Full", "vm: status NetStream.Buffer.Flush",
                                               "vm: status NetStream.Play.Stop"};
    ASSERT_EQ(file.lines, statuses) << file.text;

    struct Case {
        const char* name;
        std::string url;
        std::function<void(MovieRunOptions&)> options;
    } cases[] = {
        {"http", server.url("/clip.kmx"), waitingFor("/clip.kmx")},
        {"app", "app:/clip.kmx", inSandbox},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Played played = play(movie, dir / c.name, 0, 0, kUrlFrames, "url=" + c.url, c.options);
        ASSERT_EQ(played.status, 0) << played.text;
        EXPECT_EQ(played.lines, statuses) << played.text;
        const int first = firstPictureFrame(played, pictures);
        ASSERT_GE(first, fileFirst) << played.text;
        // From the first picture on, frame for frame what the file showed.
        for (int k = 0; first + k < kUrlFrames; ++k)
            ASSERT_TRUE(played.frames[size_t(first + k)] == file.frames[size_t(fileFirst + k)]) << "frame " << first + k;
        EXPECT_EQ(played.frames.back(), pictures.back()) << played.text;
    }
    EXPECT_NE(server.accessLog().find("GET /clip.kmx 200 "), std::string::npos) << server.accessLog();

    // A seek past what a slow download has brought waits for the keyframe
    // to come in (frames paced at 25 a second, so the download of about
    // 2.4 s runs while the movie does).
    const Played slow = play(movie, dir / "slow", 0, 0, kUrlFrames, "url=" + server.url("/slow/clip.kmx") + "&seekAt=10&seekTo=1.6",
        [](MovieRunOptions& options) {
            options.afterFrame = [](CorePlayer&, int) { std::this_thread::sleep_for(std::chrono::milliseconds(40)); };
        });
    ASSERT_EQ(slow.status, 0) << slow.text;
    EXPECT_NE(std::find(slow.lines.begin(), slow.lines.end(), "vm: status NetStream.Seek.Notify"), slow.lines.end()) << slow.text;
    EXPECT_NE(std::find(slow.lines.begin(), slow.lines.end(), "vm: status NetStream.Play.Stop"), slow.lines.end()) << slow.text;
    expectSeekLanding(slow, fixture, 1600, 10);

    const std::vector<std::string> notFound = {"vm: status NetStream.Play.StreamNotFound"};
    const Played missing = play(movie, dir / "missing", 0, 0, 12, "url=" + server.url("/none.kmx"), waitingFor("/none.kmx"));
    ASSERT_EQ(missing.status, 0) << missing.text;
    EXPECT_EQ(missing.lines, notFound) << missing.text;
    EXPECT_EQ(firstPictureFrame(missing, pictures), -1);
    EXPECT_NE(server.accessLog().find("GET /none.kmx 404 "), std::string::npos) << server.accessLog();

    // A movie from the other origin may not read the clip: the server
    // gives no policy file that would allow it.
    const Played refused = play(movie, dir / "refused", 0, 0, 12, "url=" + server.url("/refused.kmx"),
        [&](MovieRunOptions& options) {
            fs::copy_file(clip, server.root() / "refused.kmx");
            options.url = server.url("/main.qvx", "127.0.0.2");
            waitingFor("/crossdomain.xml")(options);
        });
    ASSERT_EQ(refused.status, 0) << refused.text;
    EXPECT_EQ(refused.lines, notFound) << refused.text;
    EXPECT_EQ(firstPictureFrame(refused, pictures), -1);
    EXPECT_EQ(server.accessLog().find("/refused.kmx"), std::string::npos) << server.accessLog();
    fs::remove_all(dir);
}

// A file of pictures and 'audio', played with 'variables': what the WAV
// sink heard past its first block (which the mix fades in) equals
// expect(decoded) up to decoded[end), after silence; and the pictures
// show on the audio's clock, each of them in order, none left out, the
// last staying up.
void expectHeard(const fs::path& dir, const std::string& name, const std::vector<FileTag>& audio, const std::vector<int16_t>& decoded,
                 size_t end, const std::string& variables, const media::stream::test::SampleExpectation& expect)
{
    SCOPED_TRACE(name);
    const std::vector<FileTag> video = media::stream::test::encodedVideoTags("stream-play-pictures", 25);
    const std::vector<uint8_t> kmx = media::stream::test::writeKmxFile(media::stream::test::interleave(audio, video), 1 | 4);
    const std::vector<std::vector<uint8_t>> pictures = streamprobePictures(video, dir);
    ASSERT_EQ(pictures.size(), video.size());
    constexpr int kSoundFrames = 45;
    const std::string wav = (dir / (name + ".wav")).string();
    const Played played = play(streamPlayMovie(kmx, kSoundFrames), dir / name, int(kmx.size()), 0, kSoundFrames,
                               "piece=" + std::to_string(kmx.size()) + (variables.empty() ? "" : "&" + variables),
                               [&](MovieRunOptions& options) { options.audio = wav; });
    ASSERT_EQ(played.status, 0) << played.text;
    const std::vector<int16_t> heard = media::test::wavSamples(wav);
    const size_t from = 2 * 2048;
    const long at = media::stream::test::alignment(heard, decoded, from, expect);
    ASSERT_GE(at, 0) << "the decoded audio is not in the " << heard.size() << " samples heard\n" << played.text;
    EXPECT_EQ(media::stream::test::differing(heard, decoded, size_t(at), from, end, expect), 0u);
    for (size_t i = 0; i < size_t(at); ++i)
        ASSERT_EQ(heard[i], 0) << "sample " << i << " before the stream's audio";
    std::vector<long> order;
    for (const std::vector<uint8_t>& frame : played.frames) {
        const auto shown = std::find(pictures.begin(), pictures.end(), frame);
        if (shown != pictures.end() && (order.empty() || order.back() != shown - pictures.begin()))
            order.push_back(shown - pictures.begin());
    }
    std::vector<long> every(pictures.size());
    for (size_t i = 0; i < every.size(); ++i)
        every[i] = long(i);
    EXPECT_EQ(order, every) << played.text;
    EXPECT_EQ(played.frames.back(), pictures.back());
}

TEST(StreamPlayRun, AppendedAudioIsHeardAsTheSoundDecodersDecodeIt)
{
    const fs::path dir = qx::test::temporaryPath("stream-play-sound");
    fs::create_directories(dir);
    constexpr int kToneMs = 1000;
    const std::vector<FileTag> mp3Tags = media::stream::test::encodedAudioTags("stream-play-tone", kToneMs, 44100, 2);
    const media::stream::test::Bytes mp3 = media::stream::test::packetBytes(mp3Tags);
    const std::vector<int16_t> mp3Decoded = media::decodeWholeMp3(mp3.data(), mp3.size()).pcm;
    ASSERT_GT(mp3Decoded.size(), size_t(2 * 44100 * kToneMs / 1000 * 9 / 10));
    // To the end of the last MP3 frame, which the end of the sequence lets
    // out of the decoder.
    const size_t mp3End = mp3Decoded.size();
    const auto halved = [](int16_t s) { return int16_t(s / 2); };
    expectHeard(dir, "mp3", mp3Tags, mp3Decoded, mp3End, "", media::stream::test::sameSample);
    expectHeard(dir, "mp3-half", mp3Tags, mp3Decoded, mp3End, "volume=0.5", halved);

    // PCM (little-endian, 16-bit stereo) plays as it is, to its last sample.
    std::vector<int16_t> pcm;
    for (int i = 0; i < 44100 * kToneMs / 1000; ++i) {
        const int16_t left = int16_t(std::lround(12000.0 * std::sin(2 * M_PI * 330.0 * i / 44100.0)));
        pcm.push_back(left);
        pcm.push_back(int16_t(-left / 2));
    }
    expectHeard(dir, "pcm", media::stream::test::pcmAudioTags(pcm, 1024), pcm, pcm.size(), "", media::stream::test::sameSample);
    fs::remove_all(dir);
}

// ffprobe's longest stream duration and its picture size (0 x 0 without
// video).
struct Probed {
    double duration = 0;
    int width = 0, height = 0;
};

Probed ffprobe(const fs::path& file)
{
    const qx::test::ToolRun run = qx::test::runShell(
        "ffprobe -v error -show_entries stream=duration,width,height -of default=noprint_wrappers=1 '" + file.string() + "'");
    EXPECT_TRUE(run.succeeded()) << run.output;
    Probed probed;
    size_t at = 0;
    while (at < run.output.size()) {
        const size_t end = std::min(run.output.find('\n', at), run.output.size());
        const std::string line = run.output.substr(at, end - at);
        const size_t eq = line.find('=');
        if (eq != std::string::npos && line.substr(eq + 1) != "N/A") {
            const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
            if (key == "duration")
                probed.duration = std::max(probed.duration, std::stod(value));
            else if (key == "width")
                probed.width = std::stoi(value);
            else if (key == "height")
                probed.height = std::stoi(value);
        }
        at = end + 1;
    }
    return probed;
}

// "vm: metadata duration=D width=W height=H": D, W and H.
bool readMetadata(const std::string& line, double& duration, std::string& width, std::string& height)
{
    char w[32] = {}, h[32] = {};
    return std::sscanf(line.c_str(), "vm: metadata duration=%lf width=%31s height=%31s", &duration, w, h) == 3
        && (width = w, height = h, true);
}

TEST(StreamPlayRun, AnMp4PlayedByUrlTellsItsClientTheMetadata)
{
    const fs::path dir = qx::test::temporaryPath("stream-play-mp4");
    fs::create_directories(dir);
    // The files lie in the player's folder (file: URLs outside it are not found).
    const SandboxClip fixture(dir);
    struct Case {
        const char* name;
        std::string encode;
        std::vector<std::string> statuses;
        bool metadata;
        bool video;
    } cases[] = {
        // The stream core lists no H.264 decoder: the play fails when the
        // decoder is set up, after the metadata.
        { "h264-aac.mp4",
            "-f lavfi -i testsrc=size=64x48:rate=25 -f lavfi -i sine=frequency=440:sample_rate=44100 -t 1 -c:v libx264 -g 10 "
            "-c:a aac -movflags +faststart",
            { "vm: status NetStream.Play.Start", "vm: status NetStream.Play.Failed", "vm: status NetStream.Play.Stop" }, true,
            true },
        // MP3 audio (the ".mp3" sample entry) decodes in software and plays
        // to its end (1 s: the input ends before the 2 s buffer is full).
        { "mp3.mov", "-f lavfi -i sine=frequency=440:sample_rate=44100 -t 1 -c:a libmp3lame -f mov",
            { "vm: status NetStream.Play.Start", "vm: status NetStream.Buffer.Flush", "vm: status NetStream.Play.Stop" },
            true, false },
        // MP3 behind an "mp4a" entry is no track the reader plays.
        { "mp3.mp4", "-f lavfi -i sine=frequency=440:sample_rate=44100 -t 1 -c:a libmp3lame",
            { "vm: status NetStream.Play.NoSupportedTrackFound" }, false, false },
    };
    const std::vector<uint8_t> movie = streamPlayMovie({}, 60);
    for (const Case& c : cases) {
        const fs::path file = fixture.sandbox / "bundle" / c.name;
        ASSERT_EQ(qx::test::shell("ffmpeg -nostdin -hide_banner -loglevel error " + c.encode + " '" + file.string() + "' -y"), 0);
        const Probed probed = ffprobe(file);
        ASSERT_GT(probed.duration, 0.5) << c.name;
        const Played played = play(movie, dir / "run", 0, 0, 60, "client=1&url=file://" + file.string(), fixture.inSandbox());
        ASSERT_EQ(played.status, 0) << played.text;
        std::vector<std::string> statuses;
        std::vector<std::string> metadata;
        for (const std::string& line : played.lines)
            (line.rfind("vm: metadata ", 0) == 0 ? metadata : statuses).push_back(line);
        // After a failed decoder set-up the source still plays its input
        // out: the stream's Buffer.Flush may follow.
        const std::vector<std::string> first(statuses.begin(), statuses.begin() + std::min(statuses.size(), c.statuses.size()));
        EXPECT_EQ(first, c.statuses) << c.name << "\n" << played.text;
        for (size_t i = c.statuses.size(); i < statuses.size(); ++i)
            EXPECT_EQ(statuses[i], "vm: status NetStream.Buffer.Flush") << c.name << "\n" << played.text;
        ASSERT_EQ(metadata.size(), c.metadata ? 1u : 0u) << c.name << "\n" << played.text;
        if (c.metadata) {
            double duration = 0;
            std::string width, height;
            ASSERT_TRUE(readMetadata(metadata[0], duration, width, height)) << metadata[0];
            EXPECT_LT(std::fabs(duration - probed.duration), 0.05) << metadata[0] << " against " << probed.duration;
            if (c.video)
                EXPECT_EQ(width + " " + height, std::to_string(probed.width) + " " + std::to_string(probed.height)) << metadata[0];
            else
                EXPECT_EQ(width + " " + height, "undefined undefined") << metadata[0];
        }
        // Nothing shows: no picture is decoded.
        for (const std::vector<uint8_t>& frame : played.frames)
            EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [&](uint8_t b) { return b == frame.front(); })) << c.name;
    }
    fs::remove_all(dir);
}

} // namespace
} // namespace coreplayer::test
