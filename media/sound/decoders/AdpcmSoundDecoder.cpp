#include "media/sound/decoders/AdpcmSoundDecoder.h"

#include "media/sound/SoundDef.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/decoders/AdpcmTables.h"

#include <algorithm>

namespace media {

namespace {

constexpr int32_t kHeaderBits = 16 + 6;

} // namespace

void AdpcmSoundDecoder::reset(const SoundDef* def, int32_t)
{
    m_stereo = SoundFormat::isStereo(def->format);
    m_is16Bit = SoundFormat::is16Bit(def->format);
    m_read = m_data;
    m_end = m_data && def->dataLength > 0 ? m_data + def->dataLength : m_data;
    m_bitBuffer = 0;
    m_bitCount = 0;
    m_codeSize = 0;
    m_frameCount = 0;
    m_predictor[0] = m_predictor[1] = 0;
    m_index[0] = m_index[1] = 0;
}

// Refills byte by byte while 24 bits or fewer are held; true when at least
// 'bits' are there.
bool AdpcmSoundDecoder::fill(int32_t bits)
{
    while (m_bitCount <= 24 && m_read < m_end) {
        m_bitBuffer |= uint32_t(*m_read++) << (24 - m_bitCount);
        m_bitCount += 8;
    }
    return m_bitCount >= bits;
}

uint32_t AdpcmSoundDecoder::take(int32_t bits)
{
    const uint32_t value = m_bitBuffer >> (32 - bits);
    m_bitBuffer <<= bits;
    m_bitCount -= bits;
    return value;
}

// Advances 'bits' without decoding; false when the data ends first.
bool AdpcmSoundDecoder::skipBits(int64_t bits)
{
    if (bits <= m_bitCount) {
        take(int32_t(bits));
        return true;
    }
    bits -= m_bitCount;
    m_bitBuffer = 0;
    m_bitCount = 0;
    const int64_t wholeBytes = bits / 8;
    if (wholeBytes > m_end - m_read) {
        m_read = m_end;
        return false;
    }
    m_read += wholeBytes;
    const int32_t rest = int32_t(bits % 8);
    if (rest == 0)
        return true;
    if (!fill(rest))
        return false;
    take(rest);
    return true;
}

int32_t AdpcmSoundDecoder::decodeFrames(int16_t* out, int32_t frames)
{
    const int32_t channels = m_stereo ? 2 : 1;
    const int32_t* indexTable = kAdpcmIndexTables[m_codeSize - 2];
    const uint32_t signBit = 1u << (m_codeSize - 1);
    for (int32_t f = 0; f < frames; ++f, ++m_frameCount) {
        if (m_frameCount % kPacketFrames == 0) {
            for (int32_t c = 0; c < channels; ++c) {
                // The bit buffer holds one channel's header at a time.
                if (!fill(kHeaderBits))
                    return f;
                m_predictor[c] = int16_t(take(16));
                m_index[c] = int32_t(take(6));
                m_index[c] = std::min(m_index[c], 88);
                out[f * channels + c] = int16_t(m_predictor[c]);
            }
            continue;
        }
        if (!fill(m_codeSize * channels))
            return f;
        for (int32_t c = 0; c < channels; ++c) {
            const uint32_t code = take(m_codeSize);
            const int32_t step = kAdpcmSteps[m_index[c]];
            const uint32_t magnitude = code & (signBit - 1);
            int32_t diff = step >> (m_codeSize - 1);
            for (int32_t k = 0; k < m_codeSize - 1; ++k) {
                if (magnitude & (signBit >> (k + 1)))
                    diff += step >> k;
            }
            m_predictor[c] = std::clamp(code & signBit ? m_predictor[c] - diff : m_predictor[c] + diff, -32768, 32767);
            m_index[c] = std::clamp(m_index[c] + indexTable[magnitude], 0, 88);
            out[f * channels + c] = int16_t(m_predictor[c]);
        }
    }
    return frames;
}

// Whole packets are passed over by their size in bits, from a packet start
// only (the predictor comes from the next header); the rest is decoded.
int32_t AdpcmSoundDecoder::skipFrames(int32_t frames)
{
    const int32_t channels = m_stereo ? 2 : 1;
    int32_t left = frames;
    while (left > 0) {
        if (m_frameCount % kPacketFrames == 0 && left >= kPacketFrames) {
            if (!skipBits((kHeaderBits + int64_t(kPacketFrames - 1) * m_codeSize) * channels))
                return frames;
            m_frameCount += kPacketFrames;
            left -= kPacketFrames;
            continue;
        }
        const int64_t toBoundary = kPacketFrames - m_frameCount % kPacketFrames;
        const int32_t piece = int32_t(std::min<int64_t>({left, m_stereo ? 512 : 1024, left >= kPacketFrames ? toBoundary : left}));
        m_scratch.resize(size_t(piece * channels));
        if (decodeFrames(m_scratch.data(), piece) < piece)
            return frames;
        left -= piece;
    }
    return frames;
}

int32_t AdpcmSoundDecoder::decode(int16_t* out, int32_t frames, int32_t)
{
    // 1. 8-bit formats give nothing.
    if (!m_is16Bit || frames <= 0)
        return 0;
    // 2. The code size opens the stream.
    if (m_codeSize == 0) {
        if (!fill(2))
            return 0;
        m_codeSize = int32_t(take(2)) + 2;
    }
    // 3. Data exhausted at entry.
    if (m_read >= m_end && m_bitCount < m_codeSize)
        return 0;
    if (!out)
        return skipFrames(frames);
    // 6. Decoding may stop early at the end of the data; the call still
    // answers the count asked for.
    decodeFrames(out, frames);
    return frames;
}

} // namespace media
