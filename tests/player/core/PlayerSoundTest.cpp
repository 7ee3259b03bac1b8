// A player's sounds in the process's mixer: the per-tick output on the
// player clock, completions on the frame, and the sounds ending with the
// player.

#include "media/sound/SoundDef.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/mixer/SoundMix.h"
#include "platform/audioqueue/AudioBackEnd.h"
#include "tests/player/core/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace coreplayer::test {
namespace {

// The def points into the `samples` vector of the same object, so a PcmDef has to outlive the
// channels that play it, and a plain copy would still point at the first one's buffer.
struct PcmDef {
    explicit PcmDef(int32_t frames) : samples(size_t(frames) * 2, 3000)
    {
        def.format = media::SoundFormat::make(media::SoundCodec::PcmLittleEndian, 3, true, true);
        def.data = reinterpret_cast<const uint8_t*>(samples.data());
        // Two 16-bit values are stored per frame and the length is in bytes: 4410 frames give 8820
        // values and 17640 bytes.
        def.dataLength = int32_t(samples.size() * 2);
        def.sampleCount = frames;
        def.loadedCompletely = true;
    }
    std::vector<int16_t> samples;
    media::SoundDef def;
};

struct Link final : media::SoundScriptLink {
    void channelCompleted() override { ++completions; }
    void dropChannelReference() override { ++drops; }
    const void* soundContentOwner() const override { return this; }
    int completions = 0;
    int drops = 0;
};

TEST(PlayerSound, AFinishedScriptSoundIsReportedOnAFrameOfThePlayerClock)
{
    PlayerFixture fixture;
    platform::AudioBackEnd::select({});
    TestPlayer* player = fixture.makeStartedPlayer(30);
    media::SoundMix* mix = fixture.globals->soundMix();
    ASSERT_EQ(fixture.globals->soundMixIfMade(), mix);
    PcmDef sound(4410);   // 100 ms
    Link link;
    auto* channel = new media::CSoundChannel(player, 0);
    channel->def = &sound.def;
    channel->scriptChannel = &link;
    ASSERT_TRUE(mix->addChannel(channel, 10));
    // The test gives up its own reference once the mix has taken the channel, and does not touch
    // the pointer again.
    channel->release();
    EXPECT_GT(player->soundActivity(), 0);
    // Nothing has played before the clock moves.
    advanceFrames(fixture, player, 1);
    EXPECT_EQ(link.completions, 0);
    advanceFrames(fixture, player, 8);   // 300 ms on the manual clock
    // The nine frames run well past the sound's end, so a count of 1 also shows that later frames
    // do not report the completion again.
    EXPECT_EQ(link.completions, 1);
    EXPECT_EQ(link.drops, 1);
    EXPECT_EQ(mix->linkedChannels(), 0);
    delete player;
}

TEST(PlayerSound, ThePlayersSoundsStopWithItAndPausingClosesTheOutputItAloneUses)
{
    PlayerFixture fixture;
    platform::AudioBackEnd::select({});
    TestPlayer* player = fixture.makeStartedPlayer(30);
    TestPlayer* other = fixture.makePlayer();
    media::SoundMix* mix = fixture.globals->soundMix();
    // At 4410 frames per 100 ms this lasts 10 s, so the sound is still playing when the players
    // are paused and when its own player is deleted.
    PcmDef sound(441000);
    Link link;
    auto* channel = new media::CSoundChannel(player, 0);
    channel->def = &sound.def;
    channel->scriptChannel = &link;
    ASSERT_TRUE(mix->addChannel(channel, 10));
    channel->release();
    advanceFrames(fixture, player, 3);
    EXPECT_TRUE(mix->isOpen());
    // This player has no sound in the mix, so its pause must leave the output open for the other
    // one.
    other->pause();
    EXPECT_TRUE(mix->isOpen());
    player->pause();
    EXPECT_FALSE(mix->isOpen());
    player->resume();
    EXPECT_TRUE(mix->isOpen());
    delete player;
    EXPECT_EQ(mix->linkedChannels(), 0);
    // A sound cut off by its player's end is unlinked and its script link dropped, but it does not
    // count as completed.
    EXPECT_EQ(link.completions, 0);
    EXPECT_EQ(link.drops, 1);
    delete other;
}

} // namespace
} // namespace coreplayer::test
