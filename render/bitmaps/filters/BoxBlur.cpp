/*
 * Blurs rows of 32-bit or 8-bit pixels with a sliding weighted window and writes each row out as a
 * column. The two public entry points share one row driver, which asks for the box parameters
 * once, then runs the passes through two scratch rows and sends only the last pass to the
 * destination. A pass splits each row into a left edge, an interior and a right edge that share
 * one running sum. For 32-bit pixels the interior goes to a separate routine that takes over that
 * sum and hands it back, so both must weight the window identically.
 */
#include "render/bitmaps/filters/BoxBlur.h"

#include "base/vmpi/VMPIAlloc.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace render {

namespace {

// A result of 0 is ambiguous: 1 gives 0, and so do zero, negative numbers and values such as 3
// that are no power of two.
int32_t log2IfPowerOfTwo(int32_t v) { return v > 0 && std::has_single_bit(uint32_t(v)) ? std::countr_zero(uint32_t(v)) : 0; }

// A premultiplied pixel as two words of 16-bit lanes: alpha | green and
// red | blue.
struct PackedPixel {
    // Alpha sits in the high half and green in the low half; rb holds red above blue in the same
    // way.
    uint32_t ag;
    uint32_t rb;

    static PackedPixel load(const uint8_t* p)
    {
        uint32_t v;
        memcpy(&v, p, 4);
        return { (v >> 8) & 0x00ff00ffu, v & 0x00ff00ffu };
    }
    PackedPixel operator+(PackedPixel o) const { return { ag + o.ag, rb + o.rb }; }
    // A borrow may cross from the low lane into the high one here, yet the packed word stays exact
    // modulo 2^32. Once the matching addition is made and both lanes are back in 0..65535, each
    // half reads correctly.
    PackedPixel operator-(PackedPixel o) const { return { ag - o.ag, rb - o.rb }; }
    // Valid only while both lane products stay below 65536, as a carry out of the low lane would
    // end up in the high one.
    PackedPixel operator*(uint32_t k) const { return { ag * k, rb * k }; }
};

struct Pixel32 {
    using Sum = PackedPixel;
    static constexpr int32_t kBytes = 4;
    static Sum load(const uint8_t* p) { return PackedPixel::load(p); }
    // The product fits 32 bits because a lane is at most 255 * r and the reciprocal at most 2^24 /
    // r + 1, which keeps the quotient at 255 or less. An alpha sum of zero writes a wholly zero
    // pixel.
    static void store(uint8_t* p, Sum s, uint32_t reciprocal)
    {
        uint32_t a = s.ag >> 16;
        uint32_t v = 0;
        if (a != 0) {
            auto divide = [reciprocal](uint32_t lane) { return (reciprocal * lane) >> 24; };
            v = divide(a) << 24 | divide(s.rb >> 16) << 16 | divide(s.ag & 0xffff) << 8 | divide(s.rb & 0xffff);
        }
        memcpy(p, &v, 4);
    }
    static void copy(uint8_t* to, const uint8_t* from) { memcpy(to, from, 4); }
};

struct Pixel8 {
    using Sum = uint32_t;
    static constexpr int32_t kBytes = 1;
    static Sum load(const uint8_t* p) { return *p; }
    static void store(uint8_t* p, Sum s, uint32_t reciprocal) { *p = uint8_t(s ? (reciprocal * s) >> 24 : 0); }
    static void copy(uint8_t* to, const uint8_t* from) { *to = *from; }
};

// The interior of a pass: Pixel32's arithmetic, whose sums also stay
// inside 16 bits; the windows of 32-bit rows go through it.
template<typename P>
bool passInterior(const uint8_t*, uint8_t*, int32_t, int32_t, int32_t, const BlurBoxParameters&, typename P::Sum&)
{
    // False tells boxPass to run its own loop over the interior; the sum is left untouched.
    return false;
}

template<>
bool passInterior<Pixel32>(const uint8_t* in, uint8_t* out, int32_t outStep, int32_t x, int32_t n,
                           const BlurBoxParameters& box, PackedPixel& d)
{
    // At this point x equals halfCount, so the source pointer is the row's first pixel, the one
    // leaving the window. The length is the whole row: the routine itself subtracts the radius at
    // both ends, which leaves middleCount pixels.
    BlurPassState state { in + int64_t(x - box.halfCount) * 4, out + int64_t(x) * outStep,
                          int16_t(box.edgeWeight), int16_t(box.edgeComplement), outStep, n, box.halfCount,
                          int32_t(box.reciprocal), int16_t(box.weightShift), { d.ag, d.rb } };
    blurPassInterior(state);
    // The right edge continues from these sums, so they must be taken back before returning.
    d = { state.sums[0], state.sums[1] };
    return true;
}

// One pass over a row of n pixels at 'in' (contiguous); output pixel x
// goes to out + x * outStep. The sums run over the window of 2h + 2
// pixels ending at x + h.
template<typename P>
void boxPass(const uint8_t* in, uint8_t* out, int32_t outStep, int32_t n, const BlurBoxParameters& box)
{
    using Sum = typename P::Sum;
    const int32_t h = box.halfCount - 1;
    const uint32_t f = uint32_t(1) << box.weightShift;
    const uint32_t m = uint32_t(box.edgeWeight);
    const uint32_t fm = uint32_t(box.edgeComplement);
    auto at = [in](int32_t i) { return P::load(in + i * P::kBytes); };
    const Sum first = at(0);
    const Sum last = at(n - 1);

    // For x = 0 the window covers pixels -h-1 to h. The h + 1 positions before the row repeat the
    // first pixel, and pixel 0 itself makes h + 2. With h = 1 the first pixel counts three times
    // and pixel 1 once.
    Sum d = first * uint32_t(h + 2) * f;
    for (int32_t j = 1; j <= h; ++j)
        d = d + at(j) * f;

    // The sum gives all 2h + 2 pixels the full weight f. The output lowers the pixel behind to m
    // and adds the one ahead with m; only then does the window slide by one. With f = 16, h = 1
    // and m = 8 the weights are 8, 16, 16, 16, 8, in total 64.
    auto step = [&](int32_t x, Sum behind, Sum ahead) {
        P::store(out + int64_t(x) * outStep, d - behind * fm + ahead * m, box.reciprocal);
        d = d - behind * f + ahead * f;
    };
    // The three stretches share x and cover the row exactly: h + 1 pixels, middleCount pixels,
    // then h + 1 again. The box is at most half the row, so the window fits in it and middleCount
    // is never negative.
    int32_t x = 0;
    // Left edge: the window reaches before the row.
    for (; x < box.halfCount; ++x)
        step(x, first, at(x + h + 1));
    // The window wholly inside the row.
    if (passInterior<P>(in, out, outStep, x, n, box, d))
        x += box.middleCount;
    else
        for (int32_t end = x + box.middleCount; x < end; ++x)
            step(x, at(x - h - 1), at(x + h + 1));
    // Right edge.
    for (; x < n; ++x)
        step(x, at(x - h - 1), last);
}

template<typename P>
void blurRowsOf(const uint8_t* source, int32_t sourceRowBytes, uint8_t* destination, int32_t destinationStep,
                int32_t n, int32_t rows, int32_t passes, double size)
{
    if (n <= 0 || rows <= 0)
        return;
    BlurBoxParameters box;
    // Without a blur the rows are still copied transposed, because a caller blurring the other
    // axis next relies on that layout.
    if (!blurBoxParameters(n, size, box) || passes <= 0) {
        for (int32_t r = 0; r < rows; ++r) {
            const uint8_t* in = source + int64_t(r) * sourceRowBytes;
            uint8_t* out = destination + int64_t(r) * P::kBytes;
            for (int32_t k = 0; k < n; ++k)
                P::copy(out + int64_t(k) * destinationStep, in + k * P::kBytes);
        }
        return;
    }
    // Two scratch rows are enough for any number of passes, and a single pass goes straight from
    // source to destination.
    uint8_t* scratch = passes > 1 ? static_cast<uint8_t*>(VMPI_alloc(size_t(n) * P::kBytes * 2)) : nullptr;
    uint8_t* a = scratch;
    uint8_t* b = scratch ? scratch + size_t(n) * P::kBytes : nullptr;
    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* row = source + int64_t(r) * sourceRowBytes;
        uint8_t* out = destination + int64_t(r) * P::kBytes;
        for (int32_t u = 0; u < passes; ++u) {
            // Even passes write a and odd ones write b, each reading what the pass before wrote.
            // Three passes run row to a, a to b, b to destination; only the last uses
            // destinationStep, as scratch rows are contiguous.
            const uint8_t* in = u == 0 ? row : (u & 1) ? a : b;
            if (u == passes - 1)
                boxPass<P>(in, out, destinationStep, n, box);
            else
                boxPass<P>(in, (u & 1) ? b : a, P::kBytes, n, box);
        }
    }
    VMPI_free(scratch);
}

} // namespace

