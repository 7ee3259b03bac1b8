#include "tests/media/sound/Layer1Writer.h"

#include "tests/media/sound/MsbBitWriter.h"

#include <algorithm>
#include <cmath>

namespace media::test {

namespace {

constexpr int32_t kSubbands = 32;
constexpr int32_t kSamples = 12;
constexpr int32_t kBitrates[2][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
};
constexpr int32_t kRates[2][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}};

double scaleFactor(int32_t index) { return 2.0 * std::pow(2.0, -index / 3.0); }

// The tone of one subband and channel at sample 't' of the subband signal.
double subbandSample(int32_t channel, int32_t sb, int64_t t)
{
    const double amplitude = 0.12 / (1 + sb) * (channel ? 0.7 : 1.0);
    return amplitude * std::sin(0.05 * (1 + sb + 3 * channel) * double(t) + sb);
}

// The smallest scale factor (largest index) at or above 'peak'.
int32_t scaleIndexFor(double peak)
{
    int32_t index = 0;
    while (index < 62 && scaleFactor(index + 1) >= peak)
        ++index;
    return index;
}

// Levels j in ±(2^(nb-1) - 1) stand for 2j / (2^nb - 1); the code is j
// offset by 2^(nb-1) - 1, so the all-ones code is never written.
uint32_t quantise(double normalised, int32_t nb)
{
    const int32_t top = (1 << (nb - 1)) - 1;
    const int32_t j = std::clamp(int32_t(std::lround(normalised * ((1 << nb) - 1) / 2)), -top, top);
    return uint32_t(j + top);
}

// Bits per sample of each subband: the low subbands get more, within
// 'budget' bits for the twelve samples of every coded channel.
std::vector<int32_t> allocation(int32_t budget, int32_t bound, int32_t channels)
{
    std::vector<int32_t> nb(kSubbands, 0);
    const int32_t active = 16;
    for (int32_t want = 15; want >= 2; --want) {
        int32_t bits = 0;
        for (int32_t sb = 0; sb < active; ++sb) {
            const int32_t b = std::max(2, want - sb / 2);
            bits += (sb < bound ? channels : 1) * kSamples * b + channels * 6;
        }
        if (bits <= budget || want == 2) {
            for (int32_t sb = 0; sb < active; ++sb)
                nb[size_t(sb)] = std::max(2, want - sb / 2);
            break;
        }
    }
    return nb;
}

// CRC-16 (x^16 + x^15 + x^2 + 1, from all ones) over the last 16 header
// bits and the 'allocationBits' after the check word.
uint16_t frameCrc(const uint8_t* frame, int32_t allocationBits)
{
    uint32_t crc = 0xFFFF;
    auto add = [&](const uint8_t* from, int32_t bitCount) {
        for (int32_t i = 0; i < bitCount; ++i) {
            const uint32_t bit = (from[i / 8] >> (7 - i % 8)) & 1;
            const uint32_t top = (crc >> 15) & 1;
            crc = (crc << 1) & 0xFFFF;
            if (top ^ bit)
                crc ^= 0x8005;
        }
    };
    add(frame + 2, 16);
    add(frame + 6, allocationBits);
    return uint16_t(crc);
}

} // namespace

std::vector<uint8_t> writeLayer1(const Layer1Stream& s)
{
    const int32_t channels = s.mode == 3 ? 1 : 2;
    const int32_t bound = s.mode == 1 ? 4 * (s.modeExtension + 1) : kSubbands;
    const int32_t bitrate = kBitrates[s.version][s.bitrateIndex] * 1000;
    const int32_t rate = kRates[s.version][s.sampleRateIndex];
    const int32_t frameBytes = 12 * bitrate / rate * 4;
    const int32_t fixedBits = 32 + (s.crc ? 16 : 0) + 4 * (bound * channels + (kSubbands - bound));
    const std::vector<int32_t> nb = allocation(frameBytes * 8 - fixedBits, bound, channels);

    std::vector<uint8_t> out;
    for (int32_t f = 0; f < s.frames; ++f) {
        const size_t start = out.size();
        MsbBitWriter bits(out);
        bits.put(0xFFF >> 1, 11);
        bits.put(s.version == 0 ? 3 : 2, 2);
        bits.put(3, 2); // layer I
        bits.put(s.crc ? 0 : 1, 1);
        bits.put(uint32_t(s.bitrateIndex), 4);
        bits.put(uint32_t(s.sampleRateIndex), 2);
        bits.put(0, 2); // no padding, private bit
        bits.put(uint32_t(s.mode), 2);
        bits.put(uint32_t(s.modeExtension), 2);
        bits.put(0, 4); // copyright, original, no emphasis
        if (s.crc)
            bits.put(0, 16); // filled in below

        auto allocated = [&](int32_t sb) { return nb[size_t(sb)] > 0; };
        for (int32_t sb = 0; sb < kSubbands; ++sb) {
            const int32_t coded = sb < bound ? channels : 1;
            for (int32_t c = 0; c < coded; ++c)
                bits.put(allocated(sb) ? uint32_t(nb[size_t(sb)] - 1) : 0, 4);
        }
        int32_t scale[2][kSubbands] = {};
        for (int32_t sb = 0; sb < kSubbands; ++sb) {
            if (!allocated(sb))
                continue;
            for (int32_t c = 0; c < channels; ++c) {
                double peak = 0;
                for (int32_t i = 0; i < kSamples; ++i)
                    peak = std::max(peak, std::fabs(subbandSample(sb < bound ? c : 0, sb, int64_t(f) * kSamples + i)));
                scale[c][sb] = scaleIndexFor(peak);
                bits.put(uint32_t(scale[c][sb]), 6);
            }
        }
        for (int32_t i = 0; i < kSamples; ++i) {
            for (int32_t sb = 0; sb < kSubbands; ++sb) {
                if (!allocated(sb))
                    continue;
                const int32_t coded = sb < bound ? channels : 1;
                for (int32_t c = 0; c < coded; ++c) {
                    const double x = subbandSample(c, sb, int64_t(f) * kSamples + i);
                    bits.put(quantise(x / scaleFactor(scale[c][sb]), nb[size_t(sb)]), nb[size_t(sb)]);
                }
            }
        }
        out.resize(start + size_t(frameBytes), 0);
        if (s.crc) {
            const uint16_t crc = frameCrc(out.data() + start, fixedBits - 48);
            out[start + 4] = uint8_t(crc >> 8);
            out[start + 5] = uint8_t(crc);
        }
    }
    return out;
}

} // namespace media::test
