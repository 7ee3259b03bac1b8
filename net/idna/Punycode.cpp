/*
 * Encodes code points as Punycode. The basic ones are copied first; the others follow in ascending
 * order of value, each as a delta that counts the decoder's steps since the previous insertion.
 * The bias, adapted after every insertion, sets the digit thresholds. A lone U+00FC has delta 124
 * and gives "tda".
 */
#include "net/idna/Punycode.h"

namespace qnet {

namespace {

constexpr uint32_t kBase = 36;
constexpr uint32_t kTMin = 1;
constexpr uint32_t kTMax = 26;
constexpr uint32_t kSkew = 38;
constexpr uint32_t kDamp = 700;
constexpr uint32_t kInitialBias = 72;
constexpr uint32_t kInitialN = 128;

char digit(uint32_t d)
{
    return char(d < 26 ? 'a' + d : '0' + (d - 26));
}

// 'points' is at least 1, being the number handled so far plus one. A first delta of 124 is damped
// to 0, so the new bias is 0.
uint32_t adapt(uint32_t delta, uint32_t points, bool first)
{
    delta = first ? delta / kDamp : delta / 2;
    delta += delta / points;
    uint32_t k = 0;
    while (delta > ((kBase - kTMin) * kTMax) / 2) {
        delta /= kBase - kTMin;
        k += kBase;
    }
    return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

} // namespace

PunycodeResult punycodeEncode(const uint32_t* input, size_t count, char* out, size_t capacity, size_t* written)
{
    size_t length = 0;
    for (size_t i = 0; i < count; ++i) {
        if (input[i] < 0x80) {
            if (length >= capacity)
                return PunycodeResult::OutputFull;
            out[length++] = char(input[i]);
        }
    }
    const size_t basic = length;
    size_t handled = basic;
    if (basic > 0) {
        if (length >= capacity)
            return PunycodeResult::OutputFull;
        out[length++] = '-';
    }
    uint32_t n = kInitialN;
    uint32_t delta = 0;
    uint32_t bias = kInitialBias;
    while (handled < count) {
        // Finds the smallest value not yet encoded; everything below n is already in the output.
        uint32_t m = UINT32_MAX;
        for (size_t i = 0; i < count; ++i) {
            if (input[i] >= n && input[i] < m)
                m = input[i];
        }
        // Computed in 64 bits so that the overflow test comes before narrowing.
        uint64_t step = uint64_t(m - n) * (handled + 1);
        if (step > UINT32_MAX - delta)
            return PunycodeResult::Overflow;
        delta += uint32_t(step);
        n = m;
        for (size_t i = 0; i < count; ++i) {
            if (input[i] < n) {
                if (delta == UINT32_MAX)
                    return PunycodeResult::Overflow;
                // Each smaller point is one more position for the decoder to pass.
                ++delta;
            }
            if (input[i] != n)
                continue;
            uint32_t q = delta;
            for (uint32_t k = kBase;; k += kBase) {
                // The threshold is k - bias held to 1 to 26. For delta 124 and bias 72 the digits
                // are 19, 3 and 0: "t", "d", "a".
                uint32_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
                if (q < t)
                    break;
                if (length >= capacity)
                    return PunycodeResult::OutputFull;
                out[length++] = digit(t + (q - t) % (kBase - t));
                q = (q - t) / (kBase - t);
            }
            if (length >= capacity)
                return PunycodeResult::OutputFull;
            out[length++] = digit(q);
            bias = adapt(delta, uint32_t(handled + 1), handled == basic);
            delta = 0;
            ++handled;
        }
        if (delta == UINT32_MAX)
            return PunycodeResult::Overflow;
        // Moving on to the next n costs the decoder one step, which the delta must include.
        ++delta;
        ++n;
    }
    *written = length;
    return PunycodeResult::Ok;
}

} // namespace qnet
