#pragma once
// The compressed data of a Sound that loads progressively (from a URL, or
// appended from byte arrays): the received bytes, where the MP3 data begins
// after an ID3v2 tag, the running count of its frames' samples, the sound's
// length and the buffering window that decides isBuffering. The definition
// the mixer plays points into the buffer; growing the buffer moves that
// pointer under the sound lock, so a pull never sees the old buffer freed.

#include "media/sound/SoundDef.h"

#include <climits>
#include <cstdint>
#include <memory>

namespace KKgc { class PlatformCriticalSection; }

namespace media {

// The length in milliseconds of MP3 data still loading, from the frames
// counted so far (44k frames) and the first frame's own rate: content
// before version 10 measured it at that rate.
double loadingMp3LengthMs(double frames44k, int32_t mp3SampleRate, int32_t contentVersion);

class Mp3LoadBuffer {
public:
    static constexpr int32_t kFirstCapacity = 1024;
    static constexpr int32_t kBufferCheckBytes = 2304;
    // The format word set once the first MP3 frame is found: codec 2,
    // 44100 Hz, 16-bit, stereo (the MP3 decoder converts to it).
    static constexpr uint32_t kMp3Format = 47;

    // 'def' is the definition the Sound's channels play: its data, length,
    // format, starved flag and (once known) sample count are kept here.
    Mp3LoadBuffer(SoundDef& def, KKgc::PlatformCriticalSection& soundLock, int32_t contentVersion);

    // Appends 'n' bytes. True when a complete ID3v2 tag of version 3 or 4
    // stands before the data now (an "id3" event is due).
    bool append(const uint8_t* bytes, int32_t n);
    // The samples of the MP3 frames whose headers have arrived, in 44k frames.
    int64_t countMp3Samples();
    // The sound's length in milliseconds.
    double lengthMs();
    void restartBufferWindow();
    // The load ended: the count of the frames becomes the sample count.
    void finish();

    double bufferTime = 1000.0;
    const uint8_t* data() const { return m_data.get(); }
    int32_t dataLength() const { return m_length; }
    int32_t audioStart() const { return m_audioStart; }
    int32_t mp3SampleRate() const { return m_mp3SampleRate; }
    double bufferedUntil() const { return m_bufferedUntil; }

private:
    SoundDef& m_def;
    KKgc::PlatformCriticalSection& m_lock;
    int32_t m_contentVersion;
    std::unique_ptr<uint8_t[]> m_data;
    int32_t m_length = 0;
    int32_t m_capacity = 0;
    int32_t m_scanPosition = 0;
    uint32_t m_scannedSamples = 0;
    int32_t m_bufferCountdown = 0;
    int32_t m_mp3SampleRate = 0;
    int32_t m_audioStart = 0;
    double m_bufferedUntil = 1000.0;
};

} // namespace media
