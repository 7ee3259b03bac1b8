/*
 * Arithmetic on signed integers of any length, kept as 32-bit limbs with the least significant
 * first, up to modular exponentiation. Sums, differences and limb products are worked out in a
 * local vector and stored only once bigIntGrow has made room, so the destination may also be an
 * operand. Limbs at the top may be zero, so sizes come from usedLimbs rather than count.
 * bigIntModularPower ties the parts together: it reduces the base with bigIntRemainder, works in
 * Montgomery form and converts back at the end.
 */
#include "net/realtime/rtmfp/crypto/RtmfpBigInt.h"

#include "gc/heap/LibMem.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The limbs in use: without the zero limbs at the top.
int32_t usedLimbs(const RtmfpBigInt& x)
{
    int32_t n = x.count;
    while (n > 0 && x.limbs[n - 1] == 0)
        --n;
    return n;
}

bool isZero(const RtmfpBigInt& x) { return usedLimbs(x) == 0; }

void wipe(uint32_t* limbs, int32_t count)
{
    // Volatile, so that clearing memory about to be freed is not optimised away.
    volatile uint32_t* p = limbs;
    for (int32_t i = 0; i < count; ++i)
        p[i] = 0;
}

// Keeps the allocation and resets the sign to positive, so callers store a negative sign after
// this call, and read an operand's sign before it when x may be that operand.
int setMagnitudeZero(RtmfpBigInt& x)
{
    if (x.count)
        std::memset(x.limbs, 0, size_t(x.count) * 4);
    x.sign = 1;
    return kBigIntOk;
}

// |x| = |a| + |b|.
int addMagnitudes(RtmfpBigInt& x, const RtmfpBigInt& a, const RtmfpBigInt& b)
{
    const int32_t n = std::max(usedLimbs(a), usedLimbs(b));
    std::vector<uint32_t> sum(size_t(n) + 1, 0);
    uint64_t carry = 0;
    // The shorter operand reads as zero past its count. 0xffffffff + 1 gives limb 0 and carry 1,
    // which lands in the extra top limb.
    for (int32_t i = 0; i < n; ++i) {
        const uint64_t s = uint64_t(i < a.count ? a.limbs[i] : 0) + (i < b.count ? b.limbs[i] : 0) + carry;
        sum[size_t(i)] = uint32_t(s);
        carry = s >> 32;
    }
    sum[size_t(n)] = uint32_t(carry);
    if (const int error = bigIntGrow(x, n + 1))
        return error;
    setMagnitudeZero(x);
    std::memcpy(x.limbs, sum.data(), sum.size() * 4);
    return kBigIntOk;
}

// |x| = |a| - |b|, which must not go below zero.
int subtractMagnitudes(RtmfpBigInt& x, const RtmfpBigInt& a, const RtmfpBigInt& b)
{
    if (bigIntCompareMagnitude(a, b) < 0)
        return kBigIntNegative;
    const int32_t n = usedLimbs(a);
    std::vector<uint32_t> difference(size_t(std::max(n, 1)), 0);
    int64_t borrow = 0;
    for (int32_t i = 0; i < n; ++i) {
        // A negative difference wraps into the limb and borrows one from the next: 0 - 1 stores
        // 0xffffffff with borrow 1.
        const int64_t d = int64_t(a.limbs[i]) - (i < b.count ? b.limbs[i] : 0) - borrow;
        difference[size_t(i)] = uint32_t(d);
        borrow = d < 0 ? 1 : 0;
    }
    if (const int error = bigIntGrow(x, std::max(n, 1)))
        return error;
    setMagnitudeZero(x);
    std::memcpy(x.limbs, difference.data(), size_t(n) * 4);
    return kBigIntOk;
}

