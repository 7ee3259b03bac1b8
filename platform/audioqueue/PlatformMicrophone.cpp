/*
 * Builds the microphone input for the selected source and holds the WAV decoder that the file
 * source relies on. A choice is parsed, optionally checked, then selected; create copies it and
 * returns a closed input, which the capture thread opens, reads in a loop and closes. The file
 * source decodes the whole file at open and hands out resampled frames as the clock advances,
 * while the SDL source takes frames from the device's queue. For both, the result of read speaks
 * only of the stop request, and gotFrame tells whether samples arrived.
 */
#include "platform/audioqueue/PlatformMicrophone.h"

#include "base/BufferLimits.h"
#include "base/Clock.h"
#include "base/text/strings/CStringUtils.h"
#include "platform/threads/PlatformSleep.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

std::mutex g_choiceLock;
// None is spelled out because a default-constructed choice would be a WAV file with an empty path.
MicrophoneSourceChoice g_choice { MicrophoneSourceKind::None, std::string() };

// Built byte by byte, so neither alignment nor the host's byte order matters: 44 AC 00 00 gives
// 44100. The caller has already checked that four bytes are there.
uint32_t readU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t readU16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

bool endsWithWav(const std::string& text)
{
    // The name must be longer than the extension, so "a.WAV" passes and a bare ".wav" does not.
    return text.size() > 4 && base::equalsNoCaseASCII(std::string_view(text).substr(text.size() - 4), ".wav");
}

