/*
 * Turns 256 samples into one 64-byte packet and back by way of an MDCT over overlapping halves.
 * encode quantises the band energies and then works from the quantised values, so spreadBands and
 * allocateSpeechBits give it the same gains and bit counts that decode derives from the packet. A
 * packet is 6 + 22 * 5 = 116 bits of energies and 2 * 198 bits of coefficients, 512 together. The
 * handle carries the overlap from packet to packet, so the packets of a stream must pass through
 * one handle in order.
 */
#include "media/sound/speech/SpeechCodec.h"

#include "media/sound/speech/SpeechBitAllocation.h"
#include "media/sound/speech/SpeechTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace media {

namespace {

constexpr uint32_t kMagic = 0xFACE;
constexpr uint8_t kEncoderKind = 10;
constexpr uint8_t kDecoderKind = 11;
// The transform's size. The 4 coefficients from kSpeechCoefficients up to here are not coded;
// decode leaves them at zero.
constexpr int32_t kHalf = 128;
constexpr int32_t kBands = 23;

} // namespace

struct SpeechCodecHandle {
    uint32_t magic = kMagic;
    uint8_t kind = 0;
    // The previous half's second window half (decoder: the IMDCT overlap;
    // encoder: the input kept for the next MDCT).
    float previous[kHalf] = {};
    uint32_t noise = 1;
};

namespace {

// The sine window w[n] = sin((n + 0.5) π / 256) and the transform's
// cosines, computed once.
struct Transform {
    float window[2 * kHalf];
    float cosines[kHalf][2 * kHalf];