// Montgomery multiplication: t = a b R^-1 mod n, with n of 'limbs' limbs and
// a, b below n. 't' holds limbs + 2 words.
void montgomeryMultiply(const uint32_t* a, const uint32_t* b, const uint32_t* n, int32_t limbs, uint32_t minusInverse, uint32_t* t)
{
    // Clearing t first means it must not overlap a or b.
    std::memset(t, 0, size_t(limbs + 2) * 4);
    for (int32_t i = 0; i < limbs; ++i) {
        // u is chosen so that t + a[i] b + u n has a zero low limb, which the inner loop drops.
        // Dividing by 2^32 once per limb gives the factor R^-1, with R = 2^(32 limbs).
        const uint32_t u = (t[0] + a[i] * b[0]) * minusInverse;
        uint64_t carry1 = 0, carry2 = 0;
        for (int32_t j = 0; j < limbs; ++j) {
            const uint64_t p1 = uint64_t(a[i]) * b[j] + t[j] + carry1;
            carry1 = p1 >> 32;
            const uint64_t p2 = uint64_t(u) * n[j] + uint32_t(p1) + carry2;
            carry2 = p2 >> 32;
            if (j > 0)
                t[j - 1] = uint32_t(p2);
        }
        const uint64_t top = uint64_t(t[limbs]) + carry1 + carry2;
        t[limbs - 1] = uint32_t(top);
        t[limbs] = t[limbs + 1] + uint32_t(top >> 32);
        t[limbs + 1] = 0;
    }
    // One subtraction brings the result below n.
    bool geq = t[limbs] != 0;
    // A set top word means t is at least R and so above n; otherwise the limbs decide from the
    // top, and equality also subtracts, giving 0.
    if (!geq) {
        geq = true;
        for (int32_t j = limbs - 1; j >= 0; --j)
            if (t[j] != n[j]) {
                geq = t[j] > n[j];
                break;
            }
    }
    if (geq) {
        int64_t borrow = 0;
        for (int32_t j = 0; j < limbs; ++j) {
            const int64_t d = int64_t(t[j]) - n[j] - borrow;
            t[j] = uint32_t(d);
            borrow = d < 0 ? 1 : 0;
        }
        t[limbs] = 0;
    }
}

// A wider window saves multiplications but needs a table of 2^(w-1) odd powers: a 1024-bit
// exponent gets width 6 and 32 entries, a 17-bit one width 1 and a single entry.
int windowWidth(size_t exponentBits)
{
    if (exponentBits >= 672)
        return 6;
    if (exponentBits >= 240)
        return 5;
    if (exponentBits >= 80)
        return 4;
    if (exponentBits >= 24)
        return 3;
    return 1;
}

void wipeWords(std::vector<uint32_t>& words)
{
    volatile uint32_t* p = words.data();
    for (size_t i = 0; i < words.size(); ++i)
        p[i] = 0;
}

bool bitOf(const RtmfpBigInt& e, size_t bit) { return bit / 32 < size_t(e.count) && (e.limbs[bit / 32] >> (bit % 32) & 1); }

}

void bigIntInit(RtmfpBigInt& x) { x = {}; }

void bigIntFree(RtmfpBigInt& x)
{
    if (x.limbs) {
        wipe(x.limbs, x.count);
        libMemFree(x.limbs);
    }
    x = {};
}

// Never shrinks. Limbs above the old count come zeroed from libMemCalloc, so the value is
// unchanged, and on a failed allocation the old limbs stay in place.
int bigIntGrow(RtmfpBigInt& x, int32_t limbs)
{
    if (x.sign == 0)
        x.sign = 1;
    if (limbs <= x.count)
        return kBigIntOk;
    auto* grown = static_cast<uint32_t*>(libMemCalloc(size_t(limbs), 4));
    if (!grown)
        return kBigIntNoMemory;
    if (x.limbs) {
        std::memcpy(grown, x.limbs, size_t(x.count) * 4);
        wipe(x.limbs, x.count);
        libMemFree(x.limbs);
    }
    x.limbs = grown;
    x.count = limbs;
    return kBigIntOk;
}

int bigIntSetInt(RtmfpBigInt& x, int32_t value)
{
    if (const int error = bigIntGrow(x, 1))
        return error;
    setMagnitudeZero(x);
    // Negated as unsigned, so INT32_MIN gives 0x80000000 without signed overflow.
    x.limbs[0] = value < 0 ? uint32_t(0) - uint32_t(value) : uint32_t(value);
    x.sign = value < 0 ? -1 : 1;
    return kBigIntOk;
}

