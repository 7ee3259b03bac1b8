// The output's calls to the audio queue, as the stand-in's call log shows them.

#include "tests/media/sound/mixer/MixerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace media::test {
namespace {

// Matches whole log lines, arguments included, so "AudioQueueSetParameter volume 1" is not counted
// for a line with another value.
size_t countOf(const std::vector<std::string>& lines, const std::string& line)
{
    return size_t(std::count(lines.begin(), lines.end(), line));
}

// Member order matters: the destructor body releases the channel first, then the sound goes, then
// the run shuts the output down, and the host that channels point to goes last. The 441000 frames
// outlast the longest test here, which moves the clock 750 ms, so the sound does not end midway.
struct NullRun {
    TestHost host;
    OutputRun run {{platform::AudioBackEndKind::Null, {}}};
    PcmSound sound {constantStereo(441000, 700, 700), 3, true};
    CSoundChannel* channel = nullptr;

    // Each call makes a new channel and overwrites the pointer, so an earlier channel must be
    // released first. The pointer is set even when adding fails, which leaves the release to the
    // destructor.
    bool play()
    {
        channel = eventChannel(host, sound);
        return run.output->addChannel(channel, 10);
    }
    ~NullRun()
    {
        if (channel)
            channel->release();
    }
};

TEST(AudioQueueOutput, PrimesTwoBuffersWith128BytesThenSubmits4096)
{
    NullRun r;
    ASSERT_TRUE(r.play());
    r.run.advanceMs(100);
    std::vector<std::string> e = enqueues();
    ASSERT_GE(e.size(), 6u);
    EXPECT_EQ(e[0], "0 128");
    EXPECT_EQ(e[1], "1 128");
    // Only the size is fixed after priming; either buffer index is accepted. With 16-bit stereo,
    // 4096 bytes are 1024 frames, against 32 frames in a 128-byte primer.
    for (size_t i = 2; i < e.size(); ++i)
        EXPECT_TRUE(e[i] == "0 4096" || e[i] == "1 4096") << i << ": " << e[i];
    EXPECT_EQ(r.run.output->bufferCount(), 2);
    EXPECT_FALSE(r.run.output->mayCloseWhenIdle());
}

TEST(AudioQueueOutput, ResigningActiveCirculatesEightBuffersUntilActiveAgain)
{
    NullRun r;
    ASSERT_TRUE(r.play());
    r.run.advanceMs(50);
    AudioQueueOutput::applicationWillResignActive(r.run.output);
    EXPECT_EQ(r.run.output->bufferCount(), 8);
    // Every queue buffer now carries mixed sound.
    for (int32_t i = 0; i < AudioQueueOutput::kQueueBuffers; ++i)
        EXPECT_GE(r.run.output->queueBuffer(i)->userData, 0) << i;
    r.run.advanceMs(300);
    EXPECT_EQ(r.run.output->bufferCount(), 8);

    AudioQueueOutput::applicationDidBecomeActive();
    // Clearing here keeps the enqueues made before and during the inactive spell out of the list
    // read below.
    platform::AudioCallLog::clear();
    r.run.advanceMs(400);
    EXPECT_EQ(r.run.output->bufferCount(), 2);
    for (int32_t i = 2; i < SoundMix::kMaxBuffers; ++i)
        EXPECT_EQ(r.run.output->record(i), nullptr) << i;
    // Records 2-7 each went out once more, whole, before they were released.
    std::vector<std::string> e = enqueues();
    // Going from eight buffers back to two retires six, hence at least six enqueues.
    ASSERT_GE(e.size(), 6u);
    // The text from the space on is compared, so "1 4096" gives " 4096" and the queue buffer's
    // index does not matter.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(e[i].substr(e[i].find(' ')), " 4096") << i;
}

TEST(AudioQueueOutput, AfterAFailedOpenOnlyBufferZeroIsPrimed)
{
    NullRun r;
    // The failure must be armed before play(), since adding the channel is what opens the device.
    platform::AudioBackEnd::failNext("AudioQueueStart", -50);
    EXPECT_FALSE(r.play());
    EXPECT_EQ(r.run.output->lastOpenError(), -50);
    EXPECT_FALSE(r.run.output->isOpen());
    r.channel->release();
    r.channel = nullptr;

    // Drops whatever the failed attempt logged. The clock does not move after the second play(),
    // so the single enqueue comes from the open itself.
    platform::AudioCallLog::clear();
    ASSERT_TRUE(r.play());
    std::vector<std::string> e = enqueues();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0], "0 128");
}

