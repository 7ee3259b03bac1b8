#pragma once
// One microphone device as the player sees it: its capture settings, the
// codec state, one capture thread and the platform input. There is one per
// device per process, in the device list of MicrophoneManager; the
// instances that content holds (MicrophoneConsumer) listen to it.
//
// The capture loop, one frame at a time: read a frame; switch format when a
// setter asked for it (pendingFormat); apply the echo factor (0.5 while echo
// suppression is on and sound is being played) and the gain
// (10^(gain/50 - 1), clamped to 16 bits); measure the level; move the
// packet clock; pass the silence gate (silent below silenceLevel % of the
// maximum amplitude for silenceTimeout ms, with an empty packet at the
// onset); keep raw samples for listeners (at most 2,048,000 bytes of
// capacity); encode and deliver unless silent.
//
// Threads and locks: setters run on the main thread and reach the capture
// thread only through configLock (pending format, frames per packet,
// quality, noise suppression, VAD) and encoderLock (the Nellymoser
// encoder); rate, gain, silence level and time-out and echo suppression are
// single atomic stores the loop reads. listenerLock guards the consumers;
// delivery holds it and then a consumer's own lock, never the other way.
// sampleLock guards the raw samples. configLock is not held while Speex
// frames are coded. The capture thread is stopped by a request its input
// polls; the stopper waits at most 2000 ms.

#include "media/sound/microphone/MicrophoneFormat.h"
#include "media/sound/microphone/VoiceEncoders.h"
#include "media/sound/microphone/VoicePacket.h"
#include "platform/audioqueue/PlatformMicrophone.h"
#include "platform/threads/TSafeThread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace media {

class MicrophoneManager;
struct SpeechCodecHandle;

// What a device asks of an instance bound to it; called with the device's
// listenerLock held.
class MicrophoneConsumer {
public:
    // The sinks of the instance: up to 2 for its streams and up to 2 for
    // its loopback movies.
    virtual int32_t sinkCount() = 0;
    // A listener of raw samples is registered.
    virtual bool wantsSamples() = 0;
    // The device's silence state changed.
    virtual void markActivity() = 0;
    // One packet (already copied for this consumer), stamped 'timestamp'.
    virtual void deliver(VoicePacket packet, uint32_t timestamp) = 0;

protected:
    ~MicrophoneConsumer() = default;
};

class CoreMicrophone {
public:
    static constexpr uint32_t kStopWaitMillis = 2000;
    static constexpr size_t kMaxSampleCapacity = 2048000;
    static constexpr double kDefaultSilenceLevel = 10;
    static constexpr int32_t kDefaultSilenceTimeout = 2000;
    static constexpr int32_t kDefaultEncodeQuality = 6;
    static constexpr int32_t kDefaultNoiseSuppression = -30;

    // 'gain' and 'echoSuppression' are the player's settings.
    CoreMicrophone(MicrophoneManager& manager, int32_t index, double gain, bool echoSuppression);
    ~CoreMicrophone();
    CoreMicrophone(const CoreMicrophone&) = delete;
    CoreMicrophone& operator=(const CoreMicrophone&) = delete;

    // ---- Settings (main thread) ----
    void setRate(int32_t kHz);
    // True for a name that is not one of the four codecs (nothing changes).
    bool setCodec(std::string_view name);
    void setFramesPerPacket(int32_t frames);
    void setEncodeQuality(int32_t quality);
    void setNoiseSuppressionLevel(int32_t level);
    void setEnableVAD(int32_t vad);
    void setSilenceLevel(double level, int32_t timeout);
    void setGain(double gain);
    void setUseEchoSuppression(bool on) { m_useEchoSuppression.store(on, std::memory_order_relaxed); }

    int32_t index() const { return m_index; }
    void setIndex(int32_t index) { m_index = index; }
    const std::string& name() const { return m_name; }
    int32_t rate() const { return m_rate.load(std::memory_order_relaxed); }
    double gain() const { return m_gain.load(std::memory_order_relaxed); }
    float gainFactor() const { return m_gainFactor.load(std::memory_order_relaxed); }
    double silenceLevel() const { return m_silenceLevel.load(std::memory_order_relaxed); }
    int32_t silenceTimeout() const { return m_silenceTimeout.load(std::memory_order_relaxed); }
    bool useEchoSuppression() const { return m_useEchoSuppression.load(std::memory_order_relaxed); }
    MicrophoneCodec codec() const { return m_codec; }
    const char* codecName() const { return MicrophoneFormat::codecName(m_codec); }
    int32_t framesPerPacket() const;
    int32_t encodeQuality() const;
    int32_t noiseSuppressionLevel() const;
    int32_t enableVAD() const;
    // The byte the next frame switches to; -1 none.
    int32_t pendingFormat() const;
    int32_t fallbackFormat() const;
    // The format byte capture runs with.
    uint8_t currentFormat() const { return m_format.load(std::memory_order_relaxed); }
    int32_t frameSamples() const { return m_frameSamples.load(std::memory_order_relaxed); }
    // -1 while not capturing, else 0..100.
    int32_t activityLevel() const;
    float level() const { return m_level.load(std::memory_order_relaxed); }
    bool silent() const { return m_silent.load(std::memory_order_relaxed); }
    // Frames the loop has taken from its input since the device was made.
    uint64_t framesCaptured() const { return m_framesCaptured.load(std::memory_order_acquire); }

