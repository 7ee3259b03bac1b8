/*
 * Serves stored PCM frames by position: reset() takes the frame size and declared count, and
 * decode() copies from the matching byte offset, then moves the position on with or without an
 * output buffer.
 */
#include "media/sound/decoders/PcmSoundDecoder.h"

#include "media/sound/SoundDef.h"
#include "media/sound/SoundFormat.h"

#include <algorithm>
#include <cstring>

namespace media {

void PcmSoundDecoder::reset(const SoundDef* def, int32_t)
{
    m_frameSize = SoundFormat::frameSize(def->format);
    m_position = 0;
    m_total = def->sampleCount;
}

int32_t PcmSoundDecoder::decode(int16_t* out, int32_t frames, int32_t)
{
    int64_t n = std::max(frames, 0);
    // A declared count of 0 sets no limit, so the full request is answered.
    if (m_total != 0)
        n = std::clamp<int64_t>(m_total - m_position, 0, n);
    if (out && m_def) {
        const int64_t wanted = n * m_frameSize;
        const int64_t from = m_position * m_frameSize;
        const int64_t length = m_data ? m_def->dataLength : 0;
        // With 4-byte frames, 10 data bytes and 3 frames asked from position 2, 12 bytes are
        // wanted from byte 8: 2 are copied and 10 filled.
        const int64_t copied = std::clamp<int64_t>(length - from, 0, wanted);
        auto* bytes = reinterpret_cast<uint8_t*>(out);
        if (copied > 0)
            std::memcpy(bytes, m_data + from, size_t(copied));
        // The data ends before the declared count: the rest is silence.
        if (wanted > copied)
            std::memset(bytes + copied, SoundFormat::is16Bit(m_def->format) ? 0 : 0x80, size_t(wanted - copied));
    }
    m_position += n;
    return int32_t(n);
}

} // namespace media
