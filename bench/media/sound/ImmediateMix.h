#pragma once
// A sound mix for the benchmarks: an owner with its sound lock on the
// system clock, a player host that neither mutes nor suspends, and a
// device that takes every buffer at once, so only the mix is measured.

#include "base/Clock.h"
#include "gc/util/locks/PlatformCriticalSection.h"
#include "media/sound/mixer/SoundMix.h"

namespace media::bench {

class BenchOwner final : public SoundMixOwner {
public:
    KKgc::PlatformCriticalSection& soundLock() override { return m_lock; }
    int64_t soundClockMs() const override { return int64_t(base::Clock::system().nowMillis()); }

private:
    KKgc::PlatformCriticalSection m_lock;
};

class BenchHost final : public SoundChannelHost {
public:
    void noteSoundActivity(bool) override { }
    void queueSoundCompletion(CSoundChannel* channel) override { channel->release(); }
    bool soundSuspended() const override { return false; }
    bool soundMuted() const override { return false; }
    SoundXform globalSoundXform() const override { return {}; }
};

// 44100 Hz stereo 16-bit, two buffers of 1024 frames.
class ImmediateOutput final : public SoundMix {
public:
    using SoundMix::openDevice;
    bool openDevice(uint32_t*) override { return m_open = true; }
    void closeDevice(int32_t) override { m_open = false; }
    void nativeFormat(uint32_t* format, int32_t* count, int32_t* bytes) override
    {
        *format = 0xF;
        *count = 2;
        *bytes = 4096;
    }
    bool isOpen() const override { return m_open; }
    void submitBuffer(BufferRecord* record) override { bufferQueued(record->index, 0); }

private:
    bool m_open = false;
};

} // namespace media::bench