int bigIntReadBytes(RtmfpBigInt& x, const uint8_t* bytes, size_t length)
{
    // Leading zeros would only cost limbs; an empty or all-zero input ends as the value zero, with
    // at least one limb.
    while (length && *bytes == 0) {
        ++bytes;
        --length;
    }
    const int32_t limbs = int32_t((length + 3) / 4);
    if (const int error = bigIntGrow(x, std::max(limbs, 1)))
        return error;
    setMagnitudeZero(x);
    // The last byte is the least significant: 01 02 03 04 05 becomes limbs 0x02030405 and
    // 0x00000001.
    for (size_t i = 0; i < length; ++i)
        x.limbs[i / 4] |= uint32_t(bytes[length - 1 - i]) << (8 * (i % 4));
    return kBigIntOk;
}

size_t bigIntBitLength(const RtmfpBigInt& x)
{
    const int32_t n = usedLimbs(x);
    // __builtin_clz is undefined for 0, so zero returns early and the top used limb is known to be
    // non-zero. 2^32 has two limbs, the upper being 1, which gives 32 + 1 = 33.
    if (!n)
        return 0;
    return size_t(n - 1) * 32 + size_t(32 - __builtin_clz(x.limbs[n - 1]));
}

int bigIntWriteBytes(const RtmfpBigInt& x, uint8_t* out, size_t* length)
{
    const size_t needed = (bigIntBitLength(x) + 7) / 8;
    // The caller learns the size needed through *length and can call again; nothing is written to
    // 'out'.
    if (*length < needed) {
        *length = needed;
        return kBigIntOutputSmall;
    }
    // Big-endian and right-aligned: 0x0102 in 4 bytes is 00 00 01 02. The sign is not written.
    if (*length)
        std::memset(out, 0, *length);
    for (size_t i = 0; i < needed; ++i)
        out[*length - 1 - i] = uint8_t(x.limbs[i / 4] >> (8 * (i % 4)));
    return kBigIntOk;
}

int bigIntCompareMagnitude(const RtmfpBigInt& a, const RtmfpBigInt& b)
{
    const int32_t na = usedLimbs(a), nb = usedLimbs(b);
    if (na != nb)
        return na < nb ? -1 : 1;
    for (int32_t i = na - 1; i >= 0; --i)
        if (a.limbs[i] != b.limbs[i])
            return a.limbs[i] < b.limbs[i] ? -1 : 1;
    return 0;
}

int bigIntCompare(const RtmfpBigInt& a, const RtmfpBigInt& b)
{
    const bool za = isZero(a), zb = isZero(b);
    // Zero gets sign 0 whatever its field says, because bigIntAdd can leave a zero marked
    // negative, as in -5 + 5.
    const int sa = za ? 0 : (a.sign < 0 ? -1 : 1), sb = zb ? 0 : (b.sign < 0 ? -1 : 1);
    if (sa != sb)
        return sa < sb ? -1 : 1;
    const int m = bigIntCompareMagnitude(a, b);
    return sa < 0 ? -m : m;
}

int bigIntCopy(RtmfpBigInt& x, const RtmfpBigInt& a)
{
    // Without this the clearing below would wipe the source.
    if (&x == &a)
        return kBigIntOk;
    if (const int error = bigIntGrow(x, std::max(a.count, 1)))
        return error;
    setMagnitudeZero(x);
    if (a.count)
        std::memcpy(x.limbs, a.limbs, size_t(a.count) * 4);
    x.sign = a.sign < 0 ? -1 : 1;
    return kBigIntOk;
}

int bigIntAdd(RtmfpBigInt& x, const RtmfpBigInt& a, const RtmfpBigInt& b)
{
    const int sa = a.sign < 0 ? -1 : 1, sb = b.sign < 0 ? -1 : 1;
    int error;
    int sign;
    if (sa == sb) {
        error = addMagnitudes(x, a, b);
        sign = sa;
    } else if (bigIntCompareMagnitude(a, b) >= 0) {
        error = subtractMagnitudes(x, a, b);
        sign = sa;
    } else {
        // b has the larger magnitude and gives the sign: 5 + -7 becomes 7 - 5 = 2, made negative.
        error = subtractMagnitudes(x, b, a);
        sign = sb;
    }
    if (!error)
        x.sign = sign;
    return error;
}