// The samples of the WAV file at 'path'; false with the reason.
bool readWavFile(const std::string& path, WavSamples& out, std::string& reason)
{
    // The smart pointer closes the file on every return below.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        reason = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        // Tested before the insert, so the vector does not grow past the limit even by one chunk.
        if (bytes.size() + got > base::kMaxBufferBytes) {
            reason = path + " is too large";
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    if (!readWavSamples(bytes.data(), bytes.size(), out, reason)) {
        reason = path + ": " + reason;
        return false;
    }
    return true;
}

// An input that never opens.
class NoMicrophone final : public PlatformMicrophone {
public:
    explicit NoMicrophone(StopRequested stop) : PlatformMicrophone(std::move(stop)) { }
    bool open(const MicrophoneFormat&, uint32_t) override
    {
        setReason("no microphone source is selected");
        return false;
    }
    bool read(int16_t*, bool& gotFrame) override
    {
        gotFrame = false;
        return !stopRequested();
    }
    void close() override { }
};

// The samples of a WAV file, paced by the audio host clock.
class WavFileMicrophone final : public PlatformMicrophone {
public:
    WavFileMicrophone(std::string path, StopRequested stop, const base::Clock& clock)
        : PlatformMicrophone(std::move(stop)), m_path(std::move(path)), m_clock(clock)
    {
    }
    ~WavFileMicrophone() override { close(); }

    bool open(const MicrophoneFormat& format, uint32_t frameBytes) override
    {
        // Opening again starts over from the first sample, and a failed open leaves the input
        // closed.
        close();
        if (format.bitsPerSample != 16 || format.channels != 1 || format.sampleRate <= 0 || frameBytes < 2) {
            setReason("the file source gives 16-bit mono frames only");
            return false;
        }
        std::string reason;
        if (!readWavFile(m_path, m_source, reason)) {
            setReason(reason);
            return false;
        }
        m_rate = format.sampleRate;
        // Two bytes make one sample, so 320 bytes are 160 samples; an odd last byte is not used.
        m_frameSamples = frameBytes / 2;
        m_framesDelivered = 0;
        // Taken after the file is decoded, so a slow load does not make the first frames due at
        // once.
        m_openNanos = m_clock.nowNanos();
        m_open = true;
        return true;
    }

    bool read(int16_t* frame, bool& gotFrame) override
    {
        gotFrame = false;
        // Polled before the sleep, so a stop that arrives during it is seen by the next read. A
        // frame can still be delivered together with a false result.
        const bool goOn = !stopRequested();
        // The order matters: nextFrame moves the position forward, so it may run only once the
        // frame is due.
        if (!m_open || !frameDue() || !nextFrame(frame)) {
            sleepMillis(kEmptyReadSleepMillis);
            return goOn;
        }
        gotFrame = true;
        return goOn;
    }

    void close() override
    {
        m_open = false;
        m_source.samples.clear();
    }

private:
    // The end of the next frame has been reached on the host clock.
    bool frameDue() const
    {
        // Time counts from the open, not from the last frame, so late reads do not add up and a
        // slow reader catches up frame by frame. With 160 samples at 8000 Hz the first frame is
        // due at 20 ms: 20,000,000 × 8000 equals 160 × 1,000,000,000. Multiplying both sides
        // avoids a rounded division, and 128 bits are needed because nanoseconds times 48000 would
        // pass 64 bits after about four days.
        const uint64_t elapsed = m_clock.nowNanos() - m_openNanos;
        const unsigned __int128 end = (unsigned __int128)(m_framesDelivered + 1) * m_frameSamples * 1000000000u;
        return (unsigned __int128)elapsed * uint32_t(m_rate) >= end;
    }

    // The next frame, resampled linearly from the file's rate; false after
    // the last whole one.
    bool nextFrame(int16_t* frame)
    {
        const std::vector<int16_t>& in = m_source.samples;
        if (in.empty())
            return false;
        // Positions are counted from the start of the stream, so resampling carries no rounding
        // error from one frame to the next.
        const uint64_t first = m_framesDelivered * m_frameSamples;
        const uint64_t sourceRate = uint64_t(m_source.sampleRate);
        const uint64_t rate = uint64_t(m_rate);
        // The output sample i sits at i × sourceRate / rate in the input.
        const uint64_t lastNeeded = (first + m_frameSamples - 1) * sourceRate / rate;
        // A frame is given whole or not at all. One second at 16000 Hz read as 160-sample frames
        // at 8000 Hz gives 50 frames; the 51st would need input sample 16318 of 16000.
        if (lastNeeded >= in.size())
            return false;
        for (uint32_t k = 0; k < m_frameSamples; ++k) {
            // Going from 8000 to 16000 Hz, output sample 3 scales to 24000: index 1, fraction
            // 8000. Between inputs 100 and 200 that gives 150.
            const uint64_t scaled = (first + k) * sourceRate;
            const uint64_t index = scaled / rate;
            const uint64_t fraction = scaled % rate;
            const int64_t a = in[index];
            // The last input sample has no right neighbour and is held instead.
            const int64_t b = index + 1 < in.size() ? in[index + 1] : a;
            // The signed casts matter: with an unsigned fraction, a falling slope would wrap.
            frame[k] = int16_t(a + (b - a) * int64_t(fraction) / int64_t(rate));
        }
        // Counted only after a full frame, so at the end of the file the position stays put and
        // later reads just sleep.
        ++m_framesDelivered;
        return true;
    }

    std::string m_path;
    const base::Clock& m_clock;
    WavSamples m_source;
    int32_t m_rate = 0;
    uint32_t m_frameSamples = 0;
    uint64_t m_framesDelivered = 0;
    uint64_t m_openNanos = 0;
    bool m_open = false;
};

// An SDL2 capture device in queue mode: SDL converts to S16 mono at the
// asked rate and frames are taken whole.
class SdlMicrophone final : public PlatformMicrophone {
public:
    explicit SdlMicrophone(StopRequested stop) : PlatformMicrophone(std::move(stop)) { }
    ~SdlMicrophone() override { close(); }

    bool open(const MicrophoneFormat& format, uint32_t frameBytes) override
    {
        close();
        if (format.bitsPerSample != 16 || format.channels < 1 || format.channels > 2 || frameBytes < 2) {
            setReason("SDL capture opens 16-bit mono or stereo only");
            return false;
        }
        // SDL counts these starts. m_subsystem remembers that this input holds one, so that close
        // gives back exactly one.
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            // The text lives in SDL's state for this thread, so it must be copied into the reason
            // before endThreadState frees it.
            setReason(SDL_GetError());
            endThreadState();
            return false;
        }
        m_subsystem = true;
        SDL_AudioSpec want {};
        want.freq = format.sampleRate;
        want.format = AUDIO_S16SYS;
        want.channels = uint8_t(format.channels);
        want.samples = 1024;
        // Without a callback SDL queues the captured audio, which is what SDL_DequeueAudio in read
        // needs.
        want.callback = nullptr;
        SDL_AudioSpec have {};
        // A null name asks for the default device and 1 means capture. The final 0 allows no
        // change of format, so SDL converts and 'have' need not be looked at.
        m_device = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
        if (m_device == 0) {
            // Must come before close, which clears this thread's error text.
            setReason(SDL_GetError());
            close();
            return false;
        }
        m_frameBytes = frameBytes;
        // SDL opens devices paused; nothing is captured until this call.
        SDL_PauseAudioDevice(m_device, 0);
        return true;
    }

    bool read(int16_t* frame, bool& gotFrame) override
    {
        gotFrame = false;
        const bool goOn = !stopRequested();
        // Waiting for a full frame in the queue keeps a partial one from being taken out and lost.
        if (m_device == 0 || SDL_GetQueuedAudioSize(m_device) < m_frameBytes) {
            sleepMillis(kEmptyReadSleepMillis);
            return goOn;
        }
        gotFrame = SDL_DequeueAudio(m_device, frame, m_frameBytes) == m_frameBytes;
        return goOn;
    }

    void close() override
    {
        // The device goes before the subsystem it belongs to. Clearing both marks makes a second
        // close, such as the destructor's, do nothing.
        if (m_device != 0) {
            SDL_CloseAudioDevice(m_device);
            m_device = 0;
        }
        if (m_subsystem) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            m_subsystem = false;
            endThreadState();
        }
    }

