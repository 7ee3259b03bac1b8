/*
 * Does arithmetic modulo 2^256 on eight words, with word 0 the highest. Subtraction is built from
 * add and negate, and the ring functions from subtraction, so wrapping past zero needs no special
 * case.
 */
#include "net/realtime/rtmfp/base/RtmfpUInt256.h"

#include <cmath>

void RtmfpUInt256::assign(const RtmfpUInt256& other)
{
    for (int i = 0; i < 8; ++i)
        m_words[i] = other.m_words[i];
}

void RtmfpUInt256::fromBytes(const uint8_t bytes[32])
{
    for (int i = 0; i < 8; ++i)
        m_words[i] = uint32_t(bytes[4 * i]) << 24 | uint32_t(bytes[4 * i + 1]) << 16 | uint32_t(bytes[4 * i + 2]) << 8 | bytes[4 * i + 3];
}

void RtmfpUInt256::toBytes(uint8_t bytes[32]) const
{
    for (int i = 0; i < 8; ++i) {
        bytes[4 * i] = uint8_t(m_words[i] >> 24);
        bytes[4 * i + 1] = uint8_t(m_words[i] >> 16);
        bytes[4 * i + 2] = uint8_t(m_words[i] >> 8);
        bytes[4 * i + 3] = uint8_t(m_words[i]);
    }
}

void RtmfpUInt256::setZero()
{
    for (uint32_t& w : m_words)
        w = 0;
}

void RtmfpUInt256::setOne()
{
    setZero();
    m_words[7] = 1;
}

void RtmfpUInt256::setHalf()
{
    setZero();
    m_words[0] = 0x80000000u;
}

void RtmfpUInt256::setMax()
{
    for (uint32_t& w : m_words)
        w = 0xFFFFFFFFu;
}

bool RtmfpUInt256::isZero() const
{
    for (uint32_t w : m_words)
        if (w)
            return false;
    return true;
}

void RtmfpUInt256::add(const RtmfpUInt256& a, const RtmfpUInt256& b, RtmfpUInt256& out)
{
    uint64_t carry = 0;
    for (int i = 7; i >= 0; --i) {
        const uint64_t sum = uint64_t(a.m_words[i]) + b.m_words[i] + carry;
        // Both inputs' word i is read before it is written, so out may be a or b. The carry out of
        // word 0 is dropped, which is the reduction modulo 2^256.
        out.m_words[i] = uint32_t(sum);
        carry = sum >> 32;
    }
}

// Two's complement: invert and add one. Zero gives zero, as the carry runs off the top.
void RtmfpUInt256::negate(const RtmfpUInt256& a, RtmfpUInt256& out)
{
    RtmfpUInt256 complement, one;
    for (int i = 0; i < 8; ++i)
        complement.m_words[i] = ~a.m_words[i];
    one.setOne();
    add(complement, one, out);
}

void RtmfpUInt256::subtract(const RtmfpUInt256& a, const RtmfpUInt256& b, RtmfpUInt256& out)
{
    RtmfpUInt256 negated;
    negate(b, negated);
    add(a, negated, out);
}

void RtmfpUInt256::shiftRight(const RtmfpUInt256& a, RtmfpUInt256& out)
{
    uint32_t carry = 0;
    for (int i = 0; i < 8; ++i) {
        // Read before the write, as out may be a. The lowest bit moves to the top of the next
        // word: words 1, 0 become 0, 0x80000000.
        const uint32_t w = a.m_words[i];
        out.m_words[i] = w >> 1 | carry;
        carry = w << 31;
    }
}

bool RtmfpUInt256::lessThan(const RtmfpUInt256& a, const RtmfpUInt256& b)
{
    for (int i = 0; i < 8; ++i)
        if (a.m_words[i] != b.m_words[i])
            return a.m_words[i] < b.m_words[i];
    return false;
}

bool RtmfpUInt256::equal(const RtmfpUInt256& a, const RtmfpUInt256& b)
{
    for (int i = 0; i < 8; ++i)
        if (a.m_words[i] != b.m_words[i])
            return false;
    return true;
}

void RtmfpUInt256::ringDistance(const RtmfpUInt256& a, const RtmfpUInt256& b, RtmfpUInt256& out)
{
    subtract(a, b, out);
    // A top bit set means at least half the ring, so the other way is no longer. For a = 1, b = 3
    // the difference is 2^256 - 2, and negating gives 2. Exactly half negates to itself.
    if (out.m_words[0] & 0x80000000u)
        negate(out, out);
}

bool RtmfpUInt256::inClockwiseArc(const RtmfpUInt256& p, const RtmfpUInt256& q, const RtmfpUInt256& r)
{
    // Measuring both from p removes the wrap: with p = 2^256 - 1, q = 2, r = 1 the distances are 3
    // to q and 2 to r, so r lies inside. When p equals q, only that point does.
    RtmfpUInt256 toR, toQ;
    subtract(r, p, toR);
    subtract(q, p, toQ);
    return !lessThan(toQ, toR);
}

double RtmfpUInt256::toFraction() const
{
    double x = 0;
    // Starts at the lowest word so small parts add up before rounding. The result is rounded to a
    // double, so the maximum value gives exactly 1.
    for (int i = 7; i >= 0; --i)
        x = (x + m_words[i]) * 0x1p-32;
    return x;
}

void RtmfpUInt256::fromFraction(double x, RtmfpUInt256& out)
{
    // Written this way so that NaN also becomes zero.
    if (!(x > 0)) {
        out.setZero();
        return;
    }
    if (x >= 1) {
        out.setMax();
        return;
    }
    for (int i = 0; i < 8; ++i) {
        const double scaled = x * 0x1p32;
        const double f = std::floor(scaled);
        out.m_words[i] = uint32_t(f);
        // The fraction left over feeds the next word; 0.5 gives 0x80000000, then zeros.
        x = scaled - f;
    }
}
