// The net-publish test movie through qvxrun against Debian's nginx with its
// RTMP module on loopback: the movie publishes the default (synthetic)
// camera and ffmpeg's tools read back what nginx got. Live: an ffmpeg
// client that waits on the stream name copies what nginx relays. Recorded:
// nginx writes the publish to a file. Either file holds the camera's
// Sorenson H.263 pictures at the camera's size, they decode without an
// error, and the recorded ones' bytes are exactly the video bytes the
// movie's stream counted as sent.

#include "tests/net/script/connections/NginxRtmp.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileText.h"
#include "tests/support/TestFolders.h"
#include "tests/tools/qvxrun/RunQvxrun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace coreplayer::test {
namespace {

// The movie's "NetPublish: " lines.
std::vector<std::string> publishLines(const std::string& output)
{
    std::vector<std::string> out;
    std::istringstream lines(output);
    const std::string prefix = "vm: NetPublish: ";
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line.substr(prefix.size()));
    return out;
}

// What ffprobe reads of a file's video: codec, size, the packets and
// their bytes, and the frames that decode.
struct VideoRead {
    std::string codec;
    int width = 0, height = 0;
    int packets = 0, frames = 0;
    double bytes = 0;
    std::vector<int> sizes;
};

VideoRead probe(const std::string& file)
{
    VideoRead out;
    const qx::test::ToolRun stream = qx::test::runShell("ffprobe -v error -select_streams v -count_frames -show_entries "
        "stream=codec_name,width,height,nb_read_frames -of default=nw=1 " + file);
    EXPECT_EQ(stream.exitCode(), 0) << stream.output;
    std::istringstream in(stream.output);
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "codec_name")
            out.codec = value;
        else if (key == "width")
            out.width = std::stoi(value);
        else if (key == "height")
            out.height = std::stoi(value);
        else if (key == "nb_read_frames")
            out.frames = std::stoi(value);
    }
    const qx::test::ToolRun packets = qx::test::runShell("ffprobe -v error -select_streams v -show_entries packet=size -of csv=p=0 " + file);
    EXPECT_EQ(packets.exitCode(), 0) << packets.output;
    std::istringstream sizes(packets.output);
    for (std::string line; std::getline(sizes, line);)
        if (!line.empty()) {
            ++out.packets;
            out.bytes += std::stod(line);
            out.sizes.push_back(std::stoi(line));
        }
    return out;
}

// The bytes the movie's stream counted (its "sent N" line), -1 when none.
double sentBytes(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        if (line.rfind("sent ", 0) == 0)
            return std::stod(line.substr(5));
    return -1;
}

std::string runPublisher(const std::string& app, const std::string& name, const std::string& type)
{
    std::string output;
    EXPECT_EQ(runQvxrun(std::string(QX_NET_PUBLISH) + " --param server=" + app + " --param name=" + name + " --param type=" + type
                  + " --param frames=72 --frames 160", output, false), 0) << output;
    return output;
}

TEST(NetPublishRun, TheCameraPublishedToNginxReadsBackLiveAndRecorded)
{
    ASSERT_EQ(access(qx::test::kRtmpModule, R_OK), 0) << "libnginx-mod-rtmp is not installed";
    const std::string folder = qx::test::temporaryPath("nginx");
    const std::string records = folder + "/records";
    std::filesystem::create_directories(records);
    const std::unique_ptr<qx::test::LoopbackServer> nginx = qx::test::startNginxRtmp(folder,
        "      live on;\n      record all;\n      record_path " + records + ";\n      record_unique off;\n");
    ASSERT_NE(nginx->port(), 0) << nginx->failure();
    const std::string app = "rtmp://127.0.0.1:" + std::to_string(nginx->port()) + "/live";

    // Live: a client already playing "cam" (nginx's log names its play)
    // gets the publish relayed and ends 3 s after the last message.
    const std::string copy = qx::test::temporaryPath("live.flv");
    qx::test::ChildProcess reader(qx::test::ChildOptions {
        .argv = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-analyzeduration", "0", "-probesize", "32",
            "-rw_timeout", "3000000", "-i", app + "/cam", "-c", "copy", "-f", "flv", copy}});
    ASSERT_TRUE(reader.started());
    ASSERT_TRUE(reader.waitUntil([&] { return qx::test::readFile(folder + "/error.log").find("play: name='cam'") != std::string::npos; },
        qx::test::Milliseconds(20000), "the reader's play"));
    const std::vector<std::string> live = publishLines(runPublisher(app, "cam", "live"));
    EXPECT_TRUE(reader.waitForExit(qx::test::Milliseconds(20000))) << "the reader ends with the publish";

    ASSERT_GE(live.size(), 5u) << ::testing::PrintToString(live);
    EXPECT_EQ(live[1], "NetConnection.Connect.Success status");
    EXPECT_EQ(live[2].rfind("camera ", 0), 0u) << live[2];
    EXPECT_EQ(live[3], "NetStream.Publish.Start status");
    EXPECT_NE(std::find(live.begin(), live.end(), "close"), live.end()) << ::testing::PrintToString(live);

    // The recorded publish, in a file of its own name.
    const std::vector<std::string> recorded = publishLines(runPublisher(app, "take", "record"));
    ASSERT_GE(recorded.size(), 4u) << ::testing::PrintToString(recorded);
    EXPECT_EQ(recorded[3], "NetStream.Publish.Start status");
    nginx->stop();

    // The recorded files hold every picture the movies sent.
    const VideoRead recordedLive = probe(records + "/cam.flv");
    for (const auto& [file, sent] : {std::pair {records + "/take.flv", sentBytes(recorded)}, std::pair {records + "/cam.flv", sentBytes(live)}}) {
        SCOPED_TRACE(file);
        const VideoRead read = probe(file);
        EXPECT_EQ(read.codec, "flv1");
        EXPECT_EQ(read.width, 160);
        EXPECT_EQ(read.height, 120);
        // 72 frames of 1/24 s with the camera at 15 pictures a second.
        EXPECT_GE(read.packets, 40);
        EXPECT_LE(read.packets, 48);
        // ffmpeg's decoder passes over a disposable picture straight after
        // the first key frame (it keeps no earlier reference for it), and
        // decodes every other.
        EXPECT_GE(read.frames, read.packets - 1) << "the pictures decode";
        // Each picture's message is its packet and a one-byte header.
        EXPECT_EQ(read.bytes + read.packets, sent);
        const qx::test::ToolRun decode = qx::test::runShell("ffmpeg -hide_banner -v error -i " + file + " -f null - 2>&1");
        EXPECT_EQ(decode.exitCode(), 0);
        EXPECT_EQ(decode.output, "") << "ffmpeg reports no decoding error";
    }
    // The live copy: the same pictures, a run of the recorded ones.
    const VideoRead copied = probe(copy);
    EXPECT_EQ(copied.codec, "flv1");
    EXPECT_EQ(copied.width, 160);
    EXPECT_EQ(copied.height, 120);
    EXPECT_GE(copied.packets, 30);
    EXPECT_GE(copied.frames, copied.packets - 1);
    EXPECT_NE(std::search(recordedLive.sizes.begin(), recordedLive.sizes.end(), copied.sizes.begin(), copied.sizes.end()), recordedLive.sizes.end())
        << ::testing::PrintToString(copied.sizes) << " in " << ::testing::PrintToString(recordedLive.sizes);
}

} // namespace
} // namespace coreplayer::test