private:
    // SDL keeps state for each thread that calls it (the thread's error
    // text, made by the subsystem's start) and frees it by itself only on
    // threads it made; the capture thread is ours, and this is its last
    // SDL call.
    static void endThreadState() { SDL_TLSCleanup(); }

    SDL_AudioDeviceID m_device = 0;
    uint32_t m_frameBytes = 0;
    bool m_subsystem = false;
};

} // namespace

// Walks the chunks from offset 12, skips unknown ones and returns at the first data chunk after a
// valid format. 'out' is emptied first; after a failure it holds no samples, though it may hold a
// sample rate.
bool readWavSamples(const uint8_t* bytes, size_t length, WavSamples& out, std::string& reason)
{
    out = WavSamples();
    if (length < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
        reason = "not a RIFF WAVE file";
        return false;
    }
    // The RIFF size may overstate the file (a stream that was cut): the
    // image bounds every chunk.
    const size_t riffEnd = std::min<uint64_t>(length, 8 + uint64_t(readU32(bytes + 4)));
    size_t at = 12;
    bool haveFormat = false;
    uint32_t channels = 0;
    // Guarantees a whole chunk header and keeps 'available' below from going under zero.
    while (at + 8 <= riffEnd) {
        const uint8_t* header = bytes + at;
        const uint64_t size = readU32(header + 4);
        const size_t body = at + 8;
        const size_t available = riffEnd - body;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            // The fields read below end at byte 16 of the chunk.
            if (size < 16 || size > available) {
                reason = "the format chunk is short";
                return false;
            }
            const uint8_t* f = bytes + body;
            uint16_t tag = readU16(f);
            channels = readU16(f + 2);
            // Clamped first, so that a huge rate cannot turn negative in the cast; the range test
            // below then refuses it.
            out.sampleRate = int32_t(std::min<uint32_t>(readU32(f + 4), INT32_MAX));
            const uint16_t bits = readU16(f + 14);
            if (tag == 0xFFFE) {
                // The extensible form: the sub-format's first two bytes are the tag.
                if (size < 40) {
                    reason = "the extensible format chunk is short";
                    return false;
                }
                tag = readU16(f + 24);
            }
            if (tag != 1 || bits != 16) {
                reason = "only 16-bit PCM is read";
                return false;
            }
            // Also keeps zero out of the two divisions by the channel count below.
            if (channels < 1 || channels > 8) {
                reason = "1 to 8 channels are read";
                return false;
            }
            if (out.sampleRate < 1000 || out.sampleRate > 192000) {
                reason = "the sample rate is outside 1000-192000 Hz";
                return false;
            }
            haveFormat = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!haveFormat) {
                reason = "the data chunk comes before the format";
                return false;
            }
            // A cut file keeps the frames it holds.
            const size_t dataBytes = size_t(std::min<uint64_t>(size, available));
            const size_t frameBytes = size_t(channels) * 2;
            // Rounds down, so a partial last frame is dropped: 4003 bytes of stereo give 1000
            // frames.
            const size_t frames = dataBytes / frameBytes;
            out.samples.resize(frames);
            const uint8_t* d = bytes + body;
            for (size_t i = 0; i < frames; ++i) {
                int32_t sum = 0;
                for (uint32_t c = 0; c < channels; ++c)
                    sum += int16_t(readU16(d + i * frameBytes + c * 2));
                // Eight full-scale channels add up to 262144 at most, well inside 32 bits. The
                // signed cast keeps negative sums right; the mean rounds toward zero, so -3 and 0
                // give -1.
                out.samples[i] = int16_t(sum / int32_t(channels));
            }
            return true;
        }
        // Chunks are padded to an even size.
        const uint64_t next = uint64_t(body) + size + (size & 1);
        if (next > riffEnd)
            break;
        at = size_t(next);
    }
    reason = haveFormat ? "no data chunk" : "no format chunk";
    return false;
}

