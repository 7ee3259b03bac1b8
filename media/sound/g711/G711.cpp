/*
 * Packs 16-bit samples into 8-bit logarithmic codes and unpacks them again. A code holds a sign
 * bit, a 3-bit segment and a 4-bit step within the segment, so steps widen as the level rises. The
 * encoders find the segment by table; the decoders rebuild the middle of the step.
 */
#include "media/sound/g711/G711.h"

namespace media {

namespace {

constexpr int32_t kQuantMask = 0x0F;
constexpr int32_t kSegmentMask = 0x70;
constexpr int32_t kSegmentShift = 4;
constexpr int32_t kSignBit = 0x80;

constexpr int32_t kAlawSegmentEnds[8] = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
constexpr int32_t kUlawSegmentEnds[8] = {0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF};
constexpr int32_t kUlawBias = 0x84;
constexpr int32_t kUlawClip = 8159;

// The first segment whose end is at or above 'value'; 8 when none is.
int32_t segmentOf(int32_t value, const int32_t (&ends)[8])
{
    for (int32_t i = 0; i < 8; ++i) {
        if (value <= ends[i])
            return i;
    }
    return 8;
}

} // namespace

uint8_t g711LinearToAlaw(int16_t sample)
{
    int32_t value = sample >> 3;
    int32_t mask = 0xD5;
    if (value < 0) {
        mask = 0x55;
        // Maps -1 to 0 and -4096 to 4095, so the most negative sample still falls in the last
        // segment.
        value = -value - 1;
    }
    const int32_t segment = segmentOf(value, kAlawSegmentEnds);
    if (segment >= 8)
        return uint8_t(0x7F ^ mask);
    int32_t code = segment << kSegmentShift;
    // Segments 0 and 1 share the same step width. Sample 1000 becomes 125, segment 2, step 15:
    // code 0x2F, and 0xFA after the mask.
    code |= segment < 2 ? (value >> 1) & kQuantMask : (value >> segment) & kQuantMask;
    return uint8_t(code ^ mask);
}

int16_t g711AlawToLinear(uint8_t code)
{
    const int32_t a = code ^ 0x55;
    int32_t t = (a & kQuantMask) << 4;
    const int32_t segment = (a & kSegmentMask) >> kSegmentShift;
    switch (segment) {
    case 0:
        t += 8;
        break;
    case 1:
        t += 0x108;
        break;
    default:
        // 0x108 is the implied leading bit, 0x100, plus half a step. Code 0xFA gives (240 + 264)
        // << 1 = 1008.
        t += 0x108;
        t <<= segment - 1;
        break;
    }
    return int16_t(a & kSignBit ? t : -t);
}

uint8_t g711LinearToUlaw(int16_t sample)
{
    int32_t value = sample >> 2;
    int32_t mask = 0xFF;
    if (value < 0) {
        value = -value;
        mask = 0x7F;
    }
    if (value > kUlawClip)
        value = kUlawClip;
    value += kUlawBias >> 2;
    const int32_t segment = segmentOf(value, kUlawSegmentEnds);
    // A clipped 8159 plus 33 is 8192, one past the table, and takes the loudest code: 0x80 for
    // positive, 0x00 for negative.
    if (segment >= 8)
        return uint8_t(0x7F ^ mask);
    // Sample 1000 becomes 250 + 33 = 283, segment 3, step 1: code 0x31, and 0xCE after the mask.
    const int32_t code = segment << 4 | ((value >> (segment + 1)) & kQuantMask);
    return uint8_t(code ^ mask);
}

int16_t g711UlawToLinear(uint8_t code)
{
    const int32_t u = ~int32_t(code) & 0xFF;
    int32_t t = ((u & kQuantMask) << 3) + kUlawBias;
    t <<= (u & kSegmentMask) >> kSegmentShift;
    // After the inversion a set sign bit means negative, the reverse of A-law. Code 0xCE gives (8
    // + 132) << 3 = 1120, less 132 = 988.
    return int16_t(u & kSignBit ? kUlawBias - t : t - kUlawBias);
}

} // namespace media
