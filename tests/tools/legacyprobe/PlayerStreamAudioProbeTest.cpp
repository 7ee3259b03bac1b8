// A NetStream attached to clips (the clip's attachAudio) in call scripts on
// the headless player: the stream plays a file of one steady PCM level,
// served by nginx on a loopback port, and the file sink hears it under the
// sound transform of the clip it is attached to. Two clips of different
// volumes tell which one the stream follows: in a movie of version 8 the
// last clip attached takes the stream from the first, in version 7 both
// keep it and the first one's volume holds. Detached (false), or its clip
// removed, the stream plays as it would alone; an object that is no source
// changes nothing. A clip has one source: a microphone attached to it
// takes the stream off. The same cases hold for a live stream played
// unbuffered, whose sound goes to an audio player of its own.

#include "platform/audioqueue/WavFileSink.h"
#include "tests/media/stream/play/KmxFixtures.h"
#include "tests/net/script/connections/NginxRtmp.h"
#include "tests/net/urlloading/NginxServer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WavSamples.h"
#include "tools/legacyprobe/PlayerProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace legacyprobe {
namespace {

constexpr int16_t kLevel = 8000;
constexpr int kFrames = 44100 * 3 / 2;   // 1.5 s of 44.1 kHz stereo

// Two clips of volumes 25 and 50 and their attachAudio (its native, as the
// MovieClip class binds it).
constexpr const char* kClips = "create = native 901 0\n"
                               "set _root.createEmptyMovieClip create\n"
                               "a = call _root.createEmptyMovieClip \"a\" 1\n"
                               "b = call _root.createEmptyMovieClip \"b\" 2\n"
                               "va = new Sound \"a\"\n"
                               "x = call va.setVolume 25\n"
                               "vb = new Sound \"b\"\n"
                               "x = call vb.setVolume 50\n"
                               "f = native 900 8\n"
                               "set a.attachAudio f\n"
                               "set b.attachAudio f\n";
// A stream over a null connection.
constexpr const char* kNullStream = "c = new NetConnection\n"
                                    "made = call c.connect null\n"
                                    "s = new NetStream c\n";

std::string rootMovie(int version)
{
    return "movie version=" + std::to_string(version) + " frame=0,2000,0,2000 rate=24\nShowFrame\nEnd\n";
}

// The loudest sample the sink holds.
int loudest(const std::vector<int16_t>& samples)
{
    int most = 0;
    for (int16_t s : samples)
        most = std::max(most, std::abs(int(s)));
    return most;
}

// The loudest sample of one channel (0 left, 1 right) of a stereo sink.
int loudestOf(const std::vector<int16_t>& samples, size_t channel)
{
    int most = 0;
    for (size_t i = channel; i < samples.size(); i += 2)
        most = std::max(most, std::abs(int(samples[i])));
    return most;
}

// The lines after the set-up, the level the stream is then heard at in
// both channels, or in the left only when 'right' (the right's) is given.
struct AttachCase {
    const char* what;
    int version;
    const char* lines;
    int level;
    int right = -1;
};

// Heard at c's levels, channel by channel.
void expectLevels(const std::vector<int16_t>& heard, const AttachCase& c)
{
    EXPECT_NEAR(loudestOf(heard, 0), c.level, 2) << heard.size() / 2 << " frames in the sink";
    EXPECT_NEAR(loudestOf(heard, 1), c.right < 0 ? c.level : c.right, 2) << heard.size() / 2 << " frames in the sink";
}
const AttachCase kAttachCases[] = {
    {"alone", 8, "", kLevel},
    {"on a", 8, "x = call a.attachAudio s\n", kLevel / 4},
    {"on a twice", 8, "x = call a.attachAudio s\nx = call a.attachAudio s\n", kLevel / 4},
    {"on a then b, version 8", 8, "x = call a.attachAudio s\nx = call b.attachAudio s\n", kLevel / 2},
    {"on a then b, version 7", 7, "x = call a.attachAudio s\nx = call b.attachAudio s\n", kLevel / 4},
    {"on b then a, version 7", 7, "x = call b.attachAudio s\nx = call a.attachAudio s\n", kLevel / 2},
    {"on a, detached", 8, "x = call a.attachAudio s\nx = call a.attachAudio false\n", kLevel},
    {"on a, then no source", 8, "x = call a.attachAudio s\nx = call a.attachAudio _global\n", kLevel / 4},
    {"on a, a removed", 8, "x = call a.attachAudio s\nr = native 900 19\nset a.removeMovieClip r\nx = call a.removeMovieClip\n", kLevel},
    {"on a, then a microphone on a", 8, "x = call a.attachAudio s\nm = call Microphone.get\nx = call a.attachAudio m\n", kLevel},
    {"on a, its volume set after the attach", 8, "x = call a.attachAudio s\ny = call va.setVolume 50\n", kLevel / 2},
    // The clip's transform applies before the player's. Clip a at volume
    // 25 and pan 60 (left at 40) gives (0.1 L, 0.25 L); the player's swap
    // then (0.25 L, 0.1 L), where the other order gives (0.1 L, 0.25 L).
    {"on a, its pan 60 under the player's swapped channels", 8,
     "x = call a.attachAudio s\ny = call va.setPan 60\ng = new Sound\nt = new Object\nset t.ll 0\nset t.lr 100\nset t.rl 100\nset t.rr 0\n"
     "y = call g.setTransform t\n",
     kLevel / 4, kLevel / 10},
    // The player sending half of the left to the right (ll 50, lr 50, rr
    // 100): (0.05 L, 0.05 L + 0.25 L); the other order (0.5 L, 1.5 L)
    // first, then the clip's, (0.05 L, 0.375 L).
    {"on a, its pan 60 under the player's half of the left to the right", 8,
     "x = call a.attachAudio s\ny = call va.setPan 60\ng = new Sound\nt = new Object\nset t.ll 50\nset t.lr 50\nset t.rl 0\nset t.rr 100\n"
     "y = call g.setTransform t\n",
     kLevel / 20, kLevel * 3 / 10},
};

class PlayerStreamAudioProbe : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qnet::testing::NginxServer::available())
            GTEST_SKIP() << "nginx is not installed";
        folder = qx::test::temporaryPath("streamaudio");
        std::filesystem::create_directories(folder);
        server = std::make_unique<qnet::testing::NginxServer>(std::filesystem::path(folder) / "nginx", "");
        ASSERT_NE(server->port(), 0u);
        const std::vector<int16_t> samples(size_t(kFrames) * 2, kLevel);
        const media::stream::test::Bytes kmx = media::stream::test::writeKmxFile(media::stream::test::pcmAudioTags(samples, 1764), 0);
        std::ofstream(server->root() / "level.kmx", std::ios::binary).write(reinterpret_cast<const char*>(kmx.data()), std::streamsize(kmx.size()));
        // A microphone that hears silence, for a clip to take instead.
        microphone = folder + "/quiet.wav";
        ASSERT_TRUE(qx::test::runTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", microphone, "trim", "0", "3"}).succeeded());
    }
    void TearDown() override
    {
        server.reset();
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
    // The lines after the set-up, then the play; the sink's samples.
    std::vector<int16_t> run(int version, const std::string& lines)
    {
        ProbeOptions options;
        options.contentVersion = version;
        const std::string movie = rootMovie(version);
        options.movieText = movie;
        options.microphone = microphone;
        static int runs = 0;
        options.audio = folder + "/sink-" + std::to_string(++runs) + ".wav";
        const std::string script = std::string(kClips) + kNullStream + lines + "p = call s.play \"" + server->url("/level.kmx") + "\"\npump 2500\n";
        const ProbeResult r = runPlayerProbeScript(script, options);
        EXPECT_EQ(r.error, "") << r.output;
        return qx::test::wavSamples(options.audio);
    }

    std::string folder;
    std::string microphone;
    std::unique_ptr<qnet::testing::NginxServer> server;
};

