// The stream-sound pump on SDL's own device thread: a movie played by
// qvxrun's movie mode in process, paced on the real clock, its sound going
// to SDL's disk driver. Its stream and the event sounds the pump starts
// come out sample for sample as the file sink writes them on the manual
// clock, whatever the device thread's timing. Run under the tsan preset,
// this is the race check of the pump reading the movie and starting
// channels on the device's thread while the frame loop runs, and of a
// transform change reaching the playing channels and the pump while the
// device's thread mixes them. (Its own process: SDL's audio state is
// process-wide.)

#include "platform/audioqueue/AudioCallLog.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/session/PlayerSession.h"
#include "tests/player/display/timelinesound/StreamSoundMovies.h"
#include "tests/support/WavSamples.h"
#include "tests/tools/qvxrun/MovieRunOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

// The disk driver writes the samples alone, no header.
std::vector<int16_t> rawSamples(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// From the first sound on, starting with a left sample.
std::vector<int16_t> fromFirstSound(const std::vector<int16_t>& s)
{
    size_t i = firstSound(s);
    i -= i % 2;
    return std::vector<int16_t>(s.begin() + long(i), s.end());
}

// The root timeline's stream-sound transform changed after frame 'frame'
// as a Sprite's soundTransform setter changes it (volume 50), pushed to
// the playing channels while the device's thread mixes them.
std::function<void(CorePlayer&, int)> halvedAfter(int frame)
{
    return [frame](CorePlayer& player, int at) {
        auto* session = dynamic_cast<PlayerSession*>(player.frameSession());
        if (at != frame || !session)
            return;
        ScriptPlayer& movie = session->movie();
        movie.streamSoundTransform().volume = 50;
        movie.streamSoundTransformChanged();
    };
}

TEST(StreamSoundSdl, TheDeviceThreadsPumpPlaysWhatTheFileSinkWrites)
{
    struct Case {
        const char* what;
        // The frame after which the stream's transform changes; -1 none.
        int changeAfter;
    };
    const Case cases[] = {
        {"unchanged", -1},
        {"the volume halved while it plays", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder folder;
        // Three seconds of ramp; the sound defined before the stream and in a
        // frame of its own, started by the pump four times.
        const int frames = 36;
        EventSound early;
        early.startAt = { 6, 20 };
        EventSound late;
        late.id = 8;
        late.level = 2000;
        late.defineAt = 14;
        late.startAt = { 14, 27 };
        MovieRunOptions options;
        options.path = folder.write("movie.qvx", eventSoundMovie(frames, { early, late }));
        options.frames = frames;
        if (c.changeAfter >= 0)
            options.afterFrame = halvedAfter(c.changeAfter);
        // The file sink keeps a path's file open for the process: one a case.
        const std::string sink = folder.path + "/sink-" + std::to_string(&c - cases) + ".wav";
        options.audio = sink;
        const MovieRunOutput manual = runMovieCapturing(options);
        ASSERT_EQ(manual.status, 0) << manual.text;

        const std::string disk = folder.path + "/disk.raw";
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", disk.c_str(), 1);
        platform::AudioCallLog::clear();
        options.audio = "sdl";
        options.realTime = true;
        const MovieRunOutput device = runMovieCapturing(options);
        ::unsetenv("SDL_AUDIODRIVER");
        ::unsetenv("SDL_DISKAUDIOFILE");
        ASSERT_EQ(device.status, 0) << device.text;
        const std::vector<std::string> log = platform::AudioCallLog::lines();
        ASSERT_EQ(std::count(log.begin(), log.end(), "AudioQueue falls back to the null sink"), 0) << "SDL's disk driver did not open";

        const std::vector<int16_t> expected = fromFirstSound(qx::test::wavSamples(sink));
        const std::vector<int16_t> played = fromFirstSound(rawSamples(disk));
        // Past the stream's fade-in (as long as the output's first buffer,
        // which differs between the two) up to the end of the shorter run, less
        // the buffers the device's run was cut short in.
        const size_t fadeIn = 2 * 11025, cut = 2 * 8192;
        const size_t compared = std::min(expected.size(), played.size());
        // The frames took three seconds: the device played more than the
        // first event sounds.
        ASSERT_GT(compared, size_t(2 * 22 * kSamplesPerFrame)) << device.text;
        // Where a change lands depends on how far ahead of the frames the
        // output mixes: the frames around it are not compared.
        const size_t skipFrom = c.changeAfter < 0 ? 0 : size_t(2 * (c.changeAfter - 1) * kSamplesPerFrame);
        const size_t skipTo = c.changeAfter < 0 ? 0 : size_t(2 * (c.changeAfter + 5) * kSamplesPerFrame);
        size_t differing = 0, first = 0;
        for (size_t i = fadeIn; i + cut < compared; ++i)
            if ((i < skipFrom || i >= skipTo) && played[i] != expected[i] && differing++ == 0)
                first = i;
        EXPECT_EQ(differing, 0u) << "first at sample " << first / 2 << " of " << compared / 2;
        if (c.changeAfter < 0)
            continue;
        // After the change the ramp is heard at half (frames 30 to 33 hold
        // no event sound).
        const std::vector<int16_t> left = qx::test::wavLeftChannel(sink);
        const std::optional<size_t> start = rampStart(left);
        ASSERT_TRUE(start) << manual.text;
        size_t wrong = 0;
        for (size_t n = 30 * kSamplesPerFrame; n < 33 * kSamplesPerFrame && *start + n < left.size(); ++n)
            wrong += left[*start + n] != ramp(n) / 2;
        EXPECT_EQ(wrong, 0u);
    }
}

} // namespace
} // namespace coreplayer::test