void blurPassInterior(BlurPassState& state)
{
    // Lanes in byte order: 0 and 2 from sums[1], 1 and 3 from sums[0].
    uint16_t sum[4] = { uint16_t(state.sums[1]), uint16_t(state.sums[0]), uint16_t(state.sums[1] >> 16),
                        uint16_t(state.sums[0] >> 16) };
    const uint8_t* leaving = state.source;
    // Two radii of 4-byte pixels ahead, hence the factor 8.
    const uint8_t* entering = state.source + int64_t(state.radius) * 8;
    const uint32_t scale = uint32_t(state.scale);
    const uint16_t enter = uint16_t(state.edgeEnter);
    const uint16_t leave = uint16_t(state.edgeLeave);
    const int32_t n = state.length - 2 * state.radius;
    uint8_t* to = state.destination;
    for (int32_t k = 0; k < n; ++k, leaving += 4, entering += 4, to += state.destinationStep) {
        uint8_t pixel[4];
        for (int lane = 0; lane < 4; ++lane) {
            const uint16_t i = entering[lane];
            const uint16_t o = leaving[lane];
            // Intermediate values may wrap below zero or above 65535. The true weighted sum fits
            // 16 bits, so the final truncation restores it.
            const uint16_t a = uint16_t(sum[lane] + enter * i - leave * o);
            pixel[lane] = uint8_t((uint32_t(a) * scale) >> 24);
            // The running sum changes by the full weight f, not by the edge weights, so that it
            // again holds 2h + 2 full pixels for the next output.
            sum[lane] = uint16_t(sum[lane] + uint16_t((i - o) << state.shift));
        }
        memcpy(to, pixel, 4);
    }
    state.source = leaving;
    state.destination = to;
    state.sums[0] = uint32_t(sum[1]) | uint32_t(sum[3]) << 16;
    state.sums[1] = uint32_t(sum[0]) | uint32_t(sum[2]) << 16;
}