int bigIntSubtract(RtmfpBigInt& x, const RtmfpBigInt& a, const RtmfpBigInt& b)
{
    // bigIntAdd reads the view only before it stores the result, so x may be b even though growing
    // x frees the limbs they share.
    RtmfpBigInt negated = b;   // a view with the other sign; limbs shared
    negated.sign = b.sign < 0 ? 1 : -1;
    return bigIntAdd(x, a, negated);
}

int bigIntMultiplyLimb(RtmfpBigInt& x, const RtmfpBigInt& a, uint32_t b)
{
    const int32_t n = usedLimbs(a);
    std::vector<uint32_t> product(size_t(n) + 1, 0);
    uint64_t carry = 0;
    for (int32_t i = 0; i < n; ++i) {
        // Cannot overflow: (2^32 - 1)^2 + 2^32 - 1 is below 2^64.
        const uint64_t p = uint64_t(a.limbs[i]) * b + carry;
        product[size_t(i)] = uint32_t(p);
        carry = p >> 32;
    }
    product[size_t(n)] = uint32_t(carry);
    const int32_t sign = a.sign < 0 ? -1 : 1;
    if (const int error = bigIntGrow(x, n + 1))
        return error;
    setMagnitudeZero(x);
    std::memcpy(x.limbs, product.data(), product.size() * 4);
    x.sign = sign;
    return kBigIntOk;
}

int bigIntShiftLeft(RtmfpBigInt& x, size_t bits)
{
    const int32_t n = usedLimbs(x);
    const size_t limbShift = bits / 32, bitShift = bits % 32;
    const int32_t need = int32_t(size_t(n) + limbShift + 1);
    if (const int error = bigIntGrow(x, need))
        return error;
    // From the top down, as each limb is built from lower ones still unshifted. A shift by 36
    // moves one limb and 4 bits.
    for (int32_t i = need - 1; i >= 0; --i) {
        const int64_t source = int64_t(i) - int64_t(limbShift);
        uint32_t word = 0;
        if (source >= 0 && source < x.count) {
            word = x.limbs[source] << bitShift;
            // Shifting a 32-bit word by 32 is undefined, hence the test of bitShift.
            if (bitShift && source >= 1)
                word |= x.limbs[source - 1] >> (32 - bitShift);
        }
        x.limbs[i] = word;
    }
    return kBigIntOk;
}

int bigIntShiftRight(RtmfpBigInt& x, size_t bits)
{
    const size_t limbShift = bits / 32, bitShift = bits % 32;
    // Upwards here, because the sources lie above; shifting out all bits leaves zero limbs and the
    // count as it was.
    for (int32_t i = 0; i < x.count; ++i) {
        const size_t source = size_t(i) + limbShift;
        uint32_t word = 0;
        if (source < size_t(x.count)) {
            word = x.limbs[source] >> bitShift;
            if (bitShift && source + 1 < size_t(x.count))
                word |= x.limbs[source + 1] << (32 - bitShift);
        }
        x.limbs[i] = word;
    }
    return kBigIntOk;
}

