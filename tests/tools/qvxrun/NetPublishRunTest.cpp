// The net-publish test movie through qvxrun against Debian's nginx with its
// RTMP module on loopback: the movie publishes the default (synthetic)
// camera and the microphone (qvxrun's --mic: a WAV tone) and ffmpeg's tools
// read back what nginx got. Live: an ffmpeg
// client that waits on the stream name copies what nginx relays. Recorded:
// nginx writes the publish to a file. Either file holds the camera's
// Sorenson H.263 pictures at the camera's size and the microphone's
// Nellymoser sound, they decode without an error, and the recorded ones'
// bytes are exactly the bytes the movie's stream counted as sent.

#include "tests/net/script/connections/NginxRtmp.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileText.h"
#include "tests/support/TestFolders.h"
#include "tests/tools/qvxrun/RunQvxrun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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

// What ffprobe reads of a file's video or audio ('stream' "v" or "a"):
// codec, size or sample rate, the packets and their bytes, and the frames
// that decode.
struct TrackRead {
    std::string codec;
    int width = 0, height = 0, sampleRate = 0;
    int packets = 0, frames = 0;
    double bytes = 0;
    std::vector<int> sizes;
};

TrackRead probe(const std::string& file, const std::string& stream)
{
    TrackRead out;
    const qx::test::ToolRun read = qx::test::runShell("ffprobe -v error -select_streams " + stream + " -count_frames -show_entries "
        "stream=codec_name,width,height,sample_rate,nb_read_frames -of default=nw=1 " + file);
    EXPECT_EQ(read.exitCode(), 0) << read.output;
    std::istringstream in(read.output);
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        const auto number = [&] { return value.empty() || !std::isdigit(static_cast<unsigned char>(value[0])) ? 0 : std::stoi(value); };
        if (key == "codec_name")
            out.codec = value;
        else if (key == "width")
            out.width = number();
        else if (key == "height")
            out.height = number();
        else if (key == "sample_rate")
            out.sampleRate = number();
        else if (key == "nb_read_frames")
            out.frames = number();
    }
    const qx::test::ToolRun packets = qx::test::runShell("ffprobe -v error -select_streams " + stream + " -show_entries packet=size -of csv=p=0 " + file);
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

// The video and audio bytes the movie's stream counted (its "sent V A"
// line); -1 when there is none.
std::pair<double, double> sentBytes(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        if (line.rfind("sent ", 0) == 0) {
            std::istringstream in(line.substr(5));
            double video = -1, audio = -1;
            in >> video >> audio;
            return {video, audio};
        }
    return {-1, -1};
}

