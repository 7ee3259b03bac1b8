#pragma once
// The mixer's platform output: an output audio queue at 44100 Hz, stereo,
// 16-bit, whose callback pulls each played buffer through the mixer. Two
// buffers of 1024 frames circulate while the application is active, eight
// after it resigns active; the first submission of a never-used queue
// buffer carries 32 frames only, so that the queue calls back at once.
//
// The callback runs on the device's thread (or, for the clocked sinks, on
// the thread that calls clockTick) and takes the platform entry guard, then
// the sound lock.

#include "media/sound/mixer/SoundMix.h"
#include "platform/audioqueue/AudioQueue.h"

#include <atomic>
#include <cstdint>

namespace media {

class AudioQueueOutput final : public SoundMix {
public:
    static constexpr int32_t kBufferBytes = 4096;
    static constexpr int32_t kQueueBuffers = 8;
    static constexpr uint32_t kPrimingBytes = 128;
    static constexpr intptr_t kNeverUsed = -2;
    static constexpr intptr_t kFree = -1;

    // The mixer's instance; SoundMix::init follows.
    static AudioQueueOutput* create();

    static void applicationWillResignActive(AudioQueueOutput* output);
    static void applicationDidBecomeActive();
    static bool applicationInactive();

    // Once per player tick: the clocked sinks play what is due (and the
    // callbacks refill it). Nothing on a device with its own thread.
    void clockTick();

    using SoundMix::openDevice;
    void setUseSpeaker(bool speaker) override;
    bool useSpeaker() const override { return m_useSpeaker; }
    bool mayCloseWhenIdle() const override { return false; }
    void applyPlaybackMode() override;
    bool openDevice(uint32_t* format) override;
    void closeDevice(int32_t arg) override;
    void nativeFormat(uint32_t* format, int32_t* bufferCount, int32_t* bufferBytes) override;
    void shutdownDevice() override;
    bool isOpen() const override { return m_queue != nullptr; }
    void submitBuffer(BufferRecord* record) override;

    int32_t lastOpenError() const { return m_lastOpenError; }
    float volume() const { return m_volume; }
    platform::AudioQueueBuffer* queueBuffer(int32_t i) const { return i >= 0 && i < kQueueBuffers ? m_queueBuffers[i] : nullptr; }

    static void outputCallback(void* userData, platform::AudioQueueRef queue, platform::AudioQueueBuffer* buffer);
    static void interruptionListener(void* userData, uint32_t state);

private:
    AudioQueueOutput() = default;

    platform::AudioStreamBasicDescription m_streamFormat {};
    int32_t m_lastOpenError = 0;
    platform::AudioQueueRef m_queue = nullptr;
    platform::AudioQueueBuffer* m_queueBuffers[kQueueBuffers] = {};
    std::atomic<bool> m_started { false };
    float m_volume = -1;
    bool m_interruptionListenerAdded = false;
    bool m_routeListenerAdded = false;
};

} // namespace media
