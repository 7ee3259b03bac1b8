#pragma once
// The decoder of a stream's sound channel: on the sound mix's thread it
// pulls decoded PCM from the stream's media component (its decoder host)
// and counts what it hands into the stream's audio clock, so the audio
// played drives the stream's time. It gives nothing while the stream is
// paused, a clock resync is pending or a new format it came to waits to be
// adopted.

#include "media/sound/decoders/SoundDecoder.h"

#include <atomic>
#include <cstdint>

namespace media::stream {

class MediaComponent;
class StreamAudioClock;

class StreamAudioSource final : public SoundDecoder {
public:
    // 'channelFormat' is the audio flags nibble of the PCM the channel plays;
    // 'played' the channel's count of played 44.1 kHz units, wrapped with
    // the clock. None of them is owned.
    StreamAudioSource(MediaComponent* component, StreamAudioClock* clock, uint32_t channelFormat, uint32_t* played);

    static int32_t bytesPerFrame(uint32_t channelFormat);

    int32_t decode(int16_t* out, int32_t frames, int32_t flag) override;

    void setPaused(bool paused) { m_paused = paused; }
    void setResyncPending(bool pending) { m_resyncPending = pending; }
    // While '*waiting' is set (a new output format was reached and the
    // stream has not adopted it yet) nothing is pulled. Not owned.
    void setFormatWait(const std::atomic<bool>* waiting) { m_formatWait = waiting; }
    // The PCM now comes in this format (under the lock the mix pulls in).
    void setChannelFormat(uint32_t channelFormat) { m_channelFormat = channelFormat; }
    // Timestamp of the newest decoded audio (0: none yet).
    int64_t newestAudioDecoded() const { return m_newest; }
    // Pulls that came back empty after audio had flowed.
    int32_t starvedPulls() const { return m_starved; }
    // The last decode wrote nothing; cleared when the channel starts a new
    // block.
    bool lastDecodeEmpty() const { return m_lastEmpty; }
    void clearLastDecodeEmpty() { m_lastEmpty = false; }

private:
    MediaComponent* m_component;
    StreamAudioClock* m_clock;
    uint32_t m_channelFormat;
    uint32_t* m_played;
    std::atomic<bool> m_paused {false};
    std::atomic<bool> m_resyncPending {false};
    const std::atomic<bool>* m_formatWait = nullptr;
    int64_t m_newest = 0;
    int32_t m_starved = 0;
    bool m_lastEmpty = false;
};

}