float blurQualityFactor(int32_t quality)
{
    static constexpr float kFactors[11] = { 0.0f, 1.0f, 2.1f, 2.7f, 3.1f, 3.5f, 3.8f, 4.0f, 4.2f, 4.4f, 4.6f };
    // The unsigned comparison also sends negative qualities past the table. The halving is done in
    // integers: 15 gives 7, not 7.5.
    if (uint32_t(quality) <= 10)
        return kFactors[quality];
    return float(quality / 2);
}

bool blurBoxParameters(int32_t n, double size, BlurBoxParameters& out)
{
    // The box size, at most 254 and half the row; no blur up to one pixel.
    double b = std::min(std::min(size, 254.0), n * 0.5);
    // Written as a negation so that a NaN size also means no blur. Rows of one or two pixels end
    // here too, since half their length is at most 1. 'out' is then left unset.
    if (!(b > 1.0))
        return false;
    // The sub-pixel precision.
    int32_t s = 0;
    // The smaller the box, the finer its edge steps: b = 1.5 takes s = 6 (f = 64), b = 4 takes s =
    // 4 (f = 16), and from 64 up s stays 0.
    static constexpr double kThresholds[] = { 2, 4, 8, 16, 32, 64 };
    for (int32_t i = 0; i < 6; ++i)
        if (b < kThresholds[i]) {
            s = 6 - i;
            break;
        }
    int32_t f = 1 << s;
    // The half window in whole and sub-pixel parts, and the total weight.
    double g = b * 0.5 - 0.5;
    // For b = 4, g is 1.5, so h = 1, m = 8 and r = 16 * 3 + 16 = 64. The fraction is cut off, not
    // rounded: b = 4.1 gives the same box. As g - h is below 1, m stays below f.
    int32_t h = int32_t(g);
    int32_t m = int32_t(g * f - double(h) * f);
    int32_t r = f * (2 * h + 1) + 2 * m;
    // The window's plan.
    out.halfCount = h + 1;
    out.window = 2 * h + 2;
    // Rounding the reciprocal up keeps flat areas unchanged: with r = 64 it is 262145, and a row
    // of 255 sums to 16320, which comes back as 255. A reciprocal rounded down could return 254.
    out.reciprocal = uint32_t(16777216 / r) + 1;
    out.fullWeight2 = 2 * f * (h + 1);
    out.weightShift = s;
    out.edgeWeight = m;
    out.edgeComplement = f - m;
    out.edgeShift = log2IfPowerOfTwo(m);
    out.complementShift = log2IfPowerOfTwo(f - m);
    out.divisorShift = std::has_single_bit(uint32_t(r)) && out.edgeShift == out.complementShift
                           ? std::countr_zero(uint32_t(r)) : 0;
    out.middleCount = n - (2 * h + 2);
    return true;
}

void blurRows(const uint8_t* source, int32_t sourceRowBytes, uint8_t* destination, int32_t destinationStep, int32_t n,
              int32_t rows, int32_t passes, double size)
{
    blurRowsOf<Pixel32>(source, sourceRowBytes, destination, destinationStep, n, rows, passes, size);
}

void blurAlphaRows(const uint8_t* source, int32_t sourceRowBytes, uint8_t* destination, int32_t destinationStep,
                   int32_t n, int32_t rows, int32_t passes, double size)
{
    blurRowsOf<Pixel8>(source, sourceRowBytes, destination, destinationStep, n, rows, passes, size);
}

} // namespace render