TEST_F(PlayerStreamAudioProbe, TheStreamPlaysUnderTheTransformOfTheClipItIsAttachedTo)
{
    for (const AttachCase& c : kAttachCases) {
        SCOPED_TRACE(c.what);
        const std::vector<int16_t> heard = run(c.version, c.lines);
        // The stream was heard, at its clip's level.
        expectLevels(heard, c);
    }
}

// The same clips and a stream played unbuffered (buffer time 0) from
// nginx's RTMP module, to which ffmpeg publishes one steady PCM level in
// real time: the stream's sound then goes to an audio player of its own
// (its sink is the WAV file of its format beside the mix's), and that
// player hears it under the transform of the clip it is attached to, as
// the mix does for a buffered stream. Nothing reaches the mix.
class PlayerUnbufferedStreamAudioProbe : public PlayerStreamAudioProbe {
protected:
    void SetUp() override
    {
        if (access(qx::test::kRtmpModule, R_OK) != 0)
            GTEST_SKIP() << "libnginx-mod-rtmp is not installed";
        PlayerStreamAudioProbe::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        std::filesystem::create_directories(folder + "/rtmp");
        live = qx::test::startNginxRtmp(folder + "/rtmp");
        ASSERT_NE(live->port(), 0) << live->failure();
        clip = folder + "/level.flv";
        const std::string level = "aevalsrc=" + std::to_string(kLevel) + "/32768:s=44100:c=stereo";
        ASSERT_TRUE(qx::test::runTool({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", level, "-t", "8",
                                       "-c:a", "pcm_s16le", "-f", "flv", clip, "-y"}).succeeded());
    }
    void TearDown() override
    {
        live.reset();
        PlayerStreamAudioProbe::TearDown();
    }
    struct Heard {
        std::vector<int16_t> unbuffered;
        std::vector<int16_t> mixed;
    };
    // The lines after the set-up, then the play while ffmpeg publishes.
    Heard runLive(int version, const std::string& lines)
    {
        static int runs = 0;
        const std::string name = "level" + std::to_string(++runs);
        const std::string app = "rtmp://127.0.0.1:" + std::to_string(live->port()) + "/live";
        qx::test::ChildProcess publisher({.argv = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-re", "-i", clip, "-c", "copy",
                                                   "-f", "flv", app + "/" + name},
                                          .output = qx::test::ChildOutput::Capture});
        EXPECT_TRUE(publisher.started()) << publisher.failure();
        ProbeOptions options;
        options.contentVersion = version;
        const std::string movie = rootMovie(version);
        options.movieText = movie;
        options.microphone = microphone;
        options.audio = folder + "/live-" + std::to_string(runs) + ".wav";
        const std::string script = std::string(kClips) + "c = new NetConnection\n"
                                                         "on c.onStatus\n"
                                                         "made = call c.connect \"" + app + "\"\n"
                                                         "wait c.onStatus 10000\n"
                                                         "s = new NetStream c\n"
                                                         "x = call s.setBufferTime 1\n"
                                                         "x = call s.setBufferTime 0\n"
                                   + lines + "p = call s.play \"" + name + "\"\npump 3000\n";
        const ProbeResult r = runPlayerProbeScript(script, options);
        EXPECT_EQ(r.error, "") << r.output;
        publisher.stop();
        Heard heard;
        heard.unbuffered = qx::test::wavSamples(platform::WavFileSink::pathFor(options.audio, {44100, 2, 16}, 2));
        heard.mixed = qx::test::wavSamples(options.audio);
        return heard;
    }

    std::string clip;
    std::unique_ptr<qx::test::LoopbackServer> live;
};

TEST_F(PlayerUnbufferedStreamAudioProbe, TheStreamIsHeardUnderTheTransformOfTheClipItIsAttachedTo)
{
    for (const AttachCase& c : kAttachCases) {
        SCOPED_TRACE(c.what);
        const Heard heard = runLive(c.version, c.lines);
        // Heard unbuffered, at its clip's level, for most of the pumped
        // time; and not in the mix.
        EXPECT_GT(heard.unbuffered.size(), size_t(2 * 44100)) << "the unbuffered player wrote " << heard.unbuffered.size() << " samples";
        expectLevels(heard.unbuffered, c);
        EXPECT_EQ(loudest(heard.mixed), 0);
    }
}

}
} // namespace legacyprobe
