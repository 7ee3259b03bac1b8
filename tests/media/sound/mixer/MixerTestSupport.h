#pragma once
// A mixer's surroundings for tests: the heap the output callback enters, an
// owner with its sound lock on a manual clock, a player, PCM sounds, and an
// output over a chosen back end whose clock the test moves.

#include "base/Clock.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/heap/GCHeap.h"
#include "gc/util/locks/PlatformCriticalSection.h"
#include "media/sound/SoundDef.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/mixer/CSoundChannel.h"
#include "media/sound/mixer/SoundMix.h"
#include "media/sound/output/AudioQueueOutput.h"
#include "platform/audioqueue/AudioBackEnd.h"
#include "tests/support/WavSamples.h"
#include "platform/audioqueue/AudioCallLog.h"
#include "platform/audioqueue/AudioSession.h"
#include "tests/support/TestFolders.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <cstdlib>
#include <unistd.h>

namespace media::test {

class MixerHeap {
public:
    MixerHeap()
    {
        KKgc::GCHeapConfig config;
        config.hardLimitPages = KKgc::GCHeapConfig::kNoHardLimit;
        KKgc::GCHeap::init(config);
    }
    ~MixerHeap() { KKgc::GCHeap::destroy(); }
};

class TestOwner final : public SoundMixOwner {
public:
    explicit TestOwner(const base::Clock& clock) : m_clock(clock) { }
    KKgc::PlatformCriticalSection& soundLock() override { return m_lock; }
    int64_t soundClockMs() const override { return int64_t(m_clock.nowMillis()); }

private:
    const base::Clock& m_clock;
    KKgc::PlatformCriticalSection m_lock;
};

class TestHost final : public SoundChannelHost {
public:
    ~TestHost()
    {
        for (CSoundChannel* c : completions)
            c->release();
    }
    void noteSoundActivity(bool on) override { activity += on ? 1 : -1; }
    void queueSoundCompletion(CSoundChannel* channel) override { completions.push_back(channel); }
    bool soundSuspended() const override { return suspended; }
    bool soundMuted() const override { return muted; }
    SoundXform globalSoundXform() const override { return global; }

    int32_t activity = 0;
    std::vector<CSoundChannel*> completions;
    bool suspended = false;
    bool muted = false;
    SoundXform global;
};

// A PCM sound of 16-bit samples (interleaved for stereo) at a rate index.
struct PcmSound {
    PcmSound(std::vector<int16_t> samples, int32_t rateIndex, bool stereo)
        : bytes(samples.size() * 2)
    {
        std::memcpy(bytes.data(), samples.data(), bytes.size());
        def.format = SoundFormat::make(SoundCodec::PcmLittleEndian, rateIndex, true, stereo);
        def.data = bytes.data();
        def.dataLength = int32_t(bytes.size());
        def.sampleCount = int32_t(samples.size() / (stereo ? 2 : 1));
        def.loadedCompletely = true;
    }
    std::vector<uint8_t> bytes;
    SoundDef def;
};

inline std::vector<int16_t> constantStereo(int32_t frames, int16_t left, int16_t right)
{
    std::vector<int16_t> s;
    for (int32_t i = 0; i < frames; ++i) {
        s.push_back(left);
        s.push_back(right);
    }
    return s;
}

// An event channel of 'sound' for 'host'; the caller releases it.
inline CSoundChannel* eventChannel(TestHost& host, PcmSound& sound)
{
    auto* c = new CSoundChannel(&host, 0);
    c->def = &sound.def;
    return c;
}

using qx::test::wavSamples;

// A mixer over the audio queue with the back end 'choice', on a manual clock.
class OutputRun {
public:
    explicit OutputRun(const platform::AudioBackEndChoice& choice, bool manualClock = true)
        : m_owner(manualClock ? static_cast<const base::Clock&>(clock) : base::Clock::system())
    {
        platform::AudioBackEnd::select(choice);
        platform::AudioBackEnd::setClock(manualClock ? &clock : nullptr);
        platform::AudioSession::reset();
        platform::AudioCallLog::clear();
        AudioQueueOutput::applicationDidBecomeActive();
        output = AudioQueueOutput::create();
        output->init(&m_owner);
    }
    ~OutputRun()
    {
        output->shutdown();
        output->destroy();
        platform::AudioBackEnd::setClock(nullptr);
        platform::AudioBackEnd::select({});
        platform::AudioSession::reset();
        AudioQueueOutput::applicationDidBecomeActive();
    }
    // Moves the clock on in player ticks of 'stepMs'.
    void advanceMs(int32_t ms, int32_t stepMs = 10)
    {
        for (int32_t t = 0; t < ms; t += stepMs) {
            clock.advanceMillis(uint64_t(stepMs));
            output->clockTick();
        }
    }

    base::ManualClock clock;
    AudioQueueOutput* output = nullptr;

private:
    MixerHeap m_heap;
    TestOwner m_owner;
};

// The "AudioQueueEnqueueBuffer" lines of the call log, as "queue-buffer bytes".
inline std::vector<std::string> enqueues()
{
    std::vector<std::string> out;
    const std::string prefix = "AudioQueueEnqueueBuffer ";
    for (const std::string& line : platform::AudioCallLog::lines())
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line.substr(prefix.size()));
    return out;
}

inline std::string tempPath(const std::string& name)
{
    return qx::test::temporaryPath("qx-mixer-" + std::to_string(::getpid()) + "-" + name);
}

} // namespace media::test