    // ---- Consumers (main thread) ----
    void addConsumer(MicrophoneConsumer* consumer);
    void removeConsumer(MicrophoneConsumer* consumer);
    bool hasConsumers() const;
    // Starts or stops capture by the consumers' sinks and sample listeners;
    // 'leaving': the caller is about to remove one.
    void updateCapture(bool leaving);
    bool capturing() const { return m_thread.isRunning(); }
    bool sampleDataWanted() const { return m_sampleDataWanted.load(std::memory_order_relaxed); }
    // The raw samples kept since the last call (then dropped) and the
    // position of the first of them in the samples seen.
    bool takeSamples(std::vector<int16_t>& samples, double& position);

    // ---- The capture loop ----
    // The thread body runs these; tests may run them on their own thread
    // while no capture thread runs.
    bool beginCapture();
    enum class Step { Frame, NoFrame, End };
    Step captureStep();
    void endCapture();

    const int16_t* comfortNoise() const { return m_comfortNoise; }

private:
    void runCapture();
    bool stopCaptureThread();
    bool openInput();
    void closeInput();
    void initFormat(uint8_t formatByte);
    void processFrame();
    void encodeAndSend(uint32_t timestamp);
    void deliver(VoicePacket packet, uint32_t timestamp);
    void markActivity();
    void keepSamples();
    uint32_t timerNow() const;

    MicrophoneManager& m_manager;
    std::atomic<int32_t> m_index;
    std::string m_name;
    std::atomic<bool> m_silent { true };
    std::atomic<double> m_silenceLevel { kDefaultSilenceLevel };
    std::atomic<int32_t> m_silenceTimeout { kDefaultSilenceTimeout };
    std::atomic<int32_t> m_rate { 8 };
    std::atomic<double> m_gain { 50 };
    std::atomic<float> m_gainFactor { 1 };
    std::atomic<bool> m_useEchoSuppression { false };
    MicrophoneCodec m_codec = MicrophoneCodec::Nellymoser;

    mutable std::recursive_mutex m_listenerLock;
    std::vector<MicrophoneConsumer*> m_consumers;   // newest first

    std::mutex m_encoderLock;
    SpeechCodecHandle* m_nellymoser = nullptr;

    mutable std::mutex m_configLock;
    int32_t m_framesPerPacket = 2;
    int32_t m_encodeQuality = kDefaultEncodeQuality;
    int32_t m_noiseSuppression = kDefaultNoiseSuppression;
    int32_t m_enableVAD = 1;
    int32_t m_pendingFormat = -1;
    SpeexVoiceEncoder m_speex;

    int16_t m_comfortNoise[SpeexVoiceEncoder::kComfortNoiseSamples];
    std::atomic<uint8_t> m_format { MicrophoneFormat::kNellymoser8k };
    std::atomic<int32_t> m_frameSamples { 0 };
    std::atomic<float> m_level { -1 };
    std::atomic<uint64_t> m_framesCaptured { 0 };
    int32_t m_fallbackFormat = MicrophoneFormat::kNellymoser11k;

    // Capture thread only.
    std::vector<int16_t> m_frame;
    float m_frameMean = 0;
    uint32_t m_clockTime = 0;
    bool m_inRun = false;
    uint32_t m_runStart = 0;
    uint32_t m_runSamples = 0;
    bool m_silenceTiming = false;
    uint32_t m_silenceStart = 0;
    std::unique_ptr<platform::PlatformMicrophone> m_input;

    mutable std::mutex m_sampleLock;
    std::vector<uint8_t> m_sampleBuffer;   // its size is the capacity
    size_t m_sampleLength = 0;
    uint64_t m_totalSamples = 0;
    std::atomic<bool> m_sampleDataWanted { false };

    platform::TSafeThread m_thread;
};

} // namespace media