// Affects inputs created afterwards; those already made keep their source.
void MicrophoneSources::select(const MicrophoneSourceChoice& choice)
{
    std::lock_guard<std::mutex> hold(g_choiceLock);
    g_choice = choice;
}

MicrophoneSourceChoice MicrophoneSources::selected()
{
    std::lock_guard<std::mutex> hold(g_choiceLock);
    return g_choice;
}

// Looks at the text alone and does not touch the file; that is left to check. 'choice' is
// unchanged when the result is false.
bool MicrophoneSources::parse(const std::string& text, MicrophoneSourceChoice& choice)
{
    if (base::equalsNoCaseASCII(text, "sdl")) {
        choice = { MicrophoneSourceKind::Sdl, std::string() };
        return true;
    }
    if (base::equalsNoCaseASCII(text, "none")) {
        choice = { MicrophoneSourceKind::None, std::string() };
        return true;
    }
    if (endsWithWav(text)) {
        choice = { MicrophoneSourceKind::WavFile, text };
        return true;
    }
    return false;
}

// Decodes the whole file and throws the samples away; open reads it again. The other kinds pass
// without any device being tried.
bool MicrophoneSources::check(const MicrophoneSourceChoice& choice, std::string& reason)
{
    if (choice.kind != MicrophoneSourceKind::WavFile)
        return true;
    WavSamples samples;
    return readWavFile(choice.path, samples, reason);
}

std::unique_ptr<PlatformMicrophone> MicrophoneSources::create(PlatformMicrophone::StopRequested stopRequested,
                                                              const base::Clock& clock)
{
    return create(selected(), std::move(stopRequested), clock);
}

std::unique_ptr<PlatformMicrophone> MicrophoneSources::create(const MicrophoneSourceChoice& choice,
                                                              PlatformMicrophone::StopRequested stopRequested,
                                                              const base::Clock& clock)
{
    switch (choice.kind) {
    case MicrophoneSourceKind::Sdl:
        return std::make_unique<SdlMicrophone>(std::move(stopRequested));
    case MicrophoneSourceKind::WavFile:
        return std::make_unique<WavFileMicrophone>(choice.path, std::move(stopRequested), clock);
    case MicrophoneSourceKind::None:
        break;
    }
    // The caller gets an object even without a source, and learns of it when open fails.
    return std::make_unique<NoMicrophone>(std::move(stopRequested));
}

} // namespace platform
