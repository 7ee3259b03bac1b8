#include "media/stream/buffer/StreamAudioClock.h"

#include <gtest/gtest.h>

namespace media::stream {
namespace {

// Channel formats: rate bits 2-3, 16-bit, stereo.
constexpr uint32_t k5512 = 0x3, k11025 = 0x7, k22050 = 0xB, k44100 = 0xF;

TEST(StreamAudioClock, HandedFramesCountIn44kUnits)
{
    const struct {
        uint32_t format;
        int32_t frames;
        uint32_t units;
    } cases[] = {{k22050, 1000, 2000}, {k44100, 1000, 1000}, {k11025, 10, 40}, {k5512, 3, 24}};
    for (const auto& c : cases) {
        StreamAudioClock clock;
        clock.restart(0, 0);
        uint32_t played = 0;
        clock.handed(c.frames, c.format, 0, played);
        EXPECT_EQ(clock.samplesHanded(), c.units) << c.format;
    }
    // 2000 units played are about 45 ms of clock.
    StreamAudioClock clock;
    clock.restart(0, 0);
    EXPECT_EQ(clock.audioClock(2000, 0), 45);
}

// The sample clock stands at 1000 ms when a pull stamped 'behind' ms
// earlier hands more audio.
TEST(StreamAudioClock, DecodedTimesMoreThan50MsAwayPullTheClock)
{
    const struct {
        int64_t behind;
        int64_t offset;
    } cases[] = {{60, -60}, {40, 0}, {50, 0}, {51, -51}, {-60, 60}, {-40, 0}};
    for (const auto& c : cases) {
        StreamAudioClock clock;
        clock.restart(0, 0);
        uint32_t played = 0;
        clock.handed(44100, k44100, 0, played);
        clock.handed(441, k44100, 1000 - c.behind, played);
        EXPECT_EQ(clock.offset(), c.offset) << c.behind;
        EXPECT_EQ(clock.audioClock(44100, 0), 1000 + c.offset) << c.behind;
    }
    // Without a decoded time nothing is corrected.
    StreamAudioClock clock;
    clock.restart(0, 500);
    uint32_t played = 0;
    clock.handed(44100, k44100, 0, played);
    clock.handed(100, k44100, 0, played);
    EXPECT_EQ(clock.offset(), 500);
}

TEST(StreamAudioClock, PastOneHourTheCountWrapsWithoutAJump)
{
    StreamAudioClock clock;
    clock.restart(0, 0);
    uint32_t played = 0;
    int64_t last = clock.audioClock(played, 0);
    // An hour and a bit in 1-second pulls, all played at once.
    for (int s = 0; s < 3605; ++s) {
        const int64_t decoded = int64_t(s) * 1000;
        clock.handed(44100, k44100, decoded, played);
        played += 44100;
        const int64_t now = clock.audioClock(played, 0);
        ASSERT_EQ(now - last, 1000) << s;
        last = now;
    }
    EXPECT_LT(clock.samplesHanded(), StreamAudioClock::kWrapUnits);
    EXPECT_LT(played, 5u * 44100 + 1);
    EXPECT_EQ(clock.offset(), StreamAudioClock::kWrapMs);
    EXPECT_EQ(last, 3605000);
}

TEST(StreamAudioClock, CatchUpRatesFollowTheExcessOverTheLimit)
{
    using B = StreamAudioClock::Buffering;
    const struct {
        B buffering;
        int32_t interval;
    } cases[] = {
        {{false, false, false, 1000, false, 500, 3000}, 16},
        {{false, false, false, 1000, false, 500, 1800}, 32},
        {{false, false, false, 1000, false, 500, 1400}, 64},
        {{false, false, false, 1000, false, 500, 999}, 0},
        {{false, false, false, 0, false, 500, 3000}, 0},
        {{true, false, false, 1000, false, 500, 3000}, 0},
        {{false, true, false, 1000, false, 500, 3000}, 0},
        {{false, true, true, 1000, false, 500, 3000}, 16},
        {{false, false, false, 0, true, 0, 1000}, 16},
        {{false, false, false, 0, true, 0, 299}, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(StreamAudioClock::catchUpInterval(cases[i].buffering), cases[i].interval) << i;
}

// A live stream without audio, 3000 ms buffered against a 1000 ms maximum
// and a 500 ms buffer time: 1 ms extra every 16 ms, slower as it nears the
// maximum, none once under it.
TEST(StreamAudioClock, ALiveVideoStreamCatchesUpOneMsPer16)
{
    StreamAudioClock clock;
    clock.restart(0, 0);
    StreamAudioClock::Buffering b {false, false, false, 1000, false, 500, 3000};
    int64_t now = 0;
    for (; now <= 16 * 100; ++now)
        clock.catchUp(now, StreamAudioClock::catchUpInterval(b));
    EXPECT_EQ(clock.offset(), 100);
    EXPECT_EQ(clock.videoOnlyClock(now), now + 100);
    // The buffer drains by what the clock ran ahead.
    int64_t steps = 0;
    for (; now < 10'000'000 && StreamAudioClock::catchUpInterval(b) > 0; ++now) {
        b.bufferLengthMs = int32_t(3000 - clock.offset());
        if (clock.catchUp(now, StreamAudioClock::catchUpInterval(b)))
            ++steps;
    }
    EXPECT_EQ(b.bufferLengthMs, 999);
    EXPECT_EQ(clock.offset(), 2001);
    EXPECT_EQ(steps, 1901);
    EXPECT_EQ(StreamAudioClock::catchUpInterval(b), 0);
}

TEST(StreamAudioClock, TheTimeComesFromTheAudioThePlayerClockOrTheStream)
{
    StreamAudioClock clock;
    StreamAudioClock::Reading r;
    r.streamTime = 12.3456;
    // Stopped: the stream's own time.
    EXPECT_EQ(clock.now(r), 12346);
    // Without audio: the player clock since the start, plus the offset.
    clock.restart(1000, 250);
    r.nowMs = 1800;
    EXPECT_EQ(clock.now(r), 1050);
    r.nowMs = 900;
    EXPECT_EQ(clock.now(r), 250);
    // With audio and a channel: what it played, plus the time since it last mixed.
    r.hasAudio = true;
    r.hasChannel = true;
    r.channelPlayed = 44100;
    r.nowMs = 2000;
    r.lastMixAt = 1990;
    r.lastPositionAt = 1980;
    EXPECT_EQ(clock.now(r), 1000 + 250 + 10);
    // A paused progressive download does not run on between mixes.
    r.paused = true;
    r.progressiveDownload = true;
    EXPECT_EQ(clock.now(r), 1250);
    r.paused = false;
    r.progressiveDownload = false;
    // Played out: it goes on from the last reading on the player clock.
    EXPECT_EQ(clock.now(r), 1260);
    r.playedOut = true;
    r.nowMs = 2500;
    r.lastMixAt = 2500;
    EXPECT_EQ(clock.now(r), 1760);
    // A pending resync or a missing channel falls back to the stream time.
    r.playedOut = false;
    r.resyncPending = true;
    EXPECT_EQ(clock.now(r), 12346);
    r.resyncPending = false;
    r.hasChannel = false;
    EXPECT_EQ(clock.now(r), 12346);
}

TEST(StreamAudioClock, ReadingTheClockOfALiveStreamWithoutAudioTakesTheCatchUpStep)
{
    StreamAudioClock clock;
    clock.restart(0, 0);
    StreamAudioClock::Reading r;
    r.maxBufferMs = 1000;
    r.bufferLengthMs = 3000;
    r.catchUpInterval = 16;
    int64_t last = 0;
    for (r.nowMs = 0; r.nowMs <= 160; ++r.nowMs)
        last = clock.now(r);
    EXPECT_EQ(last, 160 + 10);
    // Within the maximum, no step.
    r.bufferLengthMs = 900;
    for (; r.nowMs <= 320; ++r.nowMs)
        last = clock.now(r);
    EXPECT_EQ(last, 320 + 10);
}

} // namespace
} // namespace media::stream
