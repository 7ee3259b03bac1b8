#pragma once
// The working pixel of the rasteriser: four unsigned 16-bit channels in the
// order blue, green, red, alpha, each 0..255 and premultiplied by alpha.
// Seen as two 32-bit words it is (green << 16 | blue) and (alpha << 16 |
// red), so one 32-bit multiply scales two channels at once. Buffers of wide
// pixels hold at most kMaxSpan pixels.

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace render {

struct RPixel {
    uint16_t blue = 0;
    uint16_t green = 0;
    uint16_t red = 0;
    uint16_t alpha = 0;

    friend bool operator==(const RPixel&, const RPixel&) = default;

    // 0xAARRGGBB from the low byte of each channel.
    uint32_t toWord() const
    {
        return uint32_t(alpha & 0xff) << 24 | uint32_t(red & 0xff) << 16 | uint32_t(green & 0xff) << 8 | (blue & 0xff);
    }
    // Each byte of 0xAARRGGBB to its channel. On a little-endian machine
    // the word's bytes are spread apart to the low bytes of four 16-bit
    // lanes of one 64-bit value, whose lanes in memory are the channels in
    // order: a ramp or palette entry becomes a pixel in a few register
    // operations, not a shift and a mask a channel.
    static RPixel fromWord(uint32_t w)
    {
        if constexpr (std::endian::native == std::endian::little) {
            uint64_t x = w;
            x = (x | x << 16) & 0x0000ffff0000ffffull;
            x = (x | x << 8) & 0x00ff00ff00ff00ffull;
            return std::bit_cast<RPixel>(x);
        }
        return { uint16_t(w & 0xff), uint16_t((w >> 8) & 0xff), uint16_t((w >> 16) & 0xff), uint16_t(w >> 24) };
    }
};

static_assert(sizeof(RPixel) == 8);

// top + ((below * (256 - top alpha)) >> 8) per channel, kept to 8 bits.
inline RPixel overPixel(const RPixel& top, const RPixel& below)
{
    uint32_t k = 256u - (top.alpha & 0xff);
    return { uint16_t((top.blue + ((below.blue * k) >> 8)) & 0xff), uint16_t((top.green + ((below.green * k) >> 8)) & 0xff),
        uint16_t((top.red + ((below.red * k) >> 8)) & 0xff), uint16_t((top.alpha + ((below.alpha * k) >> 8)) & 0xff) };
}

inline constexpr int32_t kMaxSpan = 256;

// 'count' copies of 'value' from 'out': two pixels a store, eight a pass.
inline void fillPixels(RPixel* out, int32_t count, RPixel value)
{
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i pair = _mm_set1_epi64x(std::bit_cast<long long>(value));
    for (; i + 8 <= count; i += 8) {
        __m128i* at = reinterpret_cast<__m128i*>(out + i);
        _mm_storeu_si128(at, pair);
        _mm_storeu_si128(at + 1, pair);
        _mm_storeu_si128(at + 2, pair);
        _mm_storeu_si128(at + 3, pair);
    }
    for (; i + 2 <= count; i += 2)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), pair);
#endif
    for (; i < count; ++i)
        out[i] = value;
}

// Room for one span of wide pixels, left unset: an RPixel array would clear
// all kMaxSpan pixels (2 KB) on every call, most spans being a few pixels
// wide. Whoever fills it writes every pixel it then reads.
class SpanPixels {
public:
    SpanPixels() { }
    RPixel* data() { return m_pixels; }
    operator RPixel*() { return m_pixels; }

private:
    union {
        RPixel m_pixels[kMaxSpan];
    };
};

} // namespace render