    // With the factor sqrt(2 / 128) and this window, whose squares 128 apart add up to 1, the
    // inverse transform with overlap-add gives back the input when nothing is quantised.
    Transform()
    {
        const double scale = std::sqrt(2.0 / kHalf);
        for (int32_t n = 0; n < 2 * kHalf; ++n) {
            window[n] = float(std::sin((n + 0.5) * M_PI / (2 * kHalf)));
            for (int32_t k = 0; k < kHalf; ++k)
                cosines[k][n] = float(scale * std::cos(M_PI / kHalf * (n + 0.5 + kHalf / 2.0) * (k + 0.5)));
        }
    }
};

const Transform& transform()
{
    // Built on the first call; the language makes concurrent first calls wait for it.
    static const Transform t;
    return t;
}

class BitReader {
public:
    BitReader(const uint8_t* data, int32_t byte, int32_t bit)
        : m_data(data)
        , m_position(int64_t(byte) * 8 + bit)
    {
    }
    // The first bit read becomes the lowest: bits 1, 0, 1 give 5. The caller must have made sure
    // of the room, as checkPacket does for decode.
    uint32_t read(int32_t bits)
    {
        uint32_t value = 0;
        for (int32_t i = 0; i < bits; ++i, ++m_position)
            value |= uint32_t((m_data[m_position / 8] >> (m_position % 8)) & 1) << i;
        return value;
    }
    void skip(int32_t bits) { m_position += bits; }
    int64_t position() const { return m_position; }

private:
    const uint8_t* m_data;
    int64_t m_position;
};

class BitWriter {
public:
    BitWriter(uint8_t* data, int32_t byte, int32_t bit)
        : m_data(data)
        , m_position(int64_t(byte) * 8 + bit)
    {
    }
    void write(uint32_t value, int32_t bits)
    {
        for (int32_t i = 0; i < bits; ++i, ++m_position) {
            uint8_t& b = m_data[m_position / 8];
            const uint8_t mask = uint8_t(1 << (m_position % 8));
            // Sets or clears just this bit, so the buffer needs no zeroing, and the neighbouring
            // bits survive when a packet starts inside a byte.
            b = (value >> i) & 1 ? uint8_t(b | mask) : uint8_t(b & ~mask);
        }
    }
    int64_t position() const { return m_position; }

private:
    uint8_t* m_data;
    int64_t m_position;
};

int32_t checkHandle(const SpeechCodecHandle* handle, uint8_t kind, int32_t wrongKind)
{
    if (!handle || handle->magic != kMagic)
        return SpeechCodec::kBadHandle;
    if (handle->kind != kind)
        return wrongKind;
    return SpeechCodec::kOk;
}

// The checks of encode and decode, in their order. A packet needs 64 bytes
// from its position, 65 when it does not start on a byte.
int32_t checkPacket(const SpeechCodecHandle* handle, const SpeechPacket* p, bool encoding)
{
    if (int32_t e = checkHandle(handle, encoding ? kEncoderKind : kDecoderKind, encoding ? SpeechCodec::kNotAnEncoder : SpeechCodec::kNotADecoder))
        return e;
    if (!p)
        return SpeechCodec::kNoDescriptor;
    if (!p->data)
        return SpeechCodec::kNoData;
    if (!p->samples)
        return SpeechCodec::kNoSamples;
    // The position the operation uses must leave room for a whole packet;
    // the other only has to lie inside the data.
    auto fits = [&](int32_t byte, int32_t bit, bool used) {
        // At byte 0 a length of 64 is enough with bit 0, while 65 is needed with bit 3.
        return used ? byte + SpeechCodec::kPacketBytes + (bit ? 1 : 0) <= p->dataLength : byte < p->dataLength;
    };
    if (!fits(p->readByte, p->readBit, !encoding))
        return SpeechCodec::kReadPastData;
    if (!fits(p->writeByte, p->writeBit, encoding))
        return SpeechCodec::kWritePastData;
    if (p->readBit > 7)
        return SpeechCodec::kBadReadBit;
    if (p->writeBit > 7)
        return SpeechCodec::kBadWriteBit;
    return SpeechCodec::kOk;
}

int32_t create(SpeechCodecHandle** out, uint8_t kind)
{
    // kNoState stands for both a null 'out' and failed memory; '*out' is written on success alone.
    if (!out)
        return SpeechCodec::kNoState;
    SpeechCodecHandle* handle = new (std::nothrow) SpeechCodecHandle;
    if (!handle)
        return SpeechCodec::kNoState;
    handle->kind = kind;
    *out = handle;
    return SpeechCodec::kOk;
}

// A handle of the other kind is refused with 6110 by either destroy.
int32_t destroy(SpeechCodecHandle** handle, uint8_t kind)
{
    if (!handle || !*handle)
        return SpeechCodec::kNoDescriptor;
    if (int32_t e = checkHandle(*handle, kind, SpeechCodec::kNotAnEncoder))
        return e;
    (*handle)->magic = 0;
    (*handle)->kind = 0;
    delete *handle;
    *handle = nullptr;
    return SpeechCodec::kOk;
}

int16_t toSample(float v)
{
    // Clamped before the cast, as converting a float outside the int16_t range is undefined; NaN
    // is taken out first because clamp would let it through.
    return std::isnan(v) ? 0 : int16_t(std::clamp(v, -32768.0f, 32767.0f));
}

// Band values (log2 energy × 1024) spread over the coefficients, and the
// gains 2^(V / 2048).
void spreadBands(const int32_t (&values)[kBands], float (&perCoefficient)[kSpeechCoefficients], float (&gains)[kSpeechCoefficients])
{
    // V is log2 energy * 1024 and the amplitude is the square root of the energy, hence the 2048:
    // V = 20480 means energy 2^20 and gain 2^10 = 1024.
    for (int32_t b = 0; b < kBands; ++b) {
        // Damaged packets can step the energy far past any sample level:
        // the gain stays finite, so no coefficient becomes infinite.
        const float gain = float(std::exp2(std::clamp(values[b] / 2048.0, -64.0, 64.0)));
        for (int32_t k = kSpeechBandStarts[b]; k < kSpeechBandStarts[b + 1]; ++k) {
            perCoefficient[k] = float(values[b]);
            gains[k] = gain;
        }
    }
}

void readBands(BitReader& in, int32_t (&values)[kBands])
{
    values[0] = kSpeechInitialEnergies[in.read(6)];
    // The steps add up from band to band, so one damaged code shifts the bands after it too.
    for (int32_t b = 1; b < kBands; ++b)
        values[b] = values[b - 1] + kSpeechEnergySteps[in.read(5)];
}

uint32_t nextNoise(uint32_t& state)
{
    // Unsigned wrap-around is part of the generator. The result is bits 16 to 30 of the state, 0
    // to 32767.
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7FFF;
}

} // namespace

