/*
 * Shares the kSpeechHalfBits budget among the coefficients by finding one offset; a coefficient
 * gets bits according to how far its scaled energy stands above it. allocateSpeechBits scales the
 * energies into Allocator::sbuf, estimates the offset as if no coefficient were clamped, then
 * steps and bisects until the bit count meets the budget or 20 evaluations are spent. A last pass
 * trims what is over. Encoder and decoder both derive the allocation here, so a change in
 * rounding, order or the evaluation limit changes the bit stream.
 */
#include "media/sound/speech/SpeechBitAllocation.h"

#include <algorithm>
#include <cstdlib>

namespace media {

namespace {

// R / 2^19 approximates 1 / 124.
constexpr int32_t kReciprocal = 4228;

// The left shifts that bring 'v' to at least 2^30 in magnitude; 31 for 0.
int32_t headroom(int32_t v)
{
    if (v == 0)
        return 31;
    int64_t x = v;
    int32_t n = 0;
    if (x > 0) {
        while (x < (int64_t(1) << 30)) {
            x <<= 1;
            ++n;
        }
    } else {
        while (x > -(int64_t(1) << 30)) {
            x <<= 1;
            ++n;
        }
    }
    return n;
}

int32_t shifted(int32_t v, int32_t by)
{
    return by >= 0 ? int32_t(uint32_t(v) << by) : v >> -by;
}

struct Allocator {
    int16_t sbuf[kSpeechCoefficients];
    int32_t q;
    int32_t evaluations = 0;

    int32_t codeBits(int32_t k, int32_t offset) const
    {
        const int32_t d = sbuf[k] - offset;
        if (d < 0)
            return 0;
        // Rounds to the nearest whole bit, halves up: with q = 12, d = 2047 gives 0 and d = 6144
        // gives (6144 + 2048) >> 12 = 2.
        return std::min(6, (d + (1 << (q - 1))) >> q);
    }
    int32_t bits(int32_t offset)
    {
        ++evaluations;
        int32_t sum = 0;
        for (int32_t k = 0; k < kSpeechCoefficients; ++k)
            sum += codeBits(k, offset);
        return sum;
    }
};

} // namespace

int32_t allocateSpeechBits(const float (&x)[kSpeechCoefficients], int32_t (&out)[kSpeechCoefficients])
{
    constexpr int32_t T = kSpeechHalfBits;
    Allocator a;
    // 2. The scale of the largest value.
    float largest = 0;
    for (float v : x)
        largest = std::max(largest, v);
    const int32_t shift = headroom(int32_t(largest)) - 16;
    // 3. The values as 16-bit, three quarters.
    int32_t sum = 0;
    for (int32_t k = 0; k < kSpeechCoefficients; ++k) {
        const int16_t y = int16_t(shifted(int32_t(x[k]), shift));
        a.sbuf[k] = int16_t((3 * int32_t(y)) >> 2);
        sum += a.sbuf[k];
    }
    // 4.-6. The starting offset.
    a.q = shift + 11;
    // Aims for the offset at which unclamped bits would add up to T: (sum - T * 2^q) / 124, worked
    // in 16-bit precision by way of kReciprocal.
    const int32_t excess = sum - shifted(T, a.q);
    const int32_t h = headroom(excess);
    const int32_t normalised = shifted(excess, h);
    const int16_t o0 = int16_t(shifted((kReciprocal * (normalised >> 16)) >> 15, 12 - h));

    // 8. The offset that spends the bits.
    int32_t offset = o0;
    const int32_t b0 = a.bits(o0);
    if (b0 != T) {
        int32_t e = int16_t(b0 - T);
        int32_t doublings = 0;
        while (std::abs(e) <= 16383) {
            e *= 2;
            ++doublings;
        }
        // The offset change that would spread the surplus evenly: 62 bits over at q = 12 gives
        // 2047, about half of 2^q. It is negative when bits are left to spend.
        const int32_t step = shifted((kReciprocal * e) >> 15, a.q - doublings - 4);
        int32_t small = o0, bSmall = b0;
        int32_t last = small, bLast = bSmall;
        while (a.evaluations < 20) {
            last = small;
            bLast = bSmall;
            small += step;
            bSmall = a.bits(small);
            if ((bSmall - T) * (bLast - T) <= 0)
                break;
        }
        if (bSmall == T) {
            offset = small;
        } else {
            // The names go by bit count, not by offset: once the budget is bracketed, 'big' holds
            // the offset that overspends.
            int32_t big = last, bBig = bLast;
            if (bSmall > T) {
                big = small;
                bBig = bSmall;
                small = last;
                bSmall = bLast;
            }
            while (a.evaluations < 20) {
                const int32_t mid = (small + big) >> 1;
                const int32_t b = a.bits(mid);
                if (b > T) {
                    big = mid;
                    bBig = b;
                } else {
                    small = mid;
                    bSmall = b;
                }
                if (b == T)
                    break;
            }
            offset = std::abs(bBig - T) < std::abs(bSmall - T) ? big : small;
        }
    }
    // 9.-10. The allocation, cut back to the budget.
    int32_t total = 0;
    for (int32_t k = 0; k < kSpeechCoefficients; ++k) {
        out[k] = a.codeBits(k, offset);
        total += out[k];
    }
    if (total > T) {
        int32_t running = 0;
        int32_t k = 0;
        for (; k < kSpeechCoefficients; ++k) {
            running += out[k];
            if (running >= T) {
                // The coefficient that crosses the budget keeps what still fits: at 195 + 6 = 201
                // it drops from 6 to 3, and those above it get none.
                out[k] -= running - T;
                break;
            }
        }
        for (++k; k < kSpeechCoefficients; ++k)
            out[k] = 0;
        total = T;
    }
    return total;
}

} // namespace media