// Long division with a normalised divisor (quotient limbs estimated from
// the top two limbs and corrected), keeping the remainder.
int bigIntRemainder(RtmfpBigInt& r, const RtmfpBigInt& a, const RtmfpBigInt& b)
{
    const int32_t nb = usedLimbs(b);
    if (nb == 0)
        return kBigIntDivideByZero;
    const int32_t na = usedLimbs(a);
    std::vector<uint32_t> rem(size_t(na) + 1, 0);
    if (na)
        std::memcpy(rem.data(), a.limbs, size_t(na) * 4);
    if (bigIntCompareMagnitude(a, b) >= 0) {
        // Moves the divisor's top bit to bit 31, which keeps the estimated quotient limb at most
        // two too large. The dividend is shifted alike and gets one more limb.
        const int shift = __builtin_clz(b.limbs[nb - 1]);
        std::vector<uint32_t> v(static_cast<size_t>(nb));
        for (int32_t i = nb - 1; i >= 0; --i)
            v[size_t(i)] = shift ? (b.limbs[i] << shift | (i ? b.limbs[i - 1] >> (32 - shift) : 0)) : b.limbs[i];
        std::vector<uint32_t> u(size_t(na) + 1, 0);
        for (int32_t i = na; i >= 0; --i) {
            const uint32_t hi = i < na ? a.limbs[i] : 0;
            const uint32_t lo = i > 0 ? a.limbs[i - 1] : 0;
            u[size_t(i)] = shift ? (hi << shift | lo >> (32 - shift)) : hi;
        }
        for (int32_t j = na - nb; j >= 0; --j) {
            const uint64_t top = uint64_t(u[size_t(j + nb)]) << 32 | u[size_t(j + nb - 1)];
            uint64_t q = top / v[size_t(nb - 1)];
            uint64_t rhat = top % v[size_t(nb - 1)];
            // The second divisor limb corrects the estimate; once rhat passes 32 bits the test can
            // no longer hold.
            while (q >> 32 || (nb >= 2 && q * v[size_t(nb - 2)] > (rhat << 32 | u[size_t(j + nb - 2)]))) {
                --q;
                rhat += v[size_t(nb - 1)];
                if (rhat >> 32)
                    break;
            }
            int64_t borrow = 0;
            uint64_t carry = 0;
            for (int32_t i = 0; i < nb; ++i) {
                const uint64_t p = q * v[size_t(i)] + carry;
                carry = p >> 32;
                const int64_t d = int64_t(u[size_t(i + j)]) - int64_t(uint32_t(p)) - borrow;
                u[size_t(i + j)] = uint32_t(d);
                borrow = d < 0 ? 1 : 0;
            }
            const int64_t d = int64_t(u[size_t(j + nb)]) - int64_t(carry) - borrow;
            u[size_t(j + nb)] = uint32_t(d);
            if (d < 0) {
                // The estimate was one too large: add the divisor back.
                uint64_t c = 0;
                for (int32_t i = 0; i < nb; ++i) {
                    const uint64_t s = uint64_t(u[size_t(i + j)]) + v[size_t(i)] + c;
                    u[size_t(i + j)] = uint32_t(s);
                    c = s >> 32;
                }
                u[size_t(j + nb)] += uint32_t(c);
            }
        }
        std::fill(rem.begin(), rem.end(), 0);
        // The remainder is still scaled by 2^shift, so it is shifted back down.
        for (int32_t i = 0; i < nb; ++i)
            rem[size_t(i)] = shift ? (u[size_t(i)] >> shift | u[size_t(i + 1)] << (32 - shift)) : u[size_t(i)];
        wipeWords(u);
        wipeWords(v);
    }
    if (const int error = bigIntGrow(r, std::max<int32_t>(int32_t(rem.size()), 1)))
        return error;
    setMagnitudeZero(r);
    std::memcpy(r.limbs, rem.data(), rem.size() * 4);
    wipeWords(rem);
    // A negative dividend: its remainder taken from the divisor.
    if (a.sign < 0 && !isZero(r)) {
        RtmfpBigInt positiveB = b;
        positiveB.sign = 1;
        return subtractMagnitudes(r, positiveB, r);
    }
    return kBigIntOk;
}

