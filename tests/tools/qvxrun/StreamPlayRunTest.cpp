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
// size; a preload of a file (from the folder or nginx) tells the client
// only its leading data and Play.Complete, and plays nothing; H.264 in 4:4:4 fails the play, MP3 audio plays to Play.Stop, MP3
// behind an "mp4a" entry is NoSupportedTrackFound. H.264 with AAC, played by URL from an MP4 and
// appended from an FLV, shows ffmpeg's pictures (the platform's decoder
// is libavcodec's) and is heard as ffmpeg decodes its AAC. A live stream
// played without a buffer is heard through its own stream audio player,
// and the mix plays it again once a buffer time is set.

#include "tests/media/stream/play/HeardSamples.h"
#include "tests/media/stream/play/KmxFixtures.h"
#include "tests/net/script/connections/NginxRtmp.h"
#include "tests/net/urlloading/NginxServer.h"
#include "tests/media/sound/mixer/MixerTestSupport.h"
#include "tests/player/video/decoder/PamImages.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TestFolders.h"
#include "tests/tools/qvxrun/ClipBlockRun.h"
#include "tests/tools/qvxrun/PngRgb.h"
#include "tests/tools/qvxrun/ProbedPackets.h"
#include "tests/tools/qvxrun/StreamBytesMovie.h"
#include "tests/tools/qvxrun/StreamprobePictures.h"

#include "media/sound/Mp3WholeDecode.h"
#include "platform/audioqueue/WavFileSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <unistd.h>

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

// A run whose movie paused on frame 10 and resumed on frame 20 (in the
// enterFrames of frames 9 and 19): told so in order, frames 11 to 19 hold
// one picture, then the pictures go on from the next, one a frame.
void expectPausedFrom10To20(const Played& paused, const std::vector<std::vector<uint8_t>>& pictures)
{
    ASSERT_EQ(paused.status, 0) << paused.text;
    const std::vector<std::string> around = {"vm: pause", "vm: status NetStream.Pause.Notify Pausing", "vm: resume",
                                             "vm: status NetStream.Unpause.Notify Unpausing"};
    std::vector<std::string> told;
    for (const std::string& line : paused.lines)
        if (std::find(around.begin(), around.end(), line) != around.end())
            told.push_back(line);
    EXPECT_EQ(told, around) << paused.text;
    const int held = shownPicture(paused, pictures, 11);
    ASSERT_GE(held, 0) << paused.text;
    for (size_t f = 12; f < 20; ++f)
        ASSERT_EQ(shownPicture(paused, pictures, f), held) << "frame " << f << "\n" << paused.text;
    size_t next = 20;
    while (next < paused.frames.size() && shownPicture(paused, pictures, next) == held)
        ++next;
    ASSERT_LT(next, paused.frames.size()) << paused.text;
    for (int k = 0; next + size_t(k) < paused.frames.size(); ++k)
        ASSERT_EQ(shownPicture(paused, pictures, next + size_t(k)), std::min(held + 1 + k, int(pictures.size()) - 1))
            << "frame " << next + k << "\n" << paused.text;
}

// Until nginx has sent 'path', each frame waits a little for it
// (bounded), so a slow machine's run still sees the whole clip.
std::function<void(MovieRunOptions&)> waitingForPath(const qnet::testing::NginxServer& server, const std::string& path)
{
    return [&server, path](MovieRunOptions& options) {
        auto seen = std::make_shared<bool>(false);
        options.afterFrame = [&server, path, seen](CorePlayer&, int) {
            for (int i = 0; i < 5 && !*seen; ++i)
                *seen = server.accessLog().find("GET " + path + " ") != std::string::npos;
        };
    };
}

// A metadata-only load (preloadEmbeddedData) of a file from the player's
// folder and from nginx: the client hears the file's leading onMetaData,
// then onPlayStatus with Play.Complete while info.resourceName names the
// file; no picture shows, no status comes, and the onMetaData at 1 s never
// does. A play2 of the file afterwards plays it as a play2 after any other
// play does; a missing file is not found.
TEST(StreamPlayRun, APreloadTellsTheLeadingDataAndPlaysNothing)
{
    const fs::path dir = qx::test::temporaryPath("stream-play-preload");
    fs::create_directories(dir);
    const SandboxClip fixture(dir);
    ASSERT_TRUE(fixture.ready());
    std::vector<FileTag> tags = fixture.tags;
    FileTag leading {18, 0, 0, metadataPayload({{"duration", 2.4}, {"width", 64}, {"height", 48}})};
    FileTag later {18, 1000, 0, metadataPayload({{"duration", 9}, {"width", 64}, {"height", 48}})};
    tags.insert(std::find_if(tags.begin(), tags.end(), [](const FileTag& t) { return t.time >= 1000; }), later);
    tags.insert(tags.begin(), leading);
    const std::vector<uint8_t> kmx = media::stream::test::writeKmxFile(tags, 1);
    writeFile(fixture.sandbox / "bundle" / "meta.kmx", kmx);
    const auto inSandbox = fixture.inSandbox();
    const std::string told = "vm: metadata duration=2.4 width=64 height=48";

    constexpr int kPreloadFrames = 30;
    const std::vector<uint8_t> movie = streamPlayMovie({}, kPreloadFrames);
    struct Case {
        std::string name;
        std::string url;
        std::function<void(MovieRunOptions&)> options;
    };
    std::vector<Case> cases = {{"app", "app:/meta.kmx", inSandbox}};
    std::unique_ptr<qnet::testing::NginxServer> server;
    if (qnet::testing::NginxServer::available()) {
        server = std::make_unique<qnet::testing::NginxServer>(dir / "nginx", "");
        ASSERT_NE(server->port(), 0u);
        writeFile(server->root() / "meta.kmx", kmx);
        cases.push_back({"http", server->url("/meta.kmx"), waitingForPath(*server, "/meta.kmx")});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Played preloaded = play(movie, dir / c.name, 0, 0, kPreloadFrames, "url=" + c.url + "&client=1&preload=1", c.options);
        ASSERT_EQ(preloaded.status, 0) << preloaded.text;
        EXPECT_EQ(preloaded.lines, (std::vector<std::string> {"vm: preload " + c.url, told,
                                       "vm: playStatus NetStream.Play.Complete resourceName=" + c.url}))
            << preloaded.text;
        EXPECT_EQ(firstPictureFrame(preloaded, fixture.pictures), -1) << preloaded.text;
    }
    if (server) {
        EXPECT_NE(server->accessLog().find("GET /meta.kmx 200 "), std::string::npos) << server->accessLog();
    }

    // Preloaded, then played by play2 on frame 10: from the play2 on, the
    // lines and the frames of a play2 on frame 10 after a play that found
    // nothing, the whole file's data included.
    constexpr int kPlayFrames = SandboxClip::kPictures + 20;
    const std::vector<uint8_t> longer = streamPlayMovie({}, kPlayFrames);
    const std::string play2 = "&client=1&play2At=10&play2Name=app:/meta.kmx";
    const Played after = play(longer, dir / "after", 0, 0, kPlayFrames, "url=app:/none.kmx" + play2, inSandbox);
    const Played then = play(longer, dir / "then", 0, 0, kPlayFrames, "url=app:/meta.kmx&preload=1" + play2, inSandbox);
    auto play2Line = [](const Played& played) {
        return std::find_if(played.lines.begin(), played.lines.end(), [](const std::string& l) { return l.rfind("vm: play2 ", 0) == 0; });
    };
    ASSERT_EQ(after.status, 0) << after.text;
    ASSERT_EQ(then.status, 0) << then.text;
    ASSERT_NE(play2Line(after), after.lines.end()) << after.text;
    ASSERT_NE(play2Line(then), then.lines.end()) << then.text;
    EXPECT_EQ(std::vector<std::string>(after.lines.begin(), play2Line(after)),
        std::vector<std::string> {"vm: status NetStream.Play.StreamNotFound"}) << after.text;
    EXPECT_EQ(std::vector<std::string>(then.lines.begin(), play2Line(then)),
        (std::vector<std::string> {"vm: preload app:/meta.kmx", told, "vm: playStatus NetStream.Play.Complete resourceName=app:/meta.kmx"}))
        << then.text;
    const std::vector<std::string> played(play2Line(then), then.lines.end());
    EXPECT_EQ(played, std::vector<std::string>(play2Line(after), after.lines.end())) << then.text;
    EXPECT_NE(std::find(played.begin(), played.end(), "vm: metadata duration=9 width=64 height=48"), played.end()) << then.text;
    EXPECT_GE(firstPictureFrame(then, fixture.pictures), 10) << then.text;
    EXPECT_TRUE(then.frames == after.frames);
    EXPECT_EQ(then.frames.back(), fixture.pictures.back()) << then.text;

    const Played missing = play(movie, dir / "missing", 0, 0, 12, "url=app:/none.kmx&client=1&preload=1", inSandbox);
    ASSERT_EQ(missing.status, 0) << missing.text;
    EXPECT_EQ(missing.lines, (std::vector<std::string> {"vm: preload app:/none.kmx", "vm: status NetStream.Play.StreamNotFound"}))
        << missing.text;
    fs::remove_all(dir);
}

