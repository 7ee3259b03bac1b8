#pragma once
// The microphone input of the platform: 16-bit signed PCM, one capture
// frame at a time, for the capture thread of a microphone. Two back ends
// and none, chosen by the runner before the first input opens (like the
// audio output's back end):
// - SDL2 capture: an SDL capture device opened for S16 mono at the
//   requested rate (SDL converts); frames are dequeued whole.
// - A WAV file (16-bit PCM, any rate and channel count): the file's samples,
//   mixed to mono and resampled linearly to the requested rate, one frame
//   as soon as the clock it was made with has reached the frame's end
//   since the open, so a manual clock paces a headless run.
//   After the last whole frame nothing more arrives.
// - None: every open fails.
//
// The process has one microphone device, named "iOSMicrophone" (the name
// script code sees); access to it is never denied.
//
// Threads: open, read and close run on the capture thread; the stop
// request comes from another thread through the predicate given at
// creation, which read polls.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace base { class Clock; }

namespace platform {

struct MicrophoneFormat {
    int32_t sampleRate = 8000;
    int32_t channels = 1;
    int32_t bitsPerSample = 16;
};

class PlatformMicrophone {
public:
    // The amplitude that stands for level 100, whatever the format.
    static constexpr int32_t kMaxAmplitude = 16384;
    // How long read waits when no frame is ready.
    static constexpr uint32_t kEmptyReadSleepMillis = 20;

    using StopRequested = std::function<bool()>;

    virtual ~PlatformMicrophone() = default;
    PlatformMicrophone(const PlatformMicrophone&) = delete;
    PlatformMicrophone& operator=(const PlatformMicrophone&) = delete;

    // Opens for frames of 'frameBytes' bytes in 'format'. False, with the
    // input closed and the reason in reason(), when it cannot.
    virtual bool open(const MicrophoneFormat& format, uint32_t frameBytes) = 0;
    // Copies one whole frame into 'frame' (frameBytes bytes) and sets
    // 'gotFrame'; with none ready, sleeps 20 ms and leaves 'gotFrame'
    // false. False once the capture thread has been asked to stop.
    virtual bool read(int16_t* frame, bool& gotFrame) = 0;
    virtual void close() = 0;
    int32_t maxAmplitude() const { return kMaxAmplitude; }
    const std::string& reason() const { return m_reason; }

protected:
    explicit PlatformMicrophone(StopRequested stopRequested) : m_stopRequested(std::move(stopRequested)) { }
    bool stopRequested() const { return m_stopRequested && m_stopRequested(); }
    void setReason(std::string reason) { m_reason = std::move(reason); }

private:
    StopRequested m_stopRequested;
    std::string m_reason;
};

enum class MicrophoneSourceKind { None, Sdl, WavFile };

struct MicrophoneSourceChoice {
    MicrophoneSourceKind kind = MicrophoneSourceKind::WavFile;
    std::string path;
};

// The decoded samples of a WAV file: 16-bit PCM mixed to mono.
struct WavSamples {
    int32_t sampleRate = 0;
    std::vector<int16_t> samples;
};

// Reads a RIFF WAVE image of 16-bit PCM ("fmt " format 1, or the
// extensible form with the PCM sub-format), 1 to 8 channels, mixed to mono
// by the mean. Every chunk is bounded by the image; false with the reason
// for anything else.
bool readWavSamples(const uint8_t* bytes, size_t length, WavSamples& out, std::string& reason);

class MicrophoneSources {
public:
    // The choice every later input is made from; at first none.
    static void select(const MicrophoneSourceChoice& choice);
    static MicrophoneSourceChoice selected();
    // Parses "sdl", "none" or a path ending in ".wav" (case ignored).
    static bool parse(const std::string& text, MicrophoneSourceChoice& choice);
    // A file source's file must be a WAV file it reads; false with the
    // reason otherwise.
    static bool check(const MicrophoneSourceChoice& choice, std::string& reason);
    // A closed input of the selected back end; 'clock' paces the file
    // source and outlives the input.
    static std::unique_ptr<PlatformMicrophone> create(PlatformMicrophone::StopRequested stopRequested, const base::Clock& clock);
    static std::unique_ptr<PlatformMicrophone> create(const MicrophoneSourceChoice& choice,
                                                      PlatformMicrophone::StopRequested stopRequested, const base::Clock& clock);
};

// What the platform tells of its microphone devices.
class MicrophoneDevices {
public:
    static constexpr const char* kDeviceName = "iOSMicrophone";
    static int32_t count() { return 1; }
    static int32_t defaultIndex() { return 0; }
    static std::string name(int32_t) { return kDeviceName; }
};

} // namespace platform