int bigIntModularPower(RtmfpBigInt& x, const RtmfpBigInt& a, const RtmfpBigInt& e, const RtmfpBigInt& n)
{
    const int32_t limbs = usedLimbs(n);
    // Montgomery reduction needs n to be invertible modulo 2^32, so only odd positive moduli pass.
    if (n.sign < 0 || limbs == 0 || !(n.limbs[0] & 1))
        return kBigIntBadModulus;
    // -n^-1 mod 2^32 by Newton's iteration.
    uint32_t inverse = 1;
    // 1 is right modulo 2, n being odd, and each pass doubles the correct low bits: 1, 2, 4, 8,
    // 16, 32.
    for (int i = 0; i < 5; ++i)
        inverse *= 2 - n.limbs[0] * inverse;
    const uint32_t minusInverse = 0u - inverse;

    RtmfpScopedBigInt base, rr, one;
    // base is a number of its own, so a negative 'a' also ends between 0 and n - 1: -7 modulo 5
    // first leaves 2, then 5 - 2 = 3.
    int error = bigIntRemainder(base.n, a, n);
    // R^2 mod n: 2^(64 limbs) reduced once.
    if (!error)
        error = bigIntSetInt(rr.n, 1);
    if (!error)
        error = bigIntShiftLeft(rr.n, size_t(limbs) * 64);
    if (!error)
        error = bigIntRemainder(rr.n, rr.n, n);
    // montgomeryMultiply reads 'limbs' words of each operand, so shorter values need zero limbs
    // above them.
    if (!error)
        error = bigIntGrow(base.n, limbs) || bigIntGrow(rr.n, limbs) || bigIntGrow(one.n, limbs) ? kBigIntNoMemory : kBigIntOk;
    if (error)
        return error;
    one.n.limbs[0] = 1;

    // Room for the two scratch words of montgomeryMultiply.
    const size_t width = size_t(limbs) + 2;
    const size_t exponentBits = bigIntBitLength(e);
    const int w = windowWidth(exponentBits);
    const size_t tableSize = size_t(1) << (w - 1);
    // Montgomery forms: the odd powers base^1, base^3, ..., the accumulator.
    std::vector<uint32_t> table(tableSize * width, 0), accumulator(width, 0), t(width, 0), square(width, 0);
    // Multiplying by R^2 and dividing by R gives base R mod n, a form that further Montgomery
    // products keep.
    montgomeryMultiply(base.n.limbs, rr.n.limbs, n.limbs, limbs, minusInverse, table.data());
    if (tableSize > 1) {
        montgomeryMultiply(table.data(), table.data(), n.limbs, limbs, minusInverse, square.data());
        for (size_t k = 1; k < tableSize; ++k)
            montgomeryMultiply(&table[(k - 1) * width], square.data(), n.limbs, limbs, minusInverse, &table[k * width]);
    }
    // The accumulator starts at 1 (R mod n in Montgomery form).
    montgomeryMultiply(one.n.limbs, rr.n.limbs, n.limbs, limbs, minusInverse, accumulator.data());

    // The exponent is read from its top bit down; an exponent of 0 skips the loop and the result
    // is 1 mod n.
    size_t bit = exponentBits;
    while (bit > 0) {
        if (!bitOf(e, bit - 1)) {
            montgomeryMultiply(accumulator.data(), accumulator.data(), n.limbs, limbs, minusInverse, t.data());
            accumulator.swap(t);
            --bit;
            continue;
        }
        // The longest window of at most w bits that ends in a one.
        size_t length = std::min<size_t>(size_t(w), bit);
        // With w = 3 and 110 as the next bits, the length falls to 2, the value is 3, and table
        // index 1 holds base^3. The loop ends because the window's first bit is set.
        while (!bitOf(e, bit - length))
            --length;
        uint32_t value = 0;
        for (size_t k = 0; k < length; ++k)
            value = value << 1 | (bitOf(e, bit - 1 - k) ? 1 : 0);
        // One squaring per window bit makes room for the window's power.
        for (size_t k = 0; k < length; ++k) {
            montgomeryMultiply(accumulator.data(), accumulator.data(), n.limbs, limbs, minusInverse, t.data());
            accumulator.swap(t);
        }
        montgomeryMultiply(accumulator.data(), &table[(value >> 1) * width], n.limbs, limbs, minusInverse, t.data());
        accumulator.swap(t);
        bit -= length;
    }
    // Out of Montgomery form.
    montgomeryMultiply(accumulator.data(), one.n.limbs, n.limbs, limbs, minusInverse, t.data());
    // x is written last, so it may be a, e or n.
    error = bigIntGrow(x, limbs);
    if (!error) {
        setMagnitudeZero(x);
        std::memcpy(x.limbs, t.data(), size_t(limbs) * 4);
    }
    // Runs whether or not x could be grown, as these hold values derived from the base and
    // exponent.
    for (auto* v : { &table, &accumulator, &t, &square })
        wipeWords(*v);
    return error;
}
