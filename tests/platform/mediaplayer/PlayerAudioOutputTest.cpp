// The platform player's sound through the audio queue's WAV sink on a
// manual clock, inside a process heap as a player's: what the sink wrote
// is ffmpeg's decode of the movie's AAC track (16-bit stereo at 44.1 kHz),
// within 1 a sample, once the output's underrun silence is left out of
// both; paused, the output takes nothing from the player.

#include "platform/audioqueue/AudioBackEnd.h"
#include "platform/audioqueue/AudioSession.h"
#include "platform/mediaplayer/PlayerAudioOutput.h"
#include "tests/platform/mediaplayer/MediaFixtures.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include "base/Clock.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/heap/GCHeap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace platform::test {
namespace {

namespace fs = std::filesystem;

// The audio queue keeps one WAV sink a path for the process: each run
// writes a file of its own.
int sinkRuns = 0;

std::vector<int16_t> samplesAfter(const std::string& path, size_t header)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    std::vector<int16_t> samples(bytes.size() > header ? (bytes.size() - header) / 2 : 0);
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data() + header, samples.size() * 2);
    return samples;
}

// Stereo frames that are not (0, 0).
std::vector<int16_t> withoutSilence(const std::vector<int16_t>& s)
{
    std::vector<int16_t> out;
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        if (s[i] || s[i + 1])
            out.insert(out.end(), { s[i], s[i + 1] });
    return out;
}

class FileOpener final : public MediaInputOpener {
public:
    std::unique_ptr<MediaInput> open(const std::string& url) override
    {
        return url.rfind("file:", 0) == 0 ? FileMediaInput::open(url.substr(5)) : nullptr;
    }
};

TEST(PlayerAudioOutput, PlaysTheTrackIntoTheMix)
{
    const fs::path dir = fs::path(qx::test::temporaryPath(""));
    const std::string movie = (dir / "tone.mp4").string(), raw = (dir / "tone.s16").string(), sink = (dir / ("mix-" + std::to_string(++sinkRuns) + ".wav")).string();
    ASSERT_TRUE(makeMp4(movie, 64, 48, 2.0));
    ASSERT_TRUE(qx::test::runTool({ "ffmpeg", "-v", "error", "-nostdin", "-y", "-i", movie, "-map", "0:a:0", "-f", "s16le", "-ac", "2",
        "-ar", "44100", raw }).succeeded());
    const std::vector<int16_t> reference = withoutSilence(samplesAfter(raw, 0));
    ASSERT_GT(reference.size(), 2u * 44100u);

    KKgc::GCHeapConfig config;
    config.hardLimitPages = KKgc::GCHeapConfig::kNoHardLimit;
    KKgc::GCHeap::init(config);
    base::ManualClock clock(1000000000ull);
    AudioBackEnd::select({ AudioBackEndKind::WavFile, sink });
    AudioBackEnd::setClock(&clock);
    AudioSession::reset();
    {
        FileOpener opener;
        std::atomic<double> now { 0 };
        PlatformMediaPlayer player(opener, [&now] { return now.load(); });
        player.open("file:" + movie);
        ASSERT_EQ(player.waitUntilSettled(5000), PlatformMediaPlayer::Status::ReadyToPlay) << player.errorText();
        PlayerAudioOutput output(player);
        output.start();
        ASSERT_TRUE(output.started());
        player.play();
        output.pause();
        const double before = player.audioTimeMs();
        for (int i = 0; i < 30; ++i) {
            clock.advanceMillis(10);
            output.retireElapsed();
        }
        EXPECT_EQ(player.audioTimeMs(), before) << "paused, the output took audio";
        output.resume();
        for (int i = 0; i < 400; ++i) {
            clock.advanceMillis(10);
            now += 10;
            // The decoding thread keeps ahead of each step (a bounded wait).
            VideoPicture picture;
            player.videoFrameAt(now, picture, 1000);
            output.retireElapsed();
        }
        output.stop();
    }
    AudioBackEnd::setClock(nullptr);
    AudioBackEnd::select({});
    AudioSession::reset();
    KKgc::GCHeap::destroy();

    const std::vector<int16_t> played = withoutSilence(samplesAfter(sink, 44));
    ASSERT_GE(played.size(), reference.size() * 9 / 10) << "the mix has the track";
    size_t differing = 0;
    const size_t n = std::min(played.size(), reference.size());
    for (size_t i = 0; i < n; ++i)
        differing += std::abs(int(played[i]) - int(reference[i])) > 1;
    EXPECT_EQ(differing, 0u) << "of " << n << " samples";
}

} // namespace
} // namespace platform::test
