// A legacy NetStream playing a live stream from a real RTMP server: Debian's
// nginx with its RTMP module on a free loopback port, ffmpeg publishing a
// short file of Sorenson H.263 video and lame MP3 sound to it in real time, and
// the stream's pictures (all three planes), as its display is shown them,
// against ffmpeg's own decode of the same file.

#include "tests/net/script/connections/LegacyStreamWorld.h"
#include "tests/net/script/connections/PictureDisplay.h"

#include "media/stream/core/NetStreamCore.h"
#include "tests/support/FileText.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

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

constexpr const char* kNginx = "/usr/sbin/nginx";
constexpr const char* kRtmpModule = "/usr/lib/nginx/modules/ngx_rtmp_module.so";
constexpr int kWidth = 176, kHeight = 144, kFrames = 50;
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 3 / 2;

// nginx with one live application, "live", in a folder of its own.
std::unique_ptr<qx::test::LoopbackServer> startNginx(const std::string& folder)
{
    const std::string config = folder + "/nginx.conf";
    return std::make_unique<qx::test::LoopbackServer>([&](uint16_t port) {
        std::ofstream(config) << "load_module " << kRtmpModule << ";\n"
                              << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
                              << "pid " << folder << "/nginx.pid;\nerror_log " << folder << "/error.log;\n"
                              << "events { worker_connections 64; }\n"
                              << "rtmp {\n  server {\n    listen 127.0.0.1:" << port << ";\n"
                              << "    application live {\n      live on;\n    }\n  }\n}\n";
        return qx::test::ChildOptions {.argv = {kNginx, "-p", folder, "-c", config}, .stopSignal = SIGTERM};
    });
}

TEST(RtmpServerPlay, ALiveStreamFromNginxDecodesAsFfmpegDecodesIt)
{
    ASSERT_EQ(access(kRtmpModule, R_OK), 0) << "libnginx-mod-rtmp is not installed";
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

    const std::unique_ptr<qx::test::LoopbackServer> nginx = startNginx(folder);
    ASSERT_NE(nginx->port(), 0) << nginx->failure();
    const std::string app = "rtmp://127.0.0.1:" + std::to_string(nginx->port()) + "/live";

    StreamWorld w;
    ScriptObject* connection = w.newConnection();
    EXPECT_TRUE(w.call(connection, "connect", {w.text(app)}).booleanValue());
    ScriptObject* stream = w.newStream(connection);
    NetStreamCore* core = NetStreamCore::of(stream);
    ASSERT_NE(core, nullptr);
    w.recorder.install(stream, "onStatus");
    ASSERT_TRUE(w.tickUntil([&] { return core->streamIdBound(); }, "the stream's id"));
    PictureDisplay display;
    core->playing().attachDisplay(&display);
    w.call(stream, "setBufferTime", {w.heap.number(0.5)});
    w.call(stream, "play", {w.text("clip")});
    ASSERT_TRUE(w.tickUntil([&] {
        return std::find(w.recorder.lines.begin(), w.recorder.lines.end(), "onStatus NetStream.Play.Start") != w.recorder.lines.end();
    }, "Play.Start"));

    // The publisher, in real time, while the player plays.
    qx::test::ChildProcess publisher(qx::test::ChildOptions {
        .argv = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-re", "-i", clip, "-c", "copy", "-f", "flv", app + "/clip"}});
    ASSERT_TRUE(publisher.started());
    EXPECT_TRUE(w.tickUntil([&] {
        return display.shown.size() >= size_t(kFrames) || (!publisher.running() && core->bufferLength() == 0);
    }, "the pictures"));
    EXPECT_TRUE(publisher.waitForExit(qx::test::Milliseconds(20000)));
    core->playing().detachDisplay(&display);
    w.call(connection, "close");
    w.tickUntil([&] { return w.list.size() == 0; }, "the connection to end");

    ASSERT_EQ(display.width, kWidth);
    ASSERT_EQ(display.height, kHeight);
    // Pictures at the file's times, each one within the decoders' rounding
    // of ffmpeg's picture of that time.
    EXPECT_GE(display.shown.size(), size_t(kFrames) / 2) << "most pictures reached the display";
    for (const auto& [time, planes] : display.shown) {
        const auto found = indexOf.find(time);
        ASSERT_NE(found, indexOf.end()) << "no picture of the file at " << time << " ms";
        const int index = found->second;
        ASSERT_EQ(planes.size(), kFrameBytes);
        const double db = psnr(planes.data(), reinterpret_cast<const uint8_t*>(expected.data()) + size_t(index) * kFrameBytes, kFrameBytes);
        EXPECT_GT(db, 40) << "picture at " << time << " ms";
    }
    // The video meter counted every video message: each packet and its
    // one-byte tag header.
    EXPECT_EQ(core->byteMeterCount(9), videoBytes + kFrames);
    EXPECT_EQ(core->byteMeterCount(51), 100.0 * kFrames);
}

} // namespace