TEST(AudioQueueOutput, TheVolumeReadAtTheFirstOpenIsAppliedAtLaterOpens)
{
    NullRun r;
    ASSERT_TRUE(r.play());
    std::vector<std::string> first = platform::AudioCallLog::lines();
    EXPECT_EQ(countOf(first, "AudioQueueGetParameter volume 1"), 1u);
    EXPECT_EQ(countOf(first, "AudioQueueSetParameter volume 1"), 0u);
    r.run.output->closeDeviceIfOpen(0);
    EXPECT_FALSE(r.run.output->isOpen());
    // Without this the first open's lines would be counted again below.
    platform::AudioCallLog::clear();
    ASSERT_TRUE(r.run.output->openDevice());
    std::vector<std::string> second = platform::AudioCallLog::lines();
    EXPECT_EQ(countOf(second, "AudioQueueSetParameter volume 1"), 1u);
    EXPECT_EQ(countOf(second, "AudioQueueGetParameter volume 1"), 0u);
}

TEST(AudioQueueOutput, AnInterruptionEndRestartsTheQueueOrClosesItWhenTheStartFails)
{
    NullRun r;
    ASSERT_TRUE(r.play());
    platform::AudioSession::interrupt(platform::AudioSession::kBeginInterruption);
    platform::AudioSession::interrupt(platform::AudioSession::kEndInterruption);
    EXPECT_TRUE(r.run.output->isOpen());
    std::vector<std::string> log = platform::AudioCallLog::lines();
    EXPECT_EQ(countOf(log, "AudioSessionSetActive 1"), 1u);
    // The log still holds the start made by play(), so two means one more start at the
    // interruption's end.
    EXPECT_EQ(countOf(log, "AudioQueueStart"), 2u);

    platform::AudioBackEnd::failNext("AudioQueueStart", -1);
    platform::AudioSession::interrupt(platform::AudioSession::kEndInterruption);
    EXPECT_FALSE(r.run.output->isOpen());
}

TEST(AudioQueueOutput, PlaybackModesSetTheirSessionCategories)
{
    NullRun r;
    struct Case {
        int32_t mode;
        const char* category;
    };
    for (const Case& k : {Case {2, "ambi"}, Case {1, "plar"}, Case {0, "medi"}}) {
        // Cleared for each mode, so the count of one belongs to this mode's call alone.
        platform::AudioCallLog::clear();
        r.run.output->setPlaybackMode(k.mode);
        EXPECT_EQ(countOf(platform::AudioCallLog::lines(), std::string("AudioSessionSetCategory ") + k.category), 1u) << k.mode;
        EXPECT_EQ(platform::AudioSession::playbackMode(), k.mode);
    }
}

TEST(AudioQueueOutput, ADeviceThatCannotOpenStopsEveryChannel)
{
    NullRun r;
    PcmSound other(constantStereo(1000, 1, 1), 3, true);
    ASSERT_TRUE(r.play());
    // With the device closed, adding the second channel has to open it again and so meets the
    // armed failure.
    r.run.output->closeDeviceIfOpen(0);
    platform::AudioBackEnd::failNext("AudioQueueNewOutput", -66680);
    CSoundChannel* c = eventChannel(r.host, other);
    EXPECT_FALSE(r.run.output->addChannel(c, 10));
    // Zero covers the channel play() linked earlier as well as the new one.
    EXPECT_EQ(r.run.output->linkedChannels(), 0);
    // Released here because NullRun frees only its own channel, and 'other', which this one points
    // into, is destroyed before 'r'.
    c->release();
}

} // namespace
} // namespace media::test
