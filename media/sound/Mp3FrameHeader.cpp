/*
 * Reads one MPEG audio frame header by bit operations and derives the frame's size, sample rate
 * and duration with the help of two tables. Reserved values and those that would index outside the
 * tables are refused before the lookups, and a refusal clears the result. The caller must supply
 * four readable bytes.
 */
#include "media/sound/Mp3FrameHeader.h"

namespace media {

namespace {

// Kilobits per second by row (MPEG-1 layer I, II, III; MPEG-2/2.5 layer I;
// MPEG-2/2.5 layers II and III) and bit-rate index 0-14.
constexpr int32_t kBitrateKbps[5][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};

constexpr int32_t kMpeg1SampleRates[3] = {44100, 48000, 32000};

bool refuse(Mp3FrameInfo& out)
{
    out = Mp3FrameInfo {};
    return false;
}

}

bool Mp3FrameHeader::parse(const uint8_t* bytes, Mp3FrameInfo& out)
{
    const uint8_t b1 = bytes[1];
    const uint8_t b2 = bytes[2];
    if (bytes[0] != 0xFF || (b1 & 0xE0) != 0xE0)
        return refuse(out);
    const int32_t layerBits = (b1 >> 1) & 3;
    const int32_t versionBits = (b1 >> 3) & 3;
    if (layerBits == 0 || versionBits == 1)
        return refuse(out);
    // The field counts down: 3 is layer I, 1 is layer III.
    const int32_t layer = 4 - layerBits;
    const int32_t bitrateIndex = b2 >> 4;
    const int32_t sampleRateIndex = (b2 >> 2) & 3;
    if (bitrateIndex == 0 || bitrateIndex == 15 || sampleRateIndex == 3)
        return refuse(out);
    const int32_t padding = (b2 >> 1) & 1;

    // Version value 1 is already refused, so this bit alone identifies MPEG-1.
    const bool mpeg1 = (b1 & 0x08) != 0;
    const bool mpeg2 = (b1 & 0x10) != 0;
    // Index 0 gives 44100, 22050 or 11025 Hz for MPEG-1, 2 and 2.5.
    const int32_t sampleRate = kMpeg1SampleRates[sampleRateIndex] >> (mpeg1 ? 0 : mpeg2 ? 1 : 2);
    const int32_t row = mpeg1 ? layer - 1 : layer == 1 ? 3 : 4;
    const int32_t bitrate = kBitrateKbps[row][bitrateIndex] * 1000;

    int32_t frameBits = 0;
    int32_t samples = 0;
    switch (layer) {
    case 1:
        frameBits = (12 * bitrate / sampleRate + padding) * 32;
        samples = 384;
        break;
    case 2:
        frameBits = (144 * bitrate / sampleRate + padding) * 8;
        samples = 1152;
        break;
    default:
        // MPEG-1 at 128 kbit/s and 44100 Hz without padding: 144 * 128000 / 44100 truncates to 417
        // bytes, 3336 bits.
        frameBits = ((mpeg1 ? 144 : 72) * bitrate / sampleRate + padding) * 8;
        samples = mpeg1 ? 1152 : 576;
        break;
    }

    out.frameBits = frameBits;
    out.samplesPerFrame = samples;
    out.version = mpeg1 ? 0 : 2 - ((b1 >> 4) & 1);
    out.sampleRateIndex = sampleRateIndex;
    out.sampleRate = sampleRate;
    // The top two bits are both set only for single-channel mode.
    out.channels = bytes[3] > 0xBF ? 1 : 2;
    out.durationMs = float(samples) * 1000.0f / float(sampleRate);
    return true;
}

} // namespace media
