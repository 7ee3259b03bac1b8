/*
 * Pulls PCM from the component into the mixer's buffer, converts the byte count to frames and
 * reports them to the clock with the newest known timestamp.
 */
#include "media/stream/decode/StreamAudioSource.h"

#include "media/stream/buffer/StreamAudioClock.h"
#include "media/stream/decode/MediaComponent.h"

namespace media::stream {

StreamAudioSource::StreamAudioSource(MediaComponent* component, StreamAudioClock* clock, uint32_t channelFormat, uint32_t* played)
    : m_component(component)
    , m_clock(clock)
    , m_channelFormat(channelFormat)
    , m_played(played)
{
}

int32_t StreamAudioSource::bytesPerFrame(uint32_t channelFormat)
{
    // Indexed by the low two bits, so 100 frames of format 3 request 400 bytes.
    static constexpr int32_t kBytes[] = {1, 2, 2, 4};
    return kBytes[channelFormat & 3];
}

int32_t StreamAudioSource::decode(int16_t* out, int32_t frames, int32_t)
{
    // Set before the early return, so a refused pull also reads as empty.
    m_lastEmpty = true;
    const auto waiting = [this] { return m_formatWait && m_formatWait->load(); };
    if (!m_component || !out || frames <= 0 || m_paused || m_resyncPending || waiting())
        return 0;
    const int32_t frameBytes = bytesPerFrame(m_channelFormat);
    PcmRequest request {reinterpret_cast<uint8_t*>(out), uint32_t(frames) * uint32_t(frameBytes), 0, 0};
    m_component->pullSamples(&request);
    const int32_t written = int32_t(request.written) / frameBytes;
    // A timestamp of 0 keeps the earlier one, which the clock then receives.
    if (written > 0 && request.timestamp != 0)
        m_newest = request.timestamp;
    if (written > 0 && m_clock && m_played)
        m_clock->handed(written, m_channelFormat, m_newest, *m_played);
    // A pull that came to a new format is not the source running dry.
    if (written == 0 && m_newest != 0 && !waiting())
        ++m_starved;
    m_lastEmpty = written == 0;
    return written;
}

}
