/*
 * Expands G.711 bytes to 16-bit samples through a ring that outlives the blocks. reset() picks the
 * law and marks a block as pending, leaving the ring and the concealment alone, so bytes left from
 * the previous block come out first. decode() pulls the pending block in, drains the ring and
 * passes the samples through the concealment in place; decodeOrConceal() falls back on a concealed
 * frame when decode() gives nothing.
 */
#include "media/sound/decoders/G711SoundDecoder.h"

#include "media/sound/SoundDef.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/g711/G711.h"

#include <algorithm>

namespace media {

void G711SoundDecoder::reset(const SoundDef* def, int32_t)
{
    m_alaw = SoundFormat::codec(def->format) == SoundCodec::G711ALaw;
    m_blockTaken = false;
}

// The current block's bytes (at most the ring's size; more is cut) go into
// the ring once.
void G711SoundDecoder::takeBlock()
{
    if (m_blockTaken || !m_def || !m_data || m_def->dataLength <= 0)
        return;
    m_blockTaken = true;
    const int32_t length = std::min(m_def->dataLength, kRingBytes);
    if (m_write < 0) {
        m_read = 0;
        m_write = 0;
    }
    const int32_t held = (m_write - m_read + kRingBytes) % kRingBytes;
    // One slot stays free, since equal indices mean an empty ring to decode(). With m_read 1000
    // and m_write 200, 480 bytes are held and 799 more fit.
    const int32_t room = kRingBytes - 1 - held;
    for (int32_t i = 0; i < std::min(length, room); ++i) {
        m_ring[m_write] = m_data[i];
        m_write = (m_write + 1) % kRingBytes;
    }
}

int32_t G711SoundDecoder::decode(int16_t* out, int32_t frames, int32_t)
{
    takeBlock();
    if (!out || frames <= 0)
        return 0;
    int32_t produced = 0;
    while (produced < frames && m_write >= 0 && m_read != m_write) {
        const uint8_t code = m_ring[m_read];
        m_read = (m_read + 1) % kRingBytes;
        out[produced++] = m_alaw ? g711AlawToLinear(code) : g711UlawToLinear(code);
    }
    if (m_write >= 0 && m_read == m_write)
        m_write = -1;
    if (produced == 0)
        return 0;
    // The concealment works on one frame size, so a change in the count produced sets it up anew.
    if (produced != m_concealment.frameSize()) {
        if (produced > G711Concealment::kMaxFrameSize)
            return 0;
        m_concealment.init(produced);
    }
    m_concealment.goodFrame(out);
    return produced;
}

int32_t G711SoundDecoder::decodeOrConceal(int16_t* out, int32_t frames)
{
    const int32_t produced = decode(out, frames, 0);
    if (produced > 0 || !out || frames <= 0)
        return produced;
    // A frame of the concealment's size, cut to the room given.
    int16_t concealed[G711Concealment::kMaxFrameSize];
    m_concealment.concealFrame(concealed);
    const int32_t n = std::min(frames, m_concealment.frameSize());
    std::copy(concealed, concealed + n, out);
    return n;
}

} // namespace media
