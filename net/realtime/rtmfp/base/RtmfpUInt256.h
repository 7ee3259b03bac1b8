#pragma once
// Positions on the ring of 2^256 places where a group's peers sit:
// unsigned 256-bit numbers modulo 2^256 (eight 32-bit words, most
// significant first; the byte form is big-endian, as a SHA-256 digest),
// with ring distances, clockwise arcs and fractions of the ring.

#include "net/realtime/rtmfp/base/RtmfpObject.h"

#include <cstdint>

class RtmfpUInt256 : public RtmfpObject {
public:
    RtmfpUInt256() = default;
    RtmfpUInt256(const RtmfpUInt256& other) : RtmfpObject() { assign(other); }
    RtmfpUInt256& operator=(const RtmfpUInt256& other)
    {
        assign(other);
        return *this;
    }

    void assign(const RtmfpUInt256& other);
    void fromBytes(const uint8_t bytes[32]);
    void toBytes(uint8_t bytes[32]) const;
    void setZero();
    void setOne();
    void setHalf();
    void setMax();
    bool isZero() const;

    uint32_t word(int i) const { return m_words[i]; }

    // Outputs may be inputs.
    static void add(const RtmfpUInt256& a, const RtmfpUInt256& b, RtmfpUInt256& out);
    static void negate(const RtmfpUInt256& a, RtmfpUInt256& out);
    static void subtract(const RtmfpUInt256& a, const RtmfpUInt256& b, RtmfpUInt256& out);
    static void shiftRight(const RtmfpUInt256& a, RtmfpUInt256& out);
    static bool lessThan(const RtmfpUInt256& a, const RtmfpUInt256& b);
    static bool equal(const RtmfpUInt256& a, const RtmfpUInt256& b);
    // The shorter way along the ring between a and b.
    static void ringDistance(const RtmfpUInt256& a, const RtmfpUInt256& b, RtmfpUInt256& out);
    // Whether walking up from p reaches r no later than q (ends included).
    static bool inClockwiseArc(const RtmfpUInt256& p, const RtmfpUInt256& q, const RtmfpUInt256& r);
    double toFraction() const;
    static void fromFraction(double x, RtmfpUInt256& out);

private:
    uint32_t m_words[8] {};
};