int32_t SpeechCodec::createEncoder(SpeechCodecHandle** out)
{
    return create(out, kEncoderKind);
}

int32_t SpeechCodec::createDecoder(SpeechCodecHandle** out)
{
    return create(out, kDecoderKind);
}

int32_t SpeechCodec::destroyEncoder(SpeechCodecHandle** handle)
{
    return destroy(handle, kEncoderKind);
}

int32_t SpeechCodec::destroyDecoder(SpeechCodecHandle** handle)
{
    return destroy(handle, kDecoderKind);
}

void SpeechCodec::seedNoise(SpeechCodecHandle* handle, uint32_t seed)
{
    // Either kind of handle is accepted, though decode alone draws from the generator; a bad
    // handle is ignored.
    if (handle && handle->magic == kMagic)
        handle->noise = seed;
}

void SpeechCodec::readBandValues(const uint8_t* data, int32_t (&values)[23])
{
    // Reads 116 bits from the first bit of 'data', so 15 bytes must be readable.
    BitReader in(data, 0, 0);
    readBands(in, values);
}

int32_t SpeechCodec::decode(SpeechCodecHandle* handle, SpeechPacket* p)
{
    if (int32_t e = checkPacket(handle, p, false))
        return e;
    const Transform& t = transform();
    BitReader in(p->data, p->readByte, p->readBit);
    // 1. Band energies.
    int32_t values[kBands];
    readBands(in, values);
    float perCoefficient[kSpeechCoefficients];
    float gains[kSpeechCoefficients];
    spreadBands(values, perCoefficient, gains);
    // 2. One allocation for both halves.
    int32_t bits[kSpeechCoefficients];
    const int32_t allocated = allocateSpeechBits(perCoefficient, bits);
    // 3. Each half: coefficients, then the inverse transform.
    for (int32_t half = 0; half < 2; ++half) {
        float coefficients[kHalf] = {};
        for (int32_t k = 0; k < kSpeechCoefficients; ++k) {
            if (bits[k] > 0) {
                coefficients[k] = gains[k] * speechLevels(bits[k])[in.read(bits[k])];
            } else {
                // 16385 of the 32768 possible draws are negative, so the signs are near even. A
                // coefficient without bits takes one draw and becomes noise at 1 / √2 of the
                // band's gain, so the sequence depends on the allocation.
                const bool negative = nextNoise(handle->noise) < 16385;
                coefficients[k] = (negative ? -0.7071f : 0.7071f) * gains[k];
            }
        }
        // A half takes 198 bits even when fewer were allocated; without the skip the second half
        // would be read from the wrong place.
        in.skip(kSpeechHalfBits - allocated);
        float block[2 * kHalf];
        for (int32_t n = 0; n < 2 * kHalf; ++n) {
            float sum = 0;
            for (int32_t k = 0; k < kHalf; ++k)
                sum += coefficients[k] * t.cosines[k][n];
            block[n] = sum * t.window[n];
        }
        // 4. Overlap-add with the previous half.
        for (int32_t n = 0; n < kHalf; ++n) {
            // Reads previous[n] before the next line replaces it with the second half of this
            // block. A new handle starts with zeros.
            p->samples[half * kHalf + n] = toSample(block[n] + handle->previous[n]);
            handle->previous[n] = block[n + kHalf];
        }
    }
    p->sampleCount = kPacketSamples;
    const int64_t end = in.position();
    // Moves on to the packet's end, where the next call continues; once the data is used up that
    // call answers kReadPastData.
    p->readByte = uint16_t(end / 8);
    p->readBit = uint8_t(end % 8);
    return kOk;
}

