#pragma once
// SHA-256 (FIPS 180-4) as a running context and in one shot, and HMAC over
// it (RFC 2104) keeping the keyed inner and outer contexts, so that a new
// message under the same key costs one context copy.

#include "net/realtime/rtmfp/base/RtmfpObject.h"

#include <cstddef>
#include <cstdint>

constexpr size_t kSha256DigestBytes = 32;

class RtmfpSha256 : public RtmfpObject {
public:
    RtmfpSha256() { reset(); }
    ~RtmfpSha256() override;

    RtmfpSha256* reset();
    // Fails for null bytes of a non-zero length, and for any input after the
    // digest was finished (which corrupts the context for good).
    int input(const void* bytes, size_t length);
    // Finishes the digest (once) and writes it; fails on a corrupted
    // context or a null output.
    int result(uint8_t digest[kSha256DigestBytes]);
    // Fails for a null or corrupted source.
    int copyFrom(const RtmfpSha256* other);

    bool corrupted() const { return m_corrupted; }

private:
    void compress();

    uint32_t m_state[8];
    uint32_t m_lengthLow;
    uint32_t m_lengthHigh;
    int16_t m_blockIndex;
    uint8_t m_block[64];
    bool m_computed;
    bool m_corrupted;
};

// False without an output or with null bytes of a non-zero length.
bool sha256Digest(const void* bytes, size_t length, uint8_t digest[kSha256DigestBytes]);

class RtmfpHmacSha256 : public RtmfpObject {
public:
    // Keys longer than 64 bytes are replaced by their digest.
    int setKey(const void* key, size_t length);
    int update(const void* bytes, size_t length);
    int final(uint8_t code[kSha256DigestBytes]);
    // Another message under the same key.
    int restart();

private:
    RtmfpSha256 m_inner;
    RtmfpSha256 m_outer;
    RtmfpSha256 m_working;
};

bool hmacSha256(const void* key, size_t keyLength, const void* bytes, size_t length, uint8_t code[kSha256DigestBytes]);

// The 16-bit ones'-complement sum of big-endian words; an odd last byte is
// added as the low byte.
uint16_t internetChecksum(const void* bytes, size_t length);