// A seek of a played file goes on from the first keyframe at or after its
// target, with Seek.Notify and then Seek.Complete; a pause holds the picture, with Pause.Notify,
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
    const auto notify = std::find(seekLine, seeked.lines.end(), "vm: status NetStream.Seek.Notify");
    EXPECT_NE(notify, seeked.lines.end()) << seeked.text;
    // Completed once the first picture at or after the target shows.
    EXPECT_NE(std::find(notify, seeked.lines.end(), "vm: status NetStream.Seek.Complete Seek Complete 1600"), seeked.lines.end())
        << seeked.text;
    EXPECT_NE(std::find(seekLine, seeked.lines.end(), "vm: status NetStream.Play.Stop"), seeked.lines.end()) << seeked.text;
    ASSERT_GE(shownPicture(seeked, pictures, 9), 0) << seeked.text;
    expectSeekLanding(seeked, fixture, 1600, 10);
    // A local file's keyframe shows at once, in the seek's frame or the next.
    EXPECT_NE(shownPicture(seeked, pictures, 12), shownPicture(seeked, pictures, 9)) << seeked.text;

    const Played paused = play(movie, dir / "pause", 0, 0, kSeekFrames, "url=app:/clip.kmx&pauseAt=10&resumeAt=20", inSandbox);
    expectPausedFrom10To20(paused, pictures);
    fs::remove_all(dir);
}