int32_t SpeechCodec::encode(SpeechCodecHandle* handle, SpeechPacket* p)
{
    if (int32_t e = checkPacket(handle, p, true))
        return e;
    const Transform& t = transform();
    // The MDCT of each half with the input half before it.
    float coefficients[2][kHalf];
    for (int32_t half = 0; half < 2; ++half) {
        float block[2 * kHalf];
        for (int32_t n = 0; n < kHalf; ++n) {
            // Here 'previous' holds plain input that is windowed now, while decode keeps windowed
            // output in it. It must be read before 'now' replaces it below.
            block[n] = handle->previous[n] * t.window[n];
            const float now = p->samples[half * kHalf + n];
            block[n + kHalf] = now * t.window[n + kHalf];
            handle->previous[n] = now;
        }
        for (int32_t k = 0; k < kHalf; ++k) {
            float sum = 0;
            for (int32_t n = 0; n < 2 * kHalf; ++n)
                sum += block[n] * t.cosines[k][n];
            coefficients[half][k] = sum;
        }
    }
    // Band energies of both halves, quantised against the tables as the
    // decoder will rebuild them.
    int32_t codes[kBands];
    int32_t values[kBands];
    for (int32_t b = 0; b < kBands; ++b) {
        double energy = 0;
        for (int32_t k = kSpeechBandStarts[b]; k < kSpeechBandStarts[b + 1]; ++k)
            energy += double(coefficients[0][k]) * coefficients[0][k] + double(coefficients[1][k]) * coefficients[1][k];
        energy /= 2.0 * (kSpeechBandStarts[b + 1] - kSpeechBandStarts[b]);
        // The floor of 1 keeps silence at 0, as log2(0) is not finite. A mean energy of 1024 gives
        // 10 * 1024 = 10240.
        const int32_t target = int32_t(std::floor(std::log2(std::max(energy, 1.0)) * 1024 + 0.5));
        // Steps start from the quantised value of the band before, not its true energy, so
        // rounding errors do not build up along the bands.
        const int32_t base = b == 0 ? 0 : values[b - 1];
        const int32_t* table = b == 0 ? kSpeechInitialEnergies : kSpeechEnergySteps;
        const int32_t entries = b == 0 ? 64 : 32;
        int32_t best = 0;
        for (int32_t i = 1; i < entries; ++i) {
            const int64_t d = int64_t(base + table[i] - target);
            const int64_t dBest = int64_t(base + table[best] - target);
            // Of two entries equally near, the first one stays.
            if (d * d < dBest * dBest)
                best = i;
        }
        codes[b] = best;
        values[b] = base + table[best];
    }
    float perCoefficient[kSpeechCoefficients];
    float gains[kSpeechCoefficients];
    spreadBands(values, perCoefficient, gains);
    int32_t bits[kSpeechCoefficients];
    const int32_t allocated = allocateSpeechBits(perCoefficient, bits);

    BitWriter out(p->data, p->writeByte, p->writeBit);
    out.write(uint32_t(codes[0]), 6);
    for (int32_t b = 1; b < kBands; ++b)
        out.write(uint32_t(codes[b]), 5);
    for (int32_t half = 0; half < 2; ++half) {
        for (int32_t k = 0; k < kSpeechCoefficients; ++k) {
            // Dividing by the gain brings the coefficient to the scale of the level tables.
            // Without bits nothing is written, and decode fills in noise.
            if (bits[k] > 0)
                out.write(uint32_t(nearestLevel(bits[k], coefficients[half][k] / gains[k])), bits[k]);
        }
        // Pads the half to the 198 bits that decode steps over: 195 allocated leaves 3.
        out.write(0, kSpeechHalfBits - allocated);
    }
    const int64_t end = out.position();
    p->writeByte = uint16_t(end / 8);
    p->writeBit = uint8_t(end % 8);
    return kOk;
}

} // namespace media