std::string runPublisher(const std::string& app, const std::string& name, const std::string& type, const std::string& microphone)
{
    std::string output;
    EXPECT_EQ(runQvxrun(std::string(QX_NET_PUBLISH) + " --mic " + microphone + " --param server=" + app + " --param name=" + name + " --param type=" + type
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
        "      live on;\n      record all;\n      record_path " + records + ";\n      record_unique off;\n      record_notify on;\n");
    ASSERT_NE(nginx->port(), 0) << nginx->failure();
    // The microphone's samples: a tone at the microphone's own rate.
    const std::string tone = qx::test::temporaryPath("tone.wav");
    ASSERT_EQ(qx::test::runShell("ffmpeg -hide_banner -v error -y -f lavfi -i sine=frequency=440:sample_rate=8000 -t 5 -c:a pcm_s16le " + tone + " 2>&1")
                  .exitCode(), 0);
    const std::string app = "rtmp://127.0.0.1:" + std::to_string(nginx->port()) + "/live";

    // Live: a client already playing "cam" (nginx's log names its play)
    // gets the publish relayed and ends 3 s after the last message.
    const std::string copy = qx::test::temporaryPath("live.flv");
    qx::test::ChildProcess reader(qx::test::ChildOptions {
        .argv = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-rw_timeout", "3000000", "-i", app + "/cam", "-c", "copy", "-f", "flv", copy}});
    ASSERT_TRUE(reader.started());
    ASSERT_TRUE(reader.waitUntil([&] { return qx::test::readFile(folder + "/error.log").find("play: name='cam'") != std::string::npos; },
        qx::test::Milliseconds(20000), "the reader's play"));
    const std::vector<std::string> live = publishLines(runPublisher(app, "cam", "live", tone));
    EXPECT_TRUE(reader.waitForExit(qx::test::Milliseconds(20000))) << "the reader ends with the publish";

    ASSERT_GE(live.size(), 6u) << ::testing::PrintToString(live);
    EXPECT_EQ(live[1], "NetConnection.Connect.Success status");
    EXPECT_EQ(live[2].rfind("camera ", 0), 0u) << live[2];
    EXPECT_EQ(live[3], "NetStream.Publish.Start status");
    // nginx records every publish here and says so (record_notify).
    EXPECT_EQ(live[4], "NetStream.Record.Start status");
    EXPECT_NE(std::find(live.begin(), live.end(), "close"), live.end()) << ::testing::PrintToString(live);

    // The recorded publish, in a file of its own name.
    const std::vector<std::string> recorded = publishLines(runPublisher(app, "take", "record", tone));
    ASSERT_GE(recorded.size(), 5u) << ::testing::PrintToString(recorded);
    EXPECT_EQ(recorded[3], "NetStream.Publish.Start status");
    EXPECT_EQ(recorded[4], "NetStream.Record.Start status");
    nginx->stop();

    // The recorded files hold every picture and sound packet the movies sent.
    const TrackRead recordedLive = probe(records + "/cam.flv", "v");
    for (const auto& [file, sent] : {std::pair {records + "/take.flv", sentBytes(recorded)}, std::pair {records + "/cam.flv", sentBytes(live)}}) {
        SCOPED_TRACE(file);
        const TrackRead video = probe(file, "v");
        EXPECT_EQ(video.codec, "flv1");
        EXPECT_EQ(video.width, 160);
        EXPECT_EQ(video.height, 120);
        // 72 frames of 1/24 s with the camera at 15 pictures a second.
        EXPECT_GE(video.packets, 40);
        EXPECT_LE(video.packets, 48);
        // ffmpeg's decoder passes over a disposable picture straight after
        // the first key frame (it keeps no earlier reference for it), and
        // decodes every other.
        EXPECT_GE(video.frames, video.packets - 1) << "the pictures decode";
        // Each message is its packet and a one-byte header.
        EXPECT_EQ(video.bytes + video.packets, sent.first);
        const TrackRead audio = probe(file, "a");
        EXPECT_EQ(audio.codec, "nellymoser");
        EXPECT_EQ(audio.sampleRate, 8000);
        EXPECT_GE(audio.packets, 40) << "about 3 s of sound";
        EXPECT_EQ(audio.frames, audio.packets);
        EXPECT_EQ(audio.bytes + audio.packets, sent.second);
        const qx::test::ToolRun decode = qx::test::runShell("ffmpeg -hide_banner -v error -i " + file + " -f null - 2>&1");
        EXPECT_EQ(decode.exitCode(), 0);
        EXPECT_EQ(decode.output, "") << "ffmpeg reports no decoding error";
    }
    // The live copy: the same pictures, a run of the recorded ones, and
    // the sound.
    const TrackRead copied = probe(copy, "v");
    EXPECT_EQ(copied.codec, "flv1");
    EXPECT_EQ(copied.width, 160);
    EXPECT_EQ(copied.height, 120);
    EXPECT_GE(copied.packets, 30);
    EXPECT_GE(copied.frames, copied.packets - 1);
    EXPECT_NE(std::search(recordedLive.sizes.begin(), recordedLive.sizes.end(), copied.sizes.begin(), copied.sizes.end()), recordedLive.sizes.end())
        << ::testing::PrintToString(copied.sizes) << " in " << ::testing::PrintToString(recordedLive.sizes);
    EXPECT_EQ(probe(copy, "a").codec, "nellymoser");
}

} // namespace
} // namespace coreplayer::test
