// The audio session's rules over the stand-in platform: the category and
// its overrides, the speaker override by playback mode, microphones and
// headphones, route changes, and the interruption listeners.

#include "platform/audioqueue/AudioSession.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

class AudioSessionRules : public ::testing::Test {
protected:
    void SetUp() override { AudioSession::reset(); }
    void TearDown() override { AudioSession::reset(); }
};

TEST_F(AudioSessionRules, InitialisationSetsMediaPlaybackOnceAndAFailureIsTriedAgain)
{
    AudioSession::failNextInitialize(-50);
    AudioSession::ensureInitialized();
    EXPECT_FALSE(AudioSession::isInitialized());
    EXPECT_EQ(AudioSession::category(), 0u);
    AudioSession::ensureInitialized();
    EXPECT_TRUE(AudioSession::isInitialized());
    EXPECT_EQ(AudioSession::category(), AudioSession::kCategoryMediaPlayback);
    EXPECT_TRUE(AudioSession::mixesWithOthers());
    EXPECT_FALSE(AudioSession::bluetoothInput());
    EXPECT_FALSE(AudioSession::headphones());
}

TEST_F(AudioSessionRules, ACategoryStaysWhileAMicrophoneIsActive)
{
    AudioSession::ensureInitialized();
    AudioSession::setCategory(AudioSession::kCategoryPlayAndRecord);
    EXPECT_TRUE(AudioSession::bluetoothInput());
    AudioSession::setActiveMicrophones(1);
    AudioSession::setCategory(AudioSession::kCategoryAmbientSound);
    EXPECT_EQ(AudioSession::category(), AudioSession::kCategoryPlayAndRecord);
    AudioSession::setActiveMicrophones(0);
    AudioSession::setCategory(AudioSession::kCategoryAmbientSound);
    EXPECT_EQ(AudioSession::category(), AudioSession::kCategoryAmbientSound);
}

TEST_F(AudioSessionRules, TheSpeakerOverrideFollowsTheModeTheMicrophoneAndTheHeadphones)
{
    const struct {
        int32_t mode;
        int32_t microphones;
        bool speakerphone;
        bool headphones;
        uint32_t override;
    } cases[] = {
        { 0, 0, true, false, AudioSession::kOverrideNone },      // no microphone: nothing changes
        { 2, 0, true, false, AudioSession::kOverrideNone },
        { 0, 1, false, false, AudioSession::kOverrideSpeaker },
        { 0, 1, false, true, AudioSession::kOverrideNone },
        { 2, 1, false, false, AudioSession::kOverrideSpeaker },
        { 1, 0, true, true, AudioSession::kOverrideSpeaker },    // voice: the speakerphone switch alone
        { 1, 0, false, false, AudioSession::kOverrideNone },
        { 5, 1, true, false, AudioSession::kOverrideNone },      // another mode: untouched
    };
    for (const auto& c : cases) {
        AudioSession::reset();
        AudioSession::ensureInitialized();
        AudioSession::addRouteChangeListener();
        if (c.headphones)
            AudioSession::changeRoute("Headphone", AudioSession::kNewDeviceAvailable);
        AudioSession::setPlaybackMode(c.mode);
        AudioSession::setSpeakerFlag(c.speakerphone);
        AudioSession::setActiveMicrophones(c.microphones);
        EXPECT_EQ(AudioSession::applyRouteOverride(), 0);
        EXPECT_EQ(AudioSession::routeOverride(), c.override) << "mode " << c.mode << " microphones " << c.microphones;
    }
}

TEST_F(AudioSessionRules, PluggingHeadphonesInWhileRecordingRemovesTheSpeakerAndUnpluggingRestoresIt)
{
    AudioSession::ensureInitialized();
    AudioSession::setActiveMicrophones(1);
    AudioSession::applyRouteOverride();
    EXPECT_EQ(AudioSession::routeOverride(), AudioSession::kOverrideSpeaker);
    // Before the handler is added a route change is not heard.
    AudioSession::changeRoute("Headphone", AudioSession::kNewDeviceAvailable);
    EXPECT_FALSE(AudioSession::headphones());
    AudioSession::addRouteChangeListener();
    AudioSession::changeRoute("Headphone", AudioSession::kNewDeviceAvailable);
    EXPECT_TRUE(AudioSession::headphones());
    EXPECT_TRUE(AudioSession::isHeadphoneRoute());
    EXPECT_EQ(AudioSession::routeOverride(), AudioSession::kOverrideNone);
    // Another reason (a category change) leaves the headphones as they are.
    AudioSession::changeRoute("Speaker", 3);
    EXPECT_TRUE(AudioSession::headphones());
    AudioSession::changeRoute("Speaker", AudioSession::kOldDeviceUnavailable);
    EXPECT_FALSE(AudioSession::headphones());
    EXPECT_EQ(AudioSession::routeOverride(), AudioSession::kOverrideSpeaker);
}

std::vector<int> g_heard;
void heardA(void* data, uint32_t state) { g_heard.push_back(*static_cast<int*>(data) * 10 + int(state)); }

TEST_F(AudioSessionRules, InterruptionsReachEveryListenerAndOneRemovalRemovesOne)
{
    g_heard.clear();
    int one = 1, two = 2;
    AudioSession::addInterruptionListener(heardA, &one);
    AudioSession::addInterruptionListener(heardA, &one);
    AudioSession::addInterruptionListener(heardA, &two);
    AudioSession::interrupt(AudioSession::kBeginInterruption);
    EXPECT_EQ(g_heard, (std::vector<int> {11, 11, 21}));
    g_heard.clear();
    AudioSession::removeInterruptionListener(heardA, &one);
    AudioSession::removeInterruptionListener(heardA, &one);
    AudioSession::removeInterruptionListener(heardA, &one);   // none left: nothing
    AudioSession::interrupt(AudioSession::kEndInterruption);
    EXPECT_EQ(g_heard, std::vector<int> {20});
}

} // namespace
} // namespace platform