// Appended data seeks as the script has it: the stream's seek to 1.6 s
// tells the client SeekStart.Notify at once and Seek.Notify with that
// seekPoint at the next frame
// step, the client resets the sequence and appends again from the first
// seek point it was told at or after it (the keyframe's byte position in
// the file), and the pictures go on from that keyframe to the last.
// Bytes appended after the seek and before the reset are ignored.
TEST(StreamPlayRun, AppendedDataSeeksFromTheScriptsSeekPoint)
{
    const fs::path dir = qx::test::temporaryPath("stream-append-seek");
    fs::create_directories(dir);
    const SandboxClip fixture(dir);
    ASSERT_TRUE(fixture.ready());
    // The keyframe at 1.6 s and where its tag starts in the file: after the
    // header, the first previous-tag-size, and each earlier tag with its own.
    size_t keyframe = 0;
    size_t position = 9 + 4;
    while (keyframe < fixture.tags.size() && !(fixture.tags[keyframe].time >= 1600 && (fixture.tags[keyframe].payload[0] >> 4) == 1))
        position += 11 + fixture.tags[keyframe++].payload.size() + 4;
    ASSERT_EQ(fixture.tags[keyframe].time, 1600u);
    constexpr int kSeekFrames = SandboxClip::kPictures + 30;
    const std::vector<uint8_t> movie = streamPlayMovie(fixture.kmx, kSeekFrames);
    std::vector<std::vector<std::vector<uint8_t>>> runs;
    for (const char* more : {"", "&staleAppend=1"}) {
        SCOPED_TRACE(more);
        const Played seeked = play(movie, dir / "seek", 0, 0, kSeekFrames, std::string("client=1&seekAt=10&seekTo=1.6") + more);
        ASSERT_EQ(seeked.status, 0) << seeked.text;
        const auto seekLine = std::find(seeked.lines.begin(), seeked.lines.end(), "vm: seek 1.6");
        ASSERT_NE(seekLine, seeked.lines.end()) << seeked.text;
        const std::vector<std::string> after(seekLine, std::min(seekLine + 4, seeked.lines.end()));
        EXPECT_EQ(after, (std::vector<std::string> {"vm: seek 1.6", "vm: status NetStream.SeekStart.Notify Start Seeking 1600",
                                                    "vm: status NetStream.Seek.Notify seekPoint=1.6",
                                                    "vm: appended from 1.6 " + std::to_string(position)}))
            << seeked.text;
        EXPECT_NE(std::find(seekLine, seeked.lines.end(), "vm: status NetStream.Seek.Complete Seek Complete 1600"), seeked.lines.end())
            << seeked.text;
        EXPECT_NE(std::find(seekLine, seeked.lines.end(), "vm: status NetStream.Buffer.Flush"), seeked.lines.end()) << seeked.text;
        ASSERT_GE(shownPicture(seeked, fixture.pictures, 9), 0) << seeked.text;
        expectSeekLanding(seeked, fixture, 1600, 10);
        runs.push_back(seeked.frames);
    }
    EXPECT_TRUE(runs.size() == 2 && runs[0] == runs[1]) << "the stale bytes showed";

    // Backwards: on frame 30 a seek to 0 appends from the first tag again,
    // and the pictures start over from the first.
    const Played back = play(movie, dir / "back", 0, 0, kSeekFrames, "client=1&seekAt=30&seekTo=0");
    ASSERT_EQ(back.status, 0) << back.text;
    const auto backLine = std::find(back.lines.begin(), back.lines.end(), "vm: seek 0");
    ASSERT_NE(backLine, back.lines.end()) << back.text;
    EXPECT_NE(std::find(backLine, back.lines.end(), "vm: appended from 0 13"), back.lines.end()) << back.text;
    EXPECT_NE(std::find(backLine, back.lines.end(), "vm: status NetStream.Seek.Complete Seek Complete 0"), back.lines.end())
        << back.text;
    const int before = shownPicture(back, fixture.pictures, 29);
    ASSERT_GT(before, 4) << back.text;
    size_t restart = 30;
    while (restart < back.frames.size() && shownPicture(back, fixture.pictures, restart) != 0)
        ++restart;
    ASSERT_LT(restart, back.frames.size()) << back.text;
    for (size_t f = 29; f < restart; ++f)
        EXPECT_GE(shownPicture(back, fixture.pictures, f), before) << "frame " << f << "\n" << back.text;
    for (size_t f = restart; f < back.frames.size(); ++f)
        ASSERT_EQ(shownPicture(back, fixture.pictures, f), std::min(int(f - restart), SandboxClip::kPictures - 1))
            << "frame " << f << "\n" << back.text;

    // Appended data pauses and resumes as a played file does.
    expectPausedFrom10To20(play(movie, dir / "pause", 0, 0, kSeekFrames, "client=1&pauseAt=10&resumeAt=20"), fixture.pictures);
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
    auto waitingFor = [&server](const std::string& path) { return waitingForPath(server, path); };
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
        // Resolved against the player's base, the movie's app:/main.qvx.
        {"relative", "clip.kmx", inSandbox},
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

// A movie from another origin (127.0.0.2) plays the clip from 127.0.0.1
// once that server's policy file allows it: the play waits for the policy
// file, then downloads and shows what the file: URL shows, with its
// status lines, with or without checkPolicyFile (which the stream keeps).
// A policy file that names
// only another domain refuses it: StreamNotFound, and the clip is never
// asked for.
TEST(StreamPlayRun, AnotherOriginsPlayWaitsForThePolicyFile)
{
    if (!qnet::testing::NginxServer::available())
        GTEST_SKIP() << "nginx is not installed";
    const fs::path dir = qx::test::temporaryPath("stream-play-policy");
    fs::create_directories(dir);
    const SandboxClip fixture(dir);
    ASSERT_TRUE(fixture.ready());
    constexpr int kUrlFrames = SandboxClip::kPictures + 40;
    const std::vector<uint8_t> movie = streamPlayMovie({}, kUrlFrames);
    const Played file = play(movie, dir / "file", 0, 0, kUrlFrames, "url=file://" + fixture.clip.string(), fixture.inSandbox());
    ASSERT_EQ(file.status, 0) << file.text;
    const int fileFirst = firstPictureFrame(file, fixture.pictures);
    ASSERT_GE(fileFirst, 0) << file.text;

    struct Case {
        const char* name;
        const char* allowed;   // the policy file's domain
        const char* variables;
        bool plays;
    } cases[] = {
        {"allowed", "127.0.0.2", "", true},
        {"allowed, checkPolicyFile", "127.0.0.2", "&checkPolicyFile=1", true},
        {"another domain", "other.example", "&checkPolicyFile=1", false},
        {"another domain, no checkPolicyFile", "other.example", "", false},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A server of its own: the player asks for the policy file once,
        // served as one.
        qnet::testing::NginxServer server(dir / ("nginx-" + std::to_string(++run)), "location = /crossdomain.xml { default_type text/x-cross-domain-policy; }\n",
                                          {"127.0.0.2"});
        ASSERT_NE(server.port(), 0u);
        fs::copy_file(fixture.clip, server.root() / "clip.kmx");
        std::ofstream(server.root() / "crossdomain.xml") << "<?xml version=\"1.0\"?>\n<cross-domain-policy>\n"
                                                          << "<allow-access-from domain=\"" << c.allowed << "\"/>\n</cross-domain-policy>\n";
        const Played played = play(movie, dir / "run", 0, 0, c.plays ? kUrlFrames : 12,
            "url=" + server.url("/clip.kmx") + c.variables, [&](MovieRunOptions& options) {
                options.url = server.url("/main.qvx", "127.0.0.2");
                waitingForPath(server, c.plays ? "/clip.kmx" : "/crossdomain.xml")(options);
            });
        ASSERT_EQ(played.status, 0) << played.text;
        std::vector<std::string> lines = played.lines;
        if (*c.variables) {
            ASSERT_FALSE(lines.empty()) << played.text;
            EXPECT_EQ(lines.front(), "vm: checkPolicyFile true");
            lines.erase(lines.begin());
        }
        const std::string log = server.accessLog();
        const size_t policy = log.find("GET /crossdomain.xml 200 ");
        const size_t clip = log.find("GET /clip.kmx ");
        ASSERT_NE(policy, std::string::npos) << log << played.text;
        if (!c.plays) {
            EXPECT_EQ(lines, std::vector<std::string> {"vm: status NetStream.Play.StreamNotFound"}) << played.text;
            EXPECT_EQ(firstPictureFrame(played, fixture.pictures), -1);
            EXPECT_EQ(clip, std::string::npos) << log;
            continue;
        }
        EXPECT_EQ(lines, file.lines) << played.text;
        ASSERT_NE(clip, std::string::npos) << log;
        EXPECT_LT(policy, clip) << "the policy file comes first\n" << log;
        const int first = firstPictureFrame(played, fixture.pictures);
        ASSERT_GE(first, fileFirst) << played.text;
        for (int k = 0; first + k < kUrlFrames; ++k)
            ASSERT_TRUE(played.frames[size_t(first + k)] == file.frames[size_t(fileFirst + k)]) << "frame " << first + k;
    }
    fs::remove_all(dir);
}

// The pictures 'played' showed exactly, in the order they came up (each
// counted once while it stays up).
std::vector<long> exactOrder(const Played& played, const std::vector<std::vector<uint8_t>>& pictures)
{
    std::vector<long> order;
    for (const std::vector<uint8_t>& frame : played.frames) {
        const auto shown = std::find(pictures.begin(), pictures.end(), frame);
        if (shown != pictures.end() && (order.empty() || order.back() != shown - pictures.begin()))
            order.push_back(shown - pictures.begin());
    }
    return order;
}

std::vector<long> everyPicture(size_t count)
{
    std::vector<long> every(count);
    for (size_t i = 0; i < every.size(); ++i)
        every[i] = long(i);
    return every;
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
    EXPECT_EQ(exactOrder(played, pictures), everyPicture(pictures.size())) << played.text;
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

// Audio that changes its format mid-stream: lame's 44.1 kHz stereo MP3 for
// a second, then either PCM (44.1 kHz stereo, a 330 Hz tone) or lame's
// 22.05 kHz mono MP3 of a 440 Hz tone. The MP3 is heard to its end as the
// sound decoders decode it, then the new format: the PCM exactly as it is,
// the 22.05 kHz tone for its whole second at its own pitch (played at the
// first format's rate it would last half a second an octave higher). With
// pictures across the change (a keyframe every fourth), the decoding takes
// the new format in place: every picture shows, in order (a rebuild would
// go on from the next keyframe, leaving pictures out).
TEST(StreamPlayRun, AudioThatChangesFormatMidStreamIsHeardInItsNewFormat)
{
    const fs::path dir = qx::test::temporaryPath("stream-play-format-change");
    fs::create_directories(dir);
    const std::vector<FileTag> first = media::stream::test::encodedAudioTags("format-change-first", 1000, 44100, 2);
    const media::stream::test::Bytes firstMp3 = media::stream::test::packetBytes(first);
    const std::vector<int16_t> firstDecoded = media::decodeWholeMp3(firstMp3.data(), firstMp3.size()).pcm;
    ASSERT_GT(firstDecoded.size(), size_t(2 * 44100 * 9 / 10));
    const uint32_t change = first.back().time + 27;
    const std::vector<FileTag> video = media::stream::test::encodedVideoTags("format-change-pictures", 50);
    const std::vector<std::vector<uint8_t>> pictures = streamprobePictures(video, dir);
    ASSERT_EQ(pictures.size(), video.size());
    const auto after = [&](std::vector<FileTag> tags, bool withVideo = false) {
        for (FileTag& tag : tags)
            tag.time += change;
        std::vector<FileTag> all = first;
        all.insert(all.end(), tags.begin(), tags.end());
        return withVideo ? media::stream::test::writeKmxFile(media::stream::test::interleave(all, video), 1 | 4)
                         : media::stream::test::writeKmxFile(all, 4);
    };
    std::vector<int16_t> pcm;
    for (int i = 0; i < 44100; ++i) {
        const int16_t left = int16_t(std::lround(12000.0 * std::sin(2 * M_PI * 330.0 * i / 44100.0)));
        pcm.push_back(left);
        pcm.push_back(int16_t(-left / 2));
    }
    struct Case {
        const char* name;
        std::vector<uint8_t> kmx;
        bool toPcm = false;
        bool withVideo = false;
    } cases[] = {
        { "MP3 to PCM", after(media::stream::test::pcmAudioTags(pcm, 1024)), true },
        { "44.1 kHz stereo MP3 to 22.05 kHz mono", after(media::stream::test::encodedAudioTags("format-change-second", 1000, 22050, 1)) },
        { "MP3 to PCM under pictures", after(media::stream::test::pcmAudioTags(pcm, 1024), true), true, true },
    };
    // Each case on its own: a failed assertion ends only its case.
    const auto check = [&](const Case& c) {
        constexpr int kRunFrames = 75;
        const std::string wav = (dir / (std::string(c.name) + ".wav")).string();
        const Played played = play(streamPlayMovie(c.kmx, kRunFrames), dir / "run", 0, 0, kRunFrames, "piece=4096",
                                   [&](MovieRunOptions& options) { options.audio = wav; });
        ASSERT_EQ(played.status, 0) << played.text;
        EXPECT_EQ(std::count(played.lines.begin(), played.lines.end(), "vm: status NetStream.Play.Failed"), 0) << played.text;
        const std::vector<int16_t> heard = media::test::wavSamples(wav);
        const long at = media::stream::test::alignment(heard, firstDecoded, 2 * 2048);
        ASSERT_GE(at, 0) << "the first MP3 is not heard\n" << played.text;
        EXPECT_EQ(media::stream::test::differing(heard, firstDecoded, size_t(at), 2 * 2048, firstDecoded.size()), 0u);
        const size_t rest = size_t(at) + firstDecoded.size();
        ASSERT_LT(rest, heard.size()) << played.text;
        if (c.withVideo) {
            EXPECT_EQ(exactOrder(played, pictures), everyPicture(pictures.size())) << played.text;
        }
        if (c.toPcm) {
            // From its first sample: the tone repeats every 1470 frames,
            // so a window past its start matches a period early as well.
            // The channel goes on in the new format, so nothing fades in.
            const long pcmAt = media::stream::test::alignment(heard, pcm, 0);
            ASSERT_GE(pcmAt, long(rest)) << "the PCM is not heard after the MP3\n" << played.text;
            EXPECT_EQ(media::stream::test::differing(heard, pcm, size_t(pcmAt), 0, pcm.size()), 0u);
            return;
        }
        // The left channel after the first MP3: how long the tone sounds
        // and how often it rises through zero (from below -1000 to above
        // 1000: noise between tones counts nothing).
        size_t from = 0, to = 0, upward = 0;
        bool low = false;
        for (size_t i = rest; i < heard.size(); i += 2) {
            if (std::abs(heard[i]) > 200) {
                from = from ? from : i;
                to = i;
            }
            if (heard[i] < -1000)
                low = true;
            else if (heard[i] > 1000 && low) {
                low = false;
                ++upward;
            }
        }
        ASSERT_GT(to, from) << "nothing is heard after the first MP3\n" << played.text;
        const double seconds = double(to - from) / 2 / 44100;
        EXPECT_NEAR(seconds, 1.0, 0.1) << played.text;
        EXPECT_NEAR(double(upward) / seconds, 440.0, 440.0 * 0.02) << played.text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        check(c);
    }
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
        // H.264 in 4:4:4, which the platform's decoder gives in no form a
        // Video takes: its refusal fails the play after the metadata.
        { "h264-444-aac.mp4",
            "-f lavfi -i testsrc=size=64x48:rate=25 -f lavfi -i sine=frequency=440:sample_rate=44100 -t 1 -c:v libx264 -g 10 "
            "-pix_fmt yuv444p -c:a aac -movflags +faststart",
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

std::vector<uint8_t> fileBytes(const fs::path& path)
{
    std::vector<uint8_t> bytes(fs::exists(path) ? fs::file_size(path) : 0);
    FILE* in = std::fopen(path.c_str(), "rb");
    if (in) {
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
        std::fclose(in);
    }
    return bytes;
}

// Peak signal to noise of two pictures of the same size, in dB (1000 when equal).
double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size() || a.empty())
        return 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    return sum == 0 ? 1000 : 10 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

// The picture of 'pictures' a frame is closest to, and how close.
std::pair<long, double> closest(const std::vector<uint8_t>& frame, const std::vector<std::vector<uint8_t>>& pictures)
{
    std::pair<long, double> best {-1, 0};
    for (size_t i = 0; i < pictures.size(); ++i)
        if (const double p = psnr(frame, pictures[i]); p > best.second)
            best = {long(i), p};
    return best;
}

// Which of 'pictures' the frames from 'from' on show, each change once:
// every frame from the first that shows one above 40 dB must show one.
std::vector<long> shownOrder(const Played& played, const std::vector<std::vector<uint8_t>>& pictures, size_t from = 0)
{
    std::vector<long> order;
    bool started = false;
    for (size_t f = from; f < played.frames.size(); ++f) {
        const auto [shown, db] = closest(played.frames[f], pictures);
        if (!started && db <= 40)
            continue;
        started = true;
        EXPECT_GT(db, 40.0) << "frame " << f << " is picture " << shown << " at " << db << " dB";
        if (order.empty() || order.back() != shown)
            order.push_back(shown);
    }
    return order;
}

// ffmpeg's 16-bit decode of all of 'file''s audio (the encoder's
// priming, which the file's edit list hides, included: the stream plays
// it), mono or stereo, as the mix hears it: stereo.
std::vector<int16_t> ffmpegStereoPcm(const fs::path& file, const fs::path& out, int channels)
{
    EXPECT_EQ(qx::test::shell("ffmpeg -nostdin -hide_banner -loglevel error -ignore_editlist 1 -i '" + file.string() + "' -map 0:a -f s16le '"
                              + out.string() + "' -y"), 0);
    const std::vector<uint8_t> bytes = fileBytes(out);
    std::vector<int16_t> pcm;
    for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
        const int16_t sample = int16_t(bytes[at] | bytes[at + 1] << 8);
        pcm.push_back(sample);
        if (channels == 1)
            pcm.push_back(sample);
    }
    return pcm;
}

// What the WAV sink heard past its first block equals 'decoded' to its
// end, after silence.
void expectHeardAsDecoded(const std::string& wav, const std::vector<int16_t>& decoded, const Played& played)
{
    const std::vector<int16_t> heard = media::test::wavSamples(wav);
    const size_t from = 2 * 2048;
    const long at = media::stream::test::alignment(heard, decoded, from);
    ASSERT_GE(at, 0) << "the decoded audio is not in the " << heard.size() << " samples heard\n" << played.text;
    EXPECT_EQ(media::stream::test::differing(heard, decoded, size_t(at), from, decoded.size()), 0u);
    for (size_t i = 0; i < size_t(at); ++i)
        ASSERT_EQ(heard[i], 0) << "sample " << i << " before the stream's audio";
}

TEST(StreamPlayRun, StreamsOfAudioAloneAreHeard)
{
    const fs::path dir = qx::test::temporaryPath("stream-play-audio-alone");
    fs::create_directories(dir);
    constexpr int kRunFrames = 45;
    // lame's MP3, appended with no video.
    {
        const std::vector<FileTag> tags = media::stream::test::encodedAudioTags("stream-play-alone", 1000, 44100, 2);
        const media::stream::test::Bytes mp3 = media::stream::test::packetBytes(tags);
        const std::vector<int16_t> decoded = media::decodeWholeMp3(mp3.data(), mp3.size()).pcm;
        const std::vector<uint8_t> kmx = media::stream::test::writeKmxFile(tags, 4);
        const std::string wav = (dir / "mp3.wav").string();
        const Played played = play(streamPlayMovie(kmx, kRunFrames), dir / "mp3", 0, 0, kRunFrames,
                                   "piece=" + std::to_string(kmx.size()), [&](MovieRunOptions& options) { options.audio = wav; });
        ASSERT_EQ(played.status, 0) << played.text;
        EXPECT_EQ(std::count(played.lines.begin(), played.lines.end(), "vm: status NetStream.Play.Failed"), 0) << played.text;
        expectHeardAsDecoded(wav, decoded, played);
    }
    // AAC in an MP4 of sound alone, played by its URL.
    {
        const SandboxClip fixture(dir);
        const fs::path clip = fixture.sandbox / "bundle" / "tone.m4a";
        ASSERT_EQ(qx::test::shell("ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i sine=frequency=330:sample_rate=44100 "
                                  "-t 1 -ac 2 -c:a aac '" + clip.string() + "' -y"), 0);
        const std::vector<int16_t> decoded = ffmpegStereoPcm(clip, dir / "tone.pcm", 2);
        ASSERT_GT(decoded.size(), size_t(2 * 44100 * 9 / 10));
        const std::string wav = (dir / "aac.wav").string();
        const Played played = play(streamPlayMovie({}, kRunFrames), dir / "aac", 0, 0, kRunFrames, "url=file://" + clip.string(),
                                   [&](MovieRunOptions& options) {
                                       fixture.inSandbox()(options);
                                       options.audio = wav;
                                   });
        ASSERT_EQ(played.status, 0) << played.text;
        EXPECT_EQ(std::count(played.lines.begin(), played.lines.end(), "vm: status NetStream.Play.Failed"), 0) << played.text;
        expectHeardAsDecoded(wav, decoded, played);
    }
    fs::remove_all(dir);
}

// ffmpeg's RGB pictures of 'clip' (kWidth x kHeight), in its decode's
// order. A picture equal to the one before it (the encoder's skipped
// pictures) cannot be told apart on screen: it counts once.
struct DecodedPictures {
    std::vector<std::vector<uint8_t>> pictures;
    std::vector<size_t> firstOf;   // each picture's first place in ffmpeg's decode
    size_t decoded = 0;
};

DecodedPictures decodePictures(const fs::path& clip, const fs::path& rgb)
{
    DecodedPictures out;
    EXPECT_EQ(qx::test::shell("ffmpeg -nostdin -hide_banner -loglevel error -i '" + clip.string()
                              + "' -map 0:v -f rawvideo -pix_fmt rgb24 '" + rgb.string() + "' -y"), 0);
    const std::vector<uint8_t> rgbBytes = fileBytes(rgb);
    const size_t pictureBytes = size_t(kWidth) * kHeight * 3;
    for (size_t at = 0; at + pictureBytes <= rgbBytes.size(); at += pictureBytes, ++out.decoded) {
        std::vector<uint8_t> picture(rgbBytes.begin() + long(at), rgbBytes.begin() + long(at + pictureBytes));
        if (out.pictures.empty() || picture != out.pictures.back()) {
            out.pictures.push_back(std::move(picture));
            out.firstOf.push_back(out.decoded);
        }
    }
    return out;
}

// Screen video (ffmpeg's "flashsv" encoder, lossless) appended to a stream
// a Video shows: the core composes each picture into a bitmap of its own,
// and every frame from the first picture on shows ffmpeg's decode of the
// same encoding byte for byte, one picture a frame, the last staying up.
TEST(StreamPlayRun, ScreenVideoShowsAsFfmpegDecodesIt)
{
    const fs::path dir = qx::test::temporaryPath("stream-play-screen");
    fs::create_directories(dir);
    const std::vector<FileTag> tags = media::stream::test::encodedVideoTags("stream-play-screen", kPictures, "64x48", 0, "flashsv");
    ASSERT_EQ(tags.size(), size_t(kPictures));
    ASSERT_EQ(tags.front().payload.front(), 0x13) << "a screen-video keyframe";
    const fs::path clip = dir / "screen.mkv";
    ASSERT_EQ(qx::test::shell("ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i testsrc=size=64x48:rate=25 -frames:v "
                              + std::to_string(kPictures) + " -c:v flashsv -g 4 '" + clip.string() + "' -y"), 0);
    const DecodedPictures decoded = decodePictures(clip, dir / "screen.rgb");
    ASSERT_EQ(decoded.decoded, size_t(kPictures));
    ASSERT_EQ(decoded.pictures.size(), size_t(kPictures)) << "every picture differs from the one before";
    const Played played = play(streamPlayMovie(media::stream::test::writeKmxFile(tags, 1), kFrames), dir / "run", 4096, 0);
    ASSERT_EQ(played.status, 0) << played.text;
    EXPECT_EQ(std::count(played.lines.begin(), played.lines.end(), "vm: status NetStream.Video.DimensionChange"), 1) << played.text;
    const int first = firstPictureFrame(played, decoded.pictures);
    ASSERT_GE(first, 0) << "no picture shows\n" << played.text;
    EXPECT_EQ(played.frames.back(), decoded.pictures.back()) << played.text;
    fs::remove_all(dir);
}

// H.264 (4:2:0, B-frames, a keyframe each 10) with AAC (a mono tone)
// ffmpeg makes, played by the MP4's URL and appended as a KMX file of its
// packets: every frame from the first picture on shows one of ffmpeg's
// decoded pictures above 40 dB (the platform's decoder is libavcodec's; the
// Video converts with the BT.601 studio range, as ffmpeg's RGB does), each
// picture in order, none left out, the last staying up; and the sound is
// ffmpeg's decode of the AAC sample for sample (the same decoder), after
// silence and the faded first block. A seek of the MP4 goes on from its
// keyframe.
TEST(StreamPlayRun, H264AndAacShowAndSoundAsFfmpegDecodesThem)
{
    const fs::path dir = qx::test::temporaryPath("stream-play-h264");
    fs::create_directories(dir);
    const SandboxClip fixture(dir);
    const fs::path clip = fixture.sandbox / "bundle" / "h264.mp4";
    ASSERT_EQ(qx::test::shell("ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i testsrc=size=64x48:rate=25 "
                              "-f lavfi -i sine=frequency=440:sample_rate=44100 -t 2 -c:v libx264 -pix_fmt yuv420p -g 10 "
                              "-c:a aac -movflags +faststart '" + clip.string() + "' -y"), 0);
    const DecodedPictures decodedPictures = decodePictures(clip, dir / "h264.rgb");
    ASSERT_EQ(decodedPictures.decoded, 50u);
    const std::vector<std::vector<uint8_t>>& pictures = decodedPictures.pictures;
    const std::vector<size_t>& firstOf = decodedPictures.firstOf;
    ASSERT_GT(pictures.size(), 40u);
    const std::vector<int16_t> decoded = ffmpegStereoPcm(clip, dir / "h264.pcm", 1);
    ASSERT_GT(decoded.size(), size_t(2 * 44100 * 19 / 10));
    const std::vector<uint8_t> kmx = kmxOfPackets(clip);

    constexpr int kRunFrames = 70;
    struct Case {
        const char* name;
        std::vector<uint8_t> movie;
        std::string variables;
    } cases[] = {
        { "by URL", streamPlayMovie({}, kRunFrames), "url=file://" + clip.string() },
        { "appended", streamPlayMovie(kmx, kRunFrames), "piece=4096" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string wav = (dir / (std::string(c.name) + ".wav")).string();
        const Played played = play(c.movie, dir / "run", 0, 0, kRunFrames, c.variables, [&](MovieRunOptions& options) {
            fixture.inSandbox()(options);
            options.audio = wav;
        });
        ASSERT_EQ(played.status, 0) << played.text;
        EXPECT_EQ(std::count(played.lines.begin(), played.lines.end(), "vm: status NetStream.Play.Failed"), 0) << played.text;
        EXPECT_EQ(std::count(played.lines.begin(), played.lines.end(), "vm: status NetStream.Video.DimensionChange"), 1) << played.text;
        std::vector<long> every(pictures.size());
        std::iota(every.begin(), every.end(), 0L);
        EXPECT_EQ(shownOrder(played, pictures), every) << played.text;
        EXPECT_EQ(closest(played.frames.back(), pictures).first, long(pictures.size()) - 1);
        expectHeardAsDecoded(wav, decoded, played);
    }
    // A seek in the 15th enterFrame to 1.2 s lands on the first keyframe at
    // or after it (the AVC and AAC configurations go again before it): from
    // the frame that shows it the pictures go on in order to the last.
    const Played seeked = play(streamPlayMovie({}, kRunFrames), dir / "seek", 0, 0, kRunFrames,
                               "url=file://" + clip.string() + "&seekAt=15&seekTo=1.2", fixture.inSandbox());
    ASSERT_EQ(seeked.status, 0) << seeked.text;
    const auto seekLine = std::find(seeked.lines.begin(), seeked.lines.end(), "vm: seek 1.2");
    ASSERT_NE(seekLine, seeked.lines.end()) << seeked.text;
    EXPECT_NE(std::find(seekLine, seeked.lines.end(), "vm: status NetStream.Seek.Notify"), seeked.lines.end()) << seeked.text;
    std::vector<int64_t> times, keyTimes;
    for (const ProbedPackets::Packet& packet : probePackets(clip, 'v').packets) {
        times.push_back(packet.pts);
        if (packet.key)
            keyTimes.push_back(packet.pts);
    }
    std::sort(times.begin(), times.end());
    const auto key = std::find_if(keyTimes.begin(), keyTimes.end(), [&](int64_t t) { return t >= 1200; });
    ASSERT_NE(key, keyTimes.end());
    const size_t keyPicture = size_t(std::find(times.begin(), times.end(), *key) - times.begin());
    const long landing = long(std::find(firstOf.begin(), firstOf.end(), keyPicture) - firstOf.begin());
    ASSERT_LT(size_t(landing), pictures.size()) << "the keyframe's picture repeats the one before it";
    size_t landed = 0;
    while (landed < seeked.frames.size() && closest(seeked.frames[landed], pictures).first != landing)
        ++landed;
    ASSERT_LT(landed, seeked.frames.size()) << seeked.text;
    EXPECT_GE(landed, 14u) << "the keyframe shows after the seek";
    std::vector<long> rest(pictures.size() - size_t(landing));
    std::iota(rest.begin(), rest.end(), landing);
    EXPECT_EQ(shownOrder(seeked, pictures, landed), rest) << seeked.text;
    fs::remove_all(dir);
}

// A stream whose AAC plays alone for its first 2.5 s (no Video shows it),
// and whose H.264 is appended, the Video attached, on the 40th frame: the
// stream's decoding starts again on the platform path (the Video takes its
// pictures), every picture of ffmpeg's decode shows in order, and the sound
// goes on to the end of ffmpeg's decode of the AAC, its configuration given
// again to the new decoder (raw AAC without it decodes to nothing).
TEST(StreamPlayRun, AVideoAttachedWhenTheH264OfAnAudioLedStreamJoinsShowsItAndTheSoundGoesOn)
{
    const fs::path dir = qx::test::temporaryPath("stream-play-late-video");
    fs::create_directories(dir);
    const fs::path clip = dir / "h264.mp4";
    ASSERT_EQ(qx::test::shell("ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -t 2 -i testsrc=size=64x48:rate=25 "
                              "-f lavfi -t 5 -i sine=frequency=440:sample_rate=44100 -c:v libx264 -pix_fmt yuv420p -g 10 "
                              "-c:a aac -movflags +faststart '" + clip.string() + "' -y"), 0);
    const DecodedPictures decodedPictures = decodePictures(clip, dir / "h264.rgb");
    ASSERT_EQ(decodedPictures.decoded, 50u);
    const std::vector<int16_t> decoded = ffmpegStereoPcm(clip, dir / "h264.pcm", 1);
    ASSERT_GT(decoded.size(), size_t(2 * 44100 * 49 / 10));
    size_t split = 0;
    const std::vector<uint8_t> kmx = kmxOfPackets(clip, 2500, &split);
    ASSERT_GT(split, 13u);
    ASSERT_LT(split, kmx.size());
    ASSERT_EQ(kmx[split], 9) << "the split is at the first video tag";

    constexpr int kRunFrames = 140;
    const std::string wav = (dir / "late.wav").string();
    const Played played = play(streamPlayMovie(kmx, kRunFrames), dir / "run", 0, 0, kRunFrames,
                               "piece=4096&splitAt=" + std::to_string(split) + "&attachAt=40",
                               [&](MovieRunOptions& options) { options.audio = wav; });
    ASSERT_EQ(played.status, 0) << played.text;
    const auto attach = std::find(played.lines.begin(), played.lines.end(), "vm: attach");
    ASSERT_NE(attach, played.lines.end()) << played.text;
    EXPECT_EQ(std::count(played.lines.begin(), played.lines.end(), "vm: status NetStream.Play.Failed"), 0) << played.text;
    const std::vector<std::vector<uint8_t>>& pictures = decodedPictures.pictures;
    std::vector<long> every(pictures.size());
    std::iota(every.begin(), every.end(), 0L);
    EXPECT_EQ(shownOrder(played, pictures), every) << played.text;
    // The tone up to the attach is ffmpeg's decode exactly. The new decoder
    // starts over at the queued audio (what the old one held is not heard)
    // and its output differs by a unit at most: the last 4096 samples of the
    // tone lie somewhere in what was heard within 1.
    const std::vector<int16_t> heard = media::test::wavSamples(wav);
    const long start = media::stream::test::alignment(heard, decoded, 2 * 2048);
    ASSERT_GE(start, 0) << "the start is not heard\n" << played.text;
    EXPECT_EQ(media::stream::test::differing(heard, decoded, size_t(start), 2 * 2048, 44100), 0u);
    const size_t end = (decoded.size() - 4096 - 2 * 4410) & ~size_t(1);
    bool heardEnd = false;
    for (size_t at = 0; !heardEnd && at + 4096 <= heard.size(); at += 2) {
        heardEnd = true;
        for (size_t i = 0; i < 4096 && heardEnd; ++i)
            heardEnd = std::abs(int(heard[at + i]) - int(decoded[end + i])) <= 1;
    }
    EXPECT_TRUE(heardEnd) << "the tone's end is not among the " << heard.size() << " samples heard\n" << played.text;
    fs::remove_all(dir);
}

// Plays the server's stream "clip" of 'app' for 'frames' frames (paced on
// the real clock) while ffmpeg publishes 'clip' there in real time from
// frame 'publishFrame' on; the sound goes to 'wav' when one is named. The
// publisher must start and end.
Played playWhilePublished(const fs::path& runDir, const std::string& app, const fs::path& clip, int frames, int publishFrame,
                          const std::string& parameters, const std::string& wav = {})
{
    std::unique_ptr<qx::test::ChildProcess> publisher;
    Played played = play(streamPlayMovie({}, frames), runDir, 0, 0, frames, "server=" + app + "&url=clip" + parameters,
                         [&](MovieRunOptions& options) {
                             if (!wav.empty())
                                 options.audio = wav;
                             options.afterFrame = [&](CorePlayer&, int frame) {
                                 if (frame == publishFrame)
                                     publisher = std::make_unique<qx::test::ChildProcess>(qx::test::ChildOptions {
                                         .argv = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-re", "-i", clip.string(), "-c", "copy",
                                                  "-f", "flv", app + "/clip"}});
                                 std::this_thread::sleep_for(std::chrono::milliseconds(40));
                             };
                         });
    EXPECT_TRUE(publisher && publisher->started());
    if (publisher) {
        EXPECT_TRUE(publisher->waitForExit(qx::test::Milliseconds(20000)));
    }
    return played;
}

// A movie whose stream plays an H.264 and AAC live stream from nginx's RTMP
// module, which ffmpeg publishes in real time once the movie has
// subscribed (the frames are paced on the real clock meanwhile): each
// frame from the first picture on shows one of ffmpeg's pictures above
// 40 dB, never going back, most of them; and the sound heard holds
// ffmpeg's decode of the AAC.
TEST(StreamPlayRun, H264AndAacFromAnRtmpServerShowAndSound)
{
    ASSERT_EQ(access(qx::test::kRtmpModule, R_OK), 0) << "libnginx-mod-rtmp is not installed";
    const fs::path dir = qx::test::temporaryPath("stream-play-rtmp");
    fs::create_directories(dir / "nginx");
    const fs::path clip = dir / "live.mp4";
    ASSERT_EQ(qx::test::shell("ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i testsrc=size=64x48:rate=25 "
                              "-f lavfi -i sine=frequency=440:sample_rate=44100 -t 2 -c:v libx264 -pix_fmt yuv420p -g 10 "
                              "-c:a aac '" + clip.string() + "' -y"), 0);
    const DecodedPictures decodedPictures = decodePictures(clip, dir / "live.rgb");
    const std::vector<std::vector<uint8_t>>& pictures = decodedPictures.pictures;
    ASSERT_EQ(decodedPictures.decoded, 50u);
    const std::vector<int16_t> decoded = ffmpegStereoPcm(clip, dir / "live.pcm", 1);
    const std::unique_ptr<qx::test::LoopbackServer> nginx = qx::test::startNginxRtmp((dir / "nginx").string());
    ASSERT_NE(nginx->port(), 0) << nginx->failure();
    const std::string app = "rtmp://127.0.0.1:" + std::to_string(nginx->port()) + "/live";

    constexpr int kRunFrames = 120;
    constexpr int kPublishFrame = 10;
    const std::string wav = (dir / "live.wav").string();
    const Played played = playWhilePublished(dir / "run", app, clip, kRunFrames, kPublishFrame, "", wav);
    ASSERT_EQ(played.status, 0) << played.text;
    // A line that starts so (the server's descriptions follow the codes).
    const auto has = [&](const std::string& start) {
        return std::any_of(played.lines.begin(), played.lines.end(), [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    };
    EXPECT_TRUE(has("vm: connection NetConnection.Connect.Success")) << played.text;
    EXPECT_TRUE(has("vm: status NetStream.Play.Start")) << played.text;
    EXPECT_FALSE(has("vm: status NetStream.Play.Failed")) << played.text;
    const std::vector<long> order = shownOrder(played, pictures);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << "the pictures go back\n" << played.text;
    EXPECT_GE(order.size(), pictures.size() / 2) << played.text;
    const std::vector<int16_t> heard = media::test::wavSamples(wav);
    EXPECT_GE(media::stream::test::alignment(heard, decoded, 2 * 2048), 0) << "ffmpeg's decode is not in the " << heard.size()
                                                                           << " samples heard\n" << played.text;
    fs::remove_all(dir);
}

// The status lines that tell of a failure.
long failedLines(const Played& played)
{
    return std::count_if(played.lines.begin(), played.lines.end(), [](const std::string& line) { return line.find("Failed") != std::string::npos; });
}

// nginx's RTMP module for a run in 'run' (its folder "nginx"), and the
// URL of its "live" application.
std::unique_ptr<qx::test::LoopbackServer> startLiveServer(const fs::path& run)
{
    fs::create_directories(run / "nginx");
    return qx::test::startNginxRtmp((run / "nginx").string());
}

std::string liveApp(const qx::test::LoopbackServer& nginx) { return "rtmp://127.0.0.1:" + std::to_string(nginx.port()) + "/live"; }

// A live Sorenson H.263 stream that ffmpeg publishes to nginx's RTMP module
// in real time, played without a buffer (the unbuffered queue feeds the
// decoder) or with buffer times changed while it plays: 3 s, then 0, then
// 1 s. Every frame from the first picture on shows one of ffmpeg's
// pictures above 40 dB, they never go back, and they keep changing after
// each change of the buffer time.
TEST(StreamPlayRun, AnUnbufferedLiveRtmpStreamAndBufferTimeChangesKeepPlaying)
{
    ASSERT_EQ(access(qx::test::kRtmpModule, R_OK), 0) << "libnginx-mod-rtmp is not installed";
    const fs::path dir = qx::test::temporaryPath("stream-play-direct");
    fs::create_directories(dir);
    const fs::path clip = dir / "live.flv";
    // testsrc2's pictures do not come round again within the clip.
    ASSERT_EQ(qx::test::shell("ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i testsrc2=size=64x48:rate=25 -t 14 "
                              "-c:v flv -g 10 -an '" + clip.string() + "' -y"), 0);
    const DecodedPictures decoded = decodePictures(clip, dir / "live.rgb");
    ASSERT_EQ(decoded.decoded, 350u);
    constexpr int kPublishFrame = 5;
    struct Case {
        const char* name;
        const char* parameters;
        int frames;
        // Frames from which the pictures must still change (at least 5
        // different ones in each stretch up to the next, or to the end).
        std::vector<size_t> stretches;
        std::vector<std::string> bufferLines;
    } cases[] = {
        {"unbuffered", "&buffer=0", 90, {30}, {}},
        // The clip is published in real time: the steps come before it
        // ends however long a player frame takes (about 100 ms here).
        {"changed", "&buffer=3&bufferSteps=50:0;70:1", 105, {52, 85}, {"vm: bufferTime 0", "vm: bufferTime 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path run = dir / c.name;
        const std::unique_ptr<qx::test::LoopbackServer> nginx = startLiveServer(run);
        ASSERT_NE(nginx->port(), 0) << nginx->failure();
        const std::string app = liveApp(*nginx);
        const Played played = playWhilePublished(run / "run", app, clip, c.frames, kPublishFrame, c.parameters);
        ASSERT_EQ(played.status, 0) << played.text;
        EXPECT_NE(std::find(played.lines.begin(), played.lines.end(), "vm: status NetStream.Play.Start Start live"), played.lines.end())
            << played.text;
        EXPECT_EQ(failedLines(played), 0)
            << played.text;
        for (const std::string& line : c.bufferLines)
            EXPECT_NE(std::find(played.lines.begin(), played.lines.end(), line), played.lines.end()) << line << "\n" << played.text;
        const std::vector<long> order = shownOrder(played, decoded.pictures);
        ASSERT_FALSE(order.empty()) << "no picture shows\n" << played.text;
        std::ostringstream shownList;
        for (long picture : order)
            shownList << picture << ' ';
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << "the pictures go back: " << shownList.str() << "\n" << played.text;
        for (size_t at = 0; at < c.stretches.size(); ++at) {
            const size_t end = at + 1 < c.stretches.size() ? c.stretches[at + 1] : played.frames.size();
            std::set<long> seen;
            for (size_t f = c.stretches[at]; f < std::min(end, played.frames.size()); ++f) {
                const auto [shown, db] = closest(played.frames[f], decoded.pictures);
                if (db > 40)
                    seen.insert(shown);
            }
            EXPECT_GE(seen.size(), 5u) << "the pictures stand still from frame " << c.stretches[at] << "\n" << played.text;
        }
    }
    fs::remove_all(dir);
}

// A live clip of ffmpeg's moving test pictures with the sound and encoding
// 'arguments' give (its further inputs and codecs), and ffmpeg's decode of
// that sound: 16-bit samples, channels interleaved (empty when ffmpeg
// fails).
std::vector<int16_t> liveClipSound(const fs::path& clip, const std::string& arguments)
{
    const fs::path pcm = fs::path(clip).replace_extension(".pcm");
    if (qx::test::shell("ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i testsrc2=size=64x48:rate=25 " + arguments + " '"
                        + clip.string() + "' -y") != 0
        || qx::test::shell("ffmpeg -nostdin -hide_banner -loglevel error -i '" + clip.string() + "' -map 0:a -f s16le '" + pcm.string()
                           + "' -y") != 0)
        return {};
    const std::vector<uint8_t> bytes = fileBytes(pcm);
    std::vector<int16_t> decoded(bytes.size() / 2);
    std::memcpy(decoded.data(), bytes.data(), decoded.size() * 2);
    return decoded;
}

// Where windows of what a sink heard (mono, 256 samples each, cut one
// after the other, silence passed over) lie in 'decoded': the decode's
// sample positions of the windows found there exactly, in the order heard.
std::vector<size_t> heardStretches(const std::vector<int16_t>& heard, const std::vector<int16_t>& decoded)
{
    constexpr size_t kWindow = 256;
    const auto key = [](const int16_t* s) {
        uint64_t k = 0;
        for (int i = 0; i < 4; ++i)
            k = k << 16 | uint16_t(s[i]);
        return k;
    };
    std::unordered_multimap<uint64_t, size_t> starts;
    for (size_t at = 0; at + kWindow <= decoded.size(); ++at)
        starts.emplace(key(&decoded[at]), at);
    std::vector<size_t> found;
    for (size_t at = 0; at + kWindow <= heard.size(); at += kWindow) {
        const auto loud = std::any_of(heard.begin() + long(at), heard.begin() + long(at + kWindow), [](int16_t s) { return std::abs(s) > 256; });
        if (!loud)
            continue;
        const auto [first, last] = starts.equal_range(key(&heard[at]));
        for (auto it = first; it != last; ++it)
            if (std::equal(heard.begin() + long(at), heard.begin() + long(at + kWindow), decoded.begin() + long(it->second))) {
                found.push_back(it->second);
                break;
            }
    }
    return found;
}

// The sound of a live stream that ffmpeg publishes to nginx's RTMP module
// in real time (Sorenson H.263 pictures and 44.1 kHz mono PCM of pink
// noise), played without a buffer, and with buffer times changed while it
// plays (3 s, then 0, then 1 s). Unbuffered, the audio goes to a stream
// audio player of its own, not into the mix: its sink (the WAV file of
// its format beside the mix's) holds stretches of ffmpeg's decode, in
// order. Back at 1 s the mix plays the stream again, from further on
// than the unbuffered player got to.
TEST(StreamPlayRun, AnUnbufferedLiveRtmpStreamIsHeardAndBufferTimeChangesKeepTheSoundGoing)
{
    ASSERT_EQ(access(qx::test::kRtmpModule, R_OK), 0) << "libnginx-mod-rtmp is not installed";
    const fs::path dir = qx::test::temporaryPath("stream-play-direct-audio");
    fs::create_directories(dir);
    const fs::path clip = dir / "live.flv";
    const std::vector<int16_t> decoded = liveClipSound(clip, "-f lavfi -i anoisesrc=color=pink:sample_rate=44100:amplitude=0.5:seed=7 -t 14 "
                                                             "-c:v flv -g 10 -c:a pcm_s16le -ac 1");
    ASSERT_GT(decoded.size(), size_t(44100 * 13));
    constexpr int kPublishFrame = 5;
    constexpr size_t kWindow = 256;
    struct Case {
        const char* name;
        const char* parameters;
        int frames;
        // Heard unbuffered at least that many windows (of 256 samples),
        // and by the mix at least that many from further on than the
        // unbuffered player got.
        size_t direct;
        size_t mixedAfter;
    } cases[] = {
        // About 6 s heard unbuffered. Changed, the steps come early
        // enough that the clip, published in real time, still runs for
        // seconds after the change back however long a frame takes.
        {"unbuffered", "&buffer=0", 90, 350, 0},
        {"changed", "&buffer=3&bufferSteps=40:0;70:1", 120, 40, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path run = dir / c.name;
        const std::unique_ptr<qx::test::LoopbackServer> nginx = startLiveServer(run);
        ASSERT_NE(nginx->port(), 0) << nginx->failure();
        const std::string app = liveApp(*nginx);
        const std::string wav = (run / "heard.wav").string();
        const Played played = playWhilePublished(run / "run", app, clip, c.frames, kPublishFrame, c.parameters, wav);
        ASSERT_EQ(played.status, 0) << played.text;
        EXPECT_EQ(failedLines(played), 0)
            << played.text;
        // The unbuffered player's sink: the stream's own format.
        const std::string directWav = platform::WavFileSink::pathFor(wav, {44100, 1, 16});
        const std::vector<size_t> direct = heardStretches(media::test::wavSamples(directWav), decoded);
        std::vector<int16_t> left;
        const std::vector<int16_t> mixed = media::test::wavSamples(wav);
        for (size_t i = 0; i + 1 < mixed.size(); i += 2)
            left.push_back(mixed[i]);
        const std::vector<size_t> viaMix = heardStretches(left, decoded);
        EXPECT_GE(direct.size(), c.direct) << "heard unbuffered: " << direct.size() << " windows\n" << played.text;
        EXPECT_TRUE(std::is_sorted(direct.begin(), direct.end())) << "the unbuffered sound goes back";
        EXPECT_TRUE(std::is_sorted(viaMix.begin(), viaMix.end())) << "the mixed sound goes back";
        const size_t reached = direct.empty() ? decoded.size() : direct.back() + kWindow;
        const size_t after = size_t(std::count_if(viaMix.begin(), viaMix.end(), [&](size_t at) { return at >= reached; }));
        EXPECT_GE(after, c.mixedAfter) << "the mix plays " << after << " windows after the unbuffered sound\n" << played.text;
        if (c.mixedAfter == 0) {
            EXPECT_TRUE(viaMix.empty()) << "unbuffered, the stream's sound went into the mix";
        }
    }
    fs::remove_all(dir);
}

// A live stream that ffmpeg publishes to nginx's RTMP module in real time
// with 44.1 kHz stereo AAC (pink noise of two seeds, one a channel), played
// without a buffer: the stream's own audio player decodes the AAC and
// writes the file beside the mix's ("heard-2.wav"). That file holds long
// stretches of ffmpeg's own decode of the published packets, both
// channels exact and in order; the first frame after the player joins is
// not among them (the decoder has not the frame before it to overlap
// with). The clip is encoded without noise substitution: a decoder fills
// such bands from a random generator of its own, whose state depends on
// every band it decoded before, so a decoder that joins a live stream
// would never give ffmpeg's samples there. Nothing reaches the mix.
TEST(StreamPlayRun, AnUnbufferedLiveRtmpStreamsAacIsHeardExactly)
{
    ASSERT_EQ(access(qx::test::kRtmpModule, R_OK), 0) << "libnginx-mod-rtmp is not installed";
    const fs::path dir = qx::test::temporaryPath("stream-play-direct-aac");
    fs::create_directories(dir);
    const fs::path clip = dir / "live.flv";
    const std::vector<int16_t> decoded = liveClipSound(clip, "-f lavfi -i anoisesrc=color=pink:sample_rate=44100:amplitude=0.5:seed=7 "
                                                             "-f lavfi -i anoisesrc=color=pink:sample_rate=44100:amplitude=0.5:seed=8 "
                                                             "-filter_complex '[1:a][2:a]amerge=inputs=2[a]' -map 0:v -map '[a]' -t 14 "
                                                             "-c:v flv -g 10 -c:a aac -aac_pns 0 -ar 44100 -ac 2 -b:a 128k");
    ASSERT_GT(decoded.size(), size_t(2 * 44100 * 13));
    const fs::path run = dir / "run";
    const std::unique_ptr<qx::test::LoopbackServer> nginx = startLiveServer(run);
    ASSERT_NE(nginx->port(), 0) << nginx->failure();
    const std::string wav = (run / "heard.wav").string();
    const Played played = playWhilePublished(run / "movie", liveApp(*nginx), clip, 90, 5, "&buffer=0", wav);
    ASSERT_EQ(played.status, 0) << played.text;
    EXPECT_EQ(failedLines(played), 0)
        << played.text;
    // Windows of 128 stereo frames, both channels interleaved: each found
    // one starts on a frame of the decode.
    const std::vector<size_t> direct = heardStretches(media::test::wavSamples(platform::WavFileSink::pathFor(wav, {}, 2)), decoded);
    EXPECT_GE(direct.size(), 700u) << "heard unbuffered: " << direct.size() << " windows\n" << played.text;
    EXPECT_TRUE(std::is_sorted(direct.begin(), direct.end())) << "the unbuffered sound goes back";
    EXPECT_TRUE(std::all_of(direct.begin(), direct.end(), [](size_t at) { return at % 2 == 0; })) << "the channels are swapped";
    // Long runs of windows one after the other: the joins between AAC
    // frames are exact too.
    size_t longest = 0;
    for (size_t i = 0, run = 0; i < direct.size(); ++i) {
        run = i > 0 && direct[i] == direct[i - 1] + 256 ? run + 1 : 1;
        longest = std::max(longest, run);
    }
    EXPECT_GE(longest, 350u) << "the longest stretch heard whole: " << longest << " windows";
    EXPECT_TRUE(heardStretches(media::test::wavSamples(wav), decoded).empty()) << "unbuffered, the stream's sound went into the mix";
    fs::remove_all(dir);
}

// Two live Sorenson H.263 streams that ffmpeg publishes to nginx's RTMP
// module in real time; the movie plays "a" and then play2 switches it to
// "b". Every frame shows one of ffmpeg's pictures above 40 dB: a's in
// order up to the switch, then b's in order, the first of them a keyframe.
TEST(StreamPlayRun, Play2SwitchesBetweenTwoLiveStreamsOfAnRtmpServer)
{
    ASSERT_EQ(access(qx::test::kRtmpModule, R_OK), 0) << "libnginx-mod-rtmp is not installed";
    const fs::path dir = qx::test::temporaryPath("stream-play2-rtmp");
    fs::create_directories(dir / "nginx");
    // Keyframes every 10 pictures; b's pictures are unlike a's.
    struct Clip {
        const char* name;
        const char* source;
        DecodedPictures decoded;
        std::vector<bool> key;   // by decode order
    } clips[] = {{"a", "testsrc", {}, {}}, {"b", "testsrc2", {}, {}}};
    for (Clip& clip : clips) {
        const fs::path file = dir / (std::string(clip.name) + ".flv");
        ASSERT_EQ(qx::test::shell(std::string("ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i ") + clip.source
                                  + "=size=64x48:rate=25 -t 8 -c:v flv -g 10 -an '" + file.string() + "' -y"), 0);
        clip.decoded = decodePictures(file, dir / (std::string(clip.name) + ".rgb"));
        ASSERT_EQ(clip.decoded.decoded, 200u);
        const qx::test::ToolRun flags = qx::test::runShell("ffprobe -v error -select_streams v -show_entries packet=flags -of csv=p=0 '"
                                                           + file.string() + "'");
        std::istringstream lines(flags.output);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty())
                clip.key.push_back(line[0] == 'K');
        ASSERT_EQ(clip.key.size(), 200u) << flags.output;
    }
    const std::unique_ptr<qx::test::LoopbackServer> nginx = qx::test::startNginxRtmp((dir / "nginx").string());
    ASSERT_NE(nginx->port(), 0) << nginx->failure();
    const std::string app = "rtmp://127.0.0.1:" + std::to_string(nginx->port()) + "/live";

    constexpr int kRunFrames = 130;
    constexpr int kPublishFrame = 5;
    constexpr int kSwitchFrame = 60;
    std::vector<std::unique_ptr<qx::test::ChildProcess>> publishers;
    const Played played = play(streamPlayMovie({}, kRunFrames), dir / "run", 0, 0, kRunFrames,
                               "server=" + app + "&url=a&play2At=" + std::to_string(kSwitchFrame) + "&play2Name=b&transition=switch",
                               [&](MovieRunOptions& options) {
                                   options.afterFrame = [&](CorePlayer&, int frame) {
                                       if (frame == kPublishFrame)
                                           for (const Clip& clip : clips)
                                               publishers.push_back(std::make_unique<qx::test::ChildProcess>(qx::test::ChildOptions {
                                                   .argv = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-re", "-i",
                                                            (dir / (std::string(clip.name) + ".flv")).string(), "-c", "copy", "-f", "flv",
                                                            app + "/" + clip.name}}));
                                       std::this_thread::sleep_for(std::chrono::milliseconds(40));
                                   };
                               });
    ASSERT_EQ(publishers.size(), 2u);
    for (const auto& publisher : publishers)
        EXPECT_TRUE(publisher->waitForExit(qx::test::Milliseconds(20000)));
    ASSERT_EQ(played.status, 0) << played.text;
    const std::vector<std::string> expected = {
        "vm: connection NetConnection.Connect.Success",
        "vm: status NetStream.Play.Start Start live",
        "vm: status NetStream.Video.DimensionChange",
        "vm: status NetStream.Buffer.Full",
        "vm: play2 b switch",
        // The server answers the switch as a new play of b.
        "vm: status NetStream.Play.Start Start live",
    };
    ASSERT_GE(played.lines.size(), expected.size()) << played.text;
    EXPECT_EQ(std::vector<std::string>(played.lines.begin(), played.lines.begin() + long(expected.size())), expected) << played.text;
    EXPECT_EQ(failedLines(played), 0)
        << played.text;

    // Each frame's picture: (clip, index) once a picture showed.
    std::vector<std::pair<int, long>> shown;
    for (size_t f = 0; f < played.frames.size(); ++f) {
        const auto [inA, dbA] = closest(played.frames[f], clips[0].decoded.pictures);
        const auto [inB, dbB] = closest(played.frames[f], clips[1].decoded.pictures);
        if (shown.empty() && dbA <= 40 && dbB <= 40)
            continue;
        ASSERT_GT(std::max(dbA, dbB), 40.0) << "frame " << f << " shows neither stream\n" << played.text;
        shown.emplace_back(dbA > dbB ? 0 : 1, dbA > dbB ? inA : inB);
    }
    const auto firstB = std::find_if(shown.begin(), shown.end(), [](const auto& p) { return p.first == 1; });
    ASSERT_NE(firstB, shown.end()) << "b never shows\n" << played.text;
    EXPECT_GE(firstB - shown.begin(), 20) << "a shows until the switch";
    EXPECT_GE(shown.end() - firstB, 20) << "b shows after it";
    EXPECT_TRUE(std::all_of(firstB, shown.end(), [](const auto& p) { return p.first == 1; })) << "a shows again after b";
    EXPECT_TRUE(std::is_sorted(shown.begin(), firstB)) << "a's pictures go back";
    EXPECT_TRUE(std::is_sorted(firstB, shown.end())) << "b's pictures go back";
    // b's first picture decodes from its own keyframe: nothing of a is
    // under it.
    EXPECT_TRUE(clips[1].key[clips[1].decoded.firstOf[size_t(firstB->second)]]) << "b starts at picture " << firstB->second;
    fs::remove_all(dir);
}

} // namespace
} // namespace coreplayer::test
