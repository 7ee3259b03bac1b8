// The stream output over a real SDL device thread: SDL's disk driver
// writes what the device played, and a sox sine pushed through the stream
// player comes out whole and in order, in tags of one and of three output
// buffers, with the device's own thread draining the ring and calling back.
// (Its own process: SDL's audio state is process-wide.)

#include "tests/media/sound/stream/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace media::test {
namespace {

// The disk driver writes the samples alone, no header. The file is empty
// (or missing) until the device's first write: no samples, and no copy
// from the null data of an empty read.
std::vector<int16_t> rawSamples(const std::string& path)
{
    const Bytes bytes = readBytes(path);
    std::vector<int16_t> samples(bytes.size() / 2);
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

TEST(StreamOutputSdl, TheDiskDriverPlaysTheSineWholeInTagsOfOneAndThreeBuffers)
{
    const std::vector<int16_t> sine = soxSine(1.0);
    ASSERT_EQ(sine.size(), size_t(2 * 44100));
    for (size_t tagFrames : {size_t(4410), size_t(13230)}) {
        const std::string disk = scratchPath("stream-sdl-" + std::to_string(tagFrames) + ".raw");
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", disk.c_str(), 1);
        {
            StreamRun run({platform::AudioBackEndKind::Sdl, {}});
            // The device's thread plays on the system clock.
            platform::AudioBackEnd::setClock(nullptr);
            AudioStreamPlayer player({nullptr, true, nullptr});
            player.setBufferTime(1000);
            for (const Tag& t : pcmTags(sine, tagFrames))
                player.receiveTag(t.view());
            player.receiveTag({});
            EXPECT_TRUE(player.outputStarted());
            const std::vector<std::string> log = platform::AudioCallLog::lines();
            ASSERT_EQ(std::count(log.begin(), log.end(), "AudioQueue falls back to the null sink"), 0) << "SDL's disk driver did not open";
            // Until the device has played the whole sine into the file
            // (bounded: it plays a second of audio in about a second).
            const size_t heard = withoutSilentFrames(sine).size();
            for (int32_t i = 0; i < 1000 && withoutSilentFrames(rawSamples(disk)).size() < heard; ++i) {
                player.clockTick();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            EXPECT_EQ(player.output().pendingCount(), 0) << tagFrames;
            player.stop(true);
        }
        ::unsetenv("SDL_AUDIODRIVER");
        ::unsetenv("SDL_DISKAUDIOFILE");
        const std::vector<int16_t> played = withoutSilentFrames(rawSamples(disk));
        std::remove(disk.c_str());
        const std::vector<int16_t> expected = withoutSilentFrames(sine);
        ASSERT_GE(played.size(), expected.size()) << tagFrames;
        auto mm = std::mismatch(expected.begin(), expected.end(), played.begin());
        EXPECT_EQ(mm.first, expected.end()) << tagFrames << " at " << (mm.first - expected.begin()) << " of " << expected.size();
        EXPECT_EQ(played.size(), expected.size()) << tagFrames << ": nothing but the sine was heard";
    }
}

} // namespace
} // namespace media::test
