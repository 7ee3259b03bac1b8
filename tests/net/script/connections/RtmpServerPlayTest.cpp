// A legacy NetStream playing a live stream from a real RTMP server: Debian's
// nginx with its RTMP module on a free loopback port, ffmpeg publishing a
// short file of Sorenson H.263 video and lame MP3 sound (or of H.264 and
// AAC, through the player's platform decoders) to it in real time, and
// the stream's pictures (all three planes), as its display is shown them,
// against ffmpeg's own decode of the same file.

#include "tests/net/script/connections/LegacyStreamWorld.h"
#include "tests/net/script/connections/NginxRtmp.h"

#include "net/script/connections/PlatformStreamDecoders.h"
#include "tests/net/script/connections/PictureDisplay.h"

#include "media/stream/core/NetStreamCore.h"
#include "tests/support/FileText.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace {

using namespace coreplayer;
using connectiontest::StreamWorld;
using legacy::ScriptObject;
using media::stream::NetStreamCore;
using connectiontest::PictureDisplay;
using connectiontest::psnr;

using qx::test::kRtmpModule;

constexpr int kWidth = 176, kHeight = 144, kFrames = 50;
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 3 / 2;

// Each picture's planes by its time. 'platform': the display takes the
// platform's pictures (its hardware-plane flag), as a Video does.
// The live stream "clip" of nginx's application 'app' played on 'display'
// while ffmpeg publishes 'clip' to it in real time, until the pictures are
// in (or the publisher ended and the buffer ran out); then the connection
// closes. The stream's core (its object stays in 'w'), or null.
NetStreamCore* playWhilePublished(StreamWorld& w, const std::string& app, const std::string& clip, PictureDisplay& display)
{
    ScriptObject* connection = w.newConnection();
    EXPECT_TRUE(w.call(connection, "connect", {w.text(app)}).booleanValue());
    ScriptObject* stream = w.newStream(connection);
    NetStreamCore* core = NetStreamCore::of(stream);
    if (!core) {
        ADD_FAILURE() << "no stream core";
        return nullptr;
    }
    w.recorder.install(stream, "onStatus");
    if (!w.tickUntil([&] { return core->streamIdBound(); }, "the stream's id"))
        return nullptr;
    core->playing().attachDisplay(&display);
    w.call(stream, "setBufferTime", {w.heap.number(0.5)});
    w.call(stream, "play", {w.text("clip")});
    if (!w.tickUntil([&] {
            return std::find(w.recorder.lines.begin(), w.recorder.lines.end(), "onStatus NetStream.Play.Start") != w.recorder.lines.end();
        }, "Play.Start"))
        return nullptr;
    // The publisher, in real time, while the player plays.
    qx::test::ChildProcess publisher(qx::test::ChildOptions {
        .argv = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-re", "-i", clip, "-c", "copy", "-f", "flv", app + "/clip"}});
    EXPECT_TRUE(publisher.started());
    EXPECT_TRUE(w.tickUntil([&] {
        return display.shown.size() >= size_t(kFrames) || (!publisher.running() && core->bufferLength() == 0);
    }, "the pictures"));
    EXPECT_TRUE(publisher.waitForExit(qx::test::Milliseconds(20000)));
    core->playing().detachDisplay(&display);
    w.call(connection, "close");
    w.tickUntil([&] { return w.list.size() == 0; }, "the connection to end");
    return core;
}

// Most pictures reached the display, each at one of the file's times
// ('indexOf': a time's place in ffmpeg's decode 'expected') and within the
// decoders' rounding of ffmpeg's picture of that time.
void expectPicturesAtTheirTimes(const PictureDisplay& display, const std::map<int32_t, int>& indexOf, const std::string& expected)
{
    EXPECT_GE(display.shown.size(), size_t(kFrames) / 2) << "most pictures reached the display";
    for (const auto& [time, planes] : display.shown) {
        const auto found = indexOf.find(time);
        ASSERT_NE(found, indexOf.end()) << "no picture of the file at " << time << " ms";
        ASSERT_EQ(planes.size(), kFrameBytes);
        const double db = psnr(planes.data(), reinterpret_cast<const uint8_t*>(expected.data()) + size_t(found->second) * kFrameBytes, kFrameBytes);
        EXPECT_GT(db, 40) << "picture at " << time << " ms";
    }
}

TEST(RtmpServerPlay, ALiveStreamFromNginxDecodesAsFfmpegDecodesIt)
{
    ASSERT_EQ(access(qx::test::kRtmpModule, R_OK), 0) << "libnginx-mod-rtmp is not installed";
    const std::string folder = qx::test::temporaryPath("nginx");
    std::filesystem::create_directories(folder);
    const std::string clip = qx::test::temporaryPath("clip.flv");
    const std::string reference = qx::test::temporaryPath("reference.yuv");
    ASSERT_EQ(qx::test::runShell("ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=176x144:rate=25 -f lavfi -i sine=frequency=440:sample_rate=44100 -t 2 "
                                 "-c:v flv -g 10 -q:v 3 -c:a libmp3lame -ar 44100 " + clip + " 2>&1").status, 0);
    ASSERT_EQ(qx::test::runShell("ffmpeg -hide_banner -loglevel error -y -i " + clip + " -fps_mode passthrough -f rawvideo -pix_fmt yuv420p "
                                 + reference + " 2>&1").status, 0);
    const std::string expected = qx::test::readFile(reference);
    ASSERT_EQ(expected.size(), kFrameBytes * kFrames);
    // The pictures' times in the file (ms), in decode order, and sizes.
    const qx::test::ToolRun packets = qx::test::runShell("ffprobe -v error -select_streams v -show_entries packet=pts,size -of csv=p=0 " + clip);
    ASSERT_EQ(packets.exitCode(), 0) << packets.output;
    std::map<int32_t, int> indexOf;
    double videoBytes = 0;
    {
        std::istringstream in(packets.output);
        for (std::string line; std::getline(in, line);) {
            if (line.empty())
                continue;
            indexOf.emplace(std::stoi(line), int(indexOf.size()));
            videoBytes += std::stod(line.substr(line.find(',') + 1));
        }
    }
    ASSERT_EQ(indexOf.size(), size_t(kFrames));

    const std::unique_ptr<qx::test::LoopbackServer> nginx = qx::test::startNginxRtmp(folder);
    ASSERT_NE(nginx->port(), 0) << nginx->failure();
    const std::string app = "rtmp://127.0.0.1:" + std::to_string(nginx->port()) + "/live";

    StreamWorld w;
    PictureDisplay display;
    NetStreamCore* core = playWhilePublished(w, app, clip, display);
    ASSERT_NE(core, nullptr);
    ASSERT_EQ(display.width, kWidth);
    ASSERT_EQ(display.height, kHeight);
    expectPicturesAtTheirTimes(display, indexOf, expected);
    // The video meter counted every video message: each packet and its
    // one-byte tag header.
    EXPECT_EQ(core->byteMeterCount(9), videoBytes + kFrames);
    EXPECT_EQ(core->byteMeterCount(51), 100.0 * kFrames);
}

// H.264 (B-frames, a keyframe each 10) and AAC published to nginx the same
// way, played through the player's platform decoders on a display that
// takes them: the pictures at the file's presentation times, each within
// the rounding of ffmpeg's picture of that time (libavcodec decodes both).
TEST(RtmpServerPlay, ALiveH264StreamFromNginxDecodesAsFfmpegDecodesIt)
{
    ASSERT_EQ(access(kRtmpModule, R_OK), 0) << "libnginx-mod-rtmp is not installed";
    const std::string folder = qx::test::temporaryPath("nginx-h264");
    std::filesystem::create_directories(folder);
    const std::string clip = qx::test::temporaryPath("clip-h264.flv");
    const std::string reference = qx::test::temporaryPath("reference-h264.yuv");
    ASSERT_EQ(qx::test::runShell("ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=176x144:rate=25 -f lavfi -i sine=frequency=440:sample_rate=44100 -t 2 "
                                 "-c:v libx264 -pix_fmt yuv420p -g 10 -c:a aac " + clip + " 2>&1").status, 0);
    ASSERT_EQ(qx::test::runShell("ffmpeg -hide_banner -loglevel error -y -i " + clip + " -fps_mode passthrough -f rawvideo -pix_fmt yuv420p "
                                 + reference + " 2>&1").status, 0);
    const std::string expected = qx::test::readFile(reference);
    ASSERT_EQ(expected.size(), kFrameBytes * kFrames);
    // The pictures' presentation times in the file (ms), in the order
    // ffmpeg's decode gives them.
    const qx::test::ToolRun packets = qx::test::runShell("ffprobe -v error -select_streams v -show_entries packet=pts -of csv=p=0 " + clip);
    ASSERT_EQ(packets.exitCode(), 0) << packets.output;
    std::vector<int32_t> times;
    {
        std::istringstream in(packets.output);
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                times.push_back(std::stoi(line));
    }
    std::sort(times.begin(), times.end());
    ASSERT_EQ(times.size(), size_t(kFrames));
    std::map<int32_t, int> indexOf;
    for (size_t i = 0; i < times.size(); ++i)
        indexOf.emplace(times[i], int(i));

    const std::unique_ptr<qx::test::LoopbackServer> nginx = qx::test::startNginxRtmp(folder);
    ASSERT_NE(nginx->port(), 0) << nginx->failure();
    const std::string app = "rtmp://127.0.0.1:" + std::to_string(nginx->port()) + "/live";

    StreamWorld w;
    PlatformStreamDecoders decoders;
    w.list.setDecoders(&decoders);
    PictureDisplay display(true);
    ASSERT_NE(playWhilePublished(w, app, clip, display), nullptr);
    w.list.setDecoders(nullptr);

    EXPECT_EQ(std::count(w.recorder.lines.begin(), w.recorder.lines.end(), "onStatus NetStream.Play.Failed"), 0);
    ASSERT_EQ(display.width, kWidth);
    ASSERT_EQ(display.height, kHeight);
    expectPicturesAtTheirTimes(display, indexOf, expected);
}

// The connection closed, or the player shut down, while the server still
// streams to it: the session goes while the reader thread is taking the
// stream's media (the thread sanitizer runs this). The connection ends and
// its transport is reaped; nothing more reaches the display.
TEST(RtmpServerPlay, AConnectionThatGoesWhileTheServerStreamsEndsAndIsReaped)
{
    ASSERT_EQ(access(qx::test::kRtmpModule, R_OK), 0) << "libnginx-mod-rtmp is not installed";
    const std::string folder = qx::test::temporaryPath("nginx-closed");
    std::filesystem::create_directories(folder);
    const std::string clip = qx::test::temporaryPath("clip-long.flv");
    ASSERT_EQ(qx::test::runShell("ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=176x144:rate=25 -f lavfi -i sine=frequency=440:sample_rate=44100 -t 4 "
                                 "-c:v flv -g 10 -q:v 3 -c:a libmp3lame -ar 44100 " + clip + " 2>&1").status, 0);
    const std::unique_ptr<qx::test::LoopbackServer> nginx = qx::test::startNginxRtmp(folder);
    ASSERT_NE(nginx->port(), 0) << nginx->failure();
    const std::string app = "rtmp://127.0.0.1:" + std::to_string(nginx->port()) + "/live";

    for (bool shutDown : {false, true}) {
        SCOPED_TRACE(shutDown ? "the player shuts down" : "the connection closes");
        StreamWorld w;
        PictureDisplay display;
        ScriptObject* connection = w.newConnection();
        ASSERT_TRUE(w.call(connection, "connect", {w.text(app)}).booleanValue());
        ScriptObject* stream = w.newStream(connection);
        NetStreamCore* core = NetStreamCore::of(stream);
        ASSERT_TRUE(core);
        w.recorder.install(stream, "onStatus");
        ASSERT_TRUE(w.tickUntil([&] { return core->streamIdBound(); }, "the stream's id"));
        core->playing().attachDisplay(&display);
        w.call(stream, "setBufferTime", {w.heap.number(0.1)});
        w.call(stream, "play", {w.text("clip")});
        ASSERT_TRUE(w.tickUntil([&] {
            return std::find(w.recorder.lines.begin(), w.recorder.lines.end(), "onStatus NetStream.Play.Start") != w.recorder.lines.end();
        }, "Play.Start"));
        qx::test::ChildProcess publisher(qx::test::ChildOptions {
            .argv = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-re", "-i", clip, "-c", "copy", "-f", "flv", app + "/clip"}});
        ASSERT_TRUE(publisher.started());
        ASSERT_TRUE(w.tickUntil([&] { return display.shown.size() >= 10; }, "the first pictures"));
        EXPECT_TRUE(publisher.running()) << "the publisher is still streaming";
        const size_t shown = display.shown.size();
        if (shutDown) {
            EXPECT_TRUE(w.list.shutdown());
        } else {
            w.call(connection, "close");
            EXPECT_TRUE(w.tickUntil([&] { return w.list.size() == 0; }, "the connection to end"));
            EXPECT_TRUE(w.tickUntil([&] { return w.list.retiredCount() == 0; }, "the transport to be reaped"));
            EXPECT_NE(std::find(w.recorder.lines.begin(), w.recorder.lines.end(), "onStatus NetConnection.Connect.Closed"), w.recorder.lines.end());
        }
        EXPECT_EQ(w.list.size(), 0u);
        EXPECT_EQ(w.list.retiredCount(), 0u);
        EXPECT_EQ(display.shown.size(), shown);
        core->playing().detachDisplay(&display);
        EXPECT_TRUE(publisher.waitForExit(qx::test::Milliseconds(20000)));
    }
}

} // namespace
