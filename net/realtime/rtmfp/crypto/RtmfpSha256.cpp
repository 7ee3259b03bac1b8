/*
 * Hashes a byte stream 64 bytes at a time and builds HMAC and the packet checksum beside it. Input
 * gathers in m_block, compress() folds each full block into m_state, and result() adds the padding
 * and length before writing the digest. The HMAC class keeps two contexts that have already taken
 * in the padded key and copies them for each message, so the key is processed once. One message is
 * setKey() or restart(), then any number of update() calls, then final().
 */
#include "net/realtime/rtmfp/crypto/RtmfpSha256.h"

#include <cstring>

namespace {

constexpr uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be,
    0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa,
    0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85,
    0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3,
    0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f,
    0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr uint32_t kInitialHash[8] = { 0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19 };

uint32_t rotr(uint32_t x, int n) { return x >> n | x << (32 - n); }

// Writes through a volatile pointer, so the compiler can't drop the clearing of a buffer that is
// never read again.
void wipe(void* bytes, size_t length)
{
    volatile uint8_t* p = static_cast<volatile uint8_t*>(bytes);
    for (size_t i = 0; i < length; ++i)
        p[i] = 0;
}

}

RtmfpSha256::~RtmfpSha256() { wipe(m_block, sizeof m_block); }

RtmfpSha256* RtmfpSha256::reset()
{
    std::memcpy(m_state, kInitialHash, sizeof m_state);
    m_lengthLow = m_lengthHigh = 0;
    m_blockIndex = 0;
    std::memset(m_block, 0, sizeof m_block);
    m_computed = m_corrupted = false;
    return this;
}

// Folds the 64 bytes of m_block into m_state and sets the index back to 0. The old bytes stay in
// the block: later input overwrites them, and result() zeroes what input did not reach.
void RtmfpSha256::compress()
{
    uint32_t w[64];
    for (int t = 0; t < 16; ++t)
        w[t] = uint32_t(m_block[4 * t]) << 24 | uint32_t(m_block[4 * t + 1]) << 16 | uint32_t(m_block[4 * t + 2]) << 8 | m_block[4 * t + 3];
    // Each later word mixes four earlier ones, the nearest two back and the furthest sixteen back,
    // so the first sixteen must be loaded before this loop. Sums wrap modulo 2^32, as the
    // algorithm requires.
    for (int t = 16; t < 64; ++t) {
        const uint32_t s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
        const uint32_t s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3], e = m_state[4], f = m_state[5], g = m_state[6], h = m_state[7];
    for (int t = 0; t < 64; ++t) {
        const uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRoundConstants[t] + w[t];
        const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // The rounds' outcome is added to the previous state rather than replacing it, which chains
    // this block to those before it.
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    m_state[4] += e;
    m_state[5] += f;
    m_state[6] += g;
    m_state[7] += h;
    m_blockIndex = 0;
}

// A zero length succeeds before any other check, so null bytes with length 0 are accepted even on
// a finished or corrupted context.
int RtmfpSha256::input(const void* bytes, size_t length)
{
    if (length == 0)
        return 1;
    if (!bytes || m_corrupted)
        return 0;
    if (m_computed) {
        m_corrupted = true;
        return 0;
    }
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < length; ++i) {
        m_block[m_blockIndex++] = p[i];
        m_lengthLow += 8;
        // The low word counts bits in steps of 8, so it lands exactly on 0 when it wraps, after
        // 2^29 bytes, and the carry goes to the high word.
        if (m_lengthLow == 0)
            ++m_lengthHigh;
        if (m_blockIndex == 64)
            compress();
    }
    return 1;
}

// Padding happens on the first call only. Later calls write the same digest again from m_state,
// which stays in place while the block and length are cleared.
int RtmfpSha256::result(uint8_t digest[kSha256DigestBytes])
{
    if (!digest || m_corrupted)
        return 0;
    if (!m_computed) {
        m_block[m_blockIndex++] = 0x80;
        // The last 8 bytes of the final block hold the bit length. With 55 bytes pending the 0x80
        // brings the index to 56 and all fits in one block; with 56 it becomes 57, so this block
        // is zero-filled and compressed and the length goes into another.
        if (m_blockIndex > 56) {
            std::memset(m_block + m_blockIndex, 0, size_t(64 - m_blockIndex));
            compress();
        }
        std::memset(m_block + m_blockIndex, 0, size_t(56 - m_blockIndex));
        for (int i = 0; i < 4; ++i) {
            m_block[56 + i] = uint8_t(m_lengthHigh >> (24 - 8 * i));
            m_block[60 + i] = uint8_t(m_lengthLow >> (24 - 8 * i));
        }
        compress();
        wipe(m_block, sizeof m_block);
        m_lengthLow = m_lengthHigh = 0;
        m_computed = true;
    }
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 4; ++k)
            digest[4 * i + k] = uint8_t(m_state[i] >> (24 - 8 * k));
    return 1;
}

// Copies a context in mid-stream, flags included, so the target's own finished or corrupted state
// is replaced by the source's.
int RtmfpSha256::copyFrom(const RtmfpSha256* other)
{
    if (!other || other->m_corrupted)
        return 0;
    std::memcpy(m_state, other->m_state, sizeof m_state);
    m_lengthLow = other->m_lengthLow;
    m_lengthHigh = other->m_lengthHigh;
    m_blockIndex = other->m_blockIndex;
    std::memcpy(m_block, other->m_block, sizeof m_block);
    m_computed = other->m_computed;
    m_corrupted = other->m_corrupted;
    return 1;
}

bool sha256Digest(const void* bytes, size_t length, uint8_t digest[kSha256DigestBytes])
{
    if (!digest || (!bytes && length > 0))
        return false;
    RtmfpSha256 context;
    return context.input(bytes, length) && context.result(digest);
}

int RtmfpHmacSha256::setKey(const void* key, size_t length)
{
    if (!key && length > 0)
        return 0;
    uint8_t block[64] = {};
    // A key of exactly 64 bytes is used as it is. A longer one leaves its 32-byte digest at the
    // start of the block, and like a short key it is followed by zeros.
    if (length > 64)
        sha256Digest(key, length, block);
    else if (length)
        std::memcpy(block, key, length);
    uint8_t pad[64];
    for (int i = 0; i < 64; ++i)
        pad[i] = block[i] ^ 0x36;
    int ok = m_inner.reset()->input(pad, 64);
    for (int i = 0; i < 64; ++i)
        pad[i] = block[i] ^ 0x5c;
    ok = ok && m_outer.reset()->input(pad, 64);
    wipe(block, sizeof block);
    wipe(pad, sizeof pad);
    // The working context starts as a copy of the keyed inner one, so the first message needs no
    // restart().
    return ok && m_working.copyFrom(&m_inner);
}

int RtmfpHmacSha256::update(const void* bytes, size_t length) { return m_working.input(bytes, length); }

// Hashes the inner digest in a local copy of m_outer, which leaves the keyed original unchanged
// for later messages. m_working is finished here, so restart() must come before the next update().
int RtmfpHmacSha256::final(uint8_t code[kSha256DigestBytes])
{
    if (!code)
        return 0;
    RtmfpSha256 outer;
    uint8_t inner[kSha256DigestBytes];
    const int ok = outer.copyFrom(&m_outer) && m_working.result(inner) && outer.input(inner, sizeof inner) && outer.result(code);
    wipe(inner, sizeof inner);
    return ok;
}

int RtmfpHmacSha256::restart() { return m_working.copyFrom(&m_inner); }

bool hmacSha256(const void* key, size_t keyLength, const void* bytes, size_t length, uint8_t code[kSha256DigestBytes])
{
    RtmfpHmacSha256 hmac;
    return hmac.setKey(key, keyLength) && hmac.update(bytes, length) && hmac.final(code);
}

uint16_t internetChecksum(const void* bytes, size_t length)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 1 < length; i += 2)
        sum += uint32_t(p[i]) << 8 | p[i + 1];
    // An example: bytes 01 02 03 give 0x0102 + 0x03 = 0x0105, and the complement returned is
    // 0xfefa.
    if (length % 2)
        sum += p[length - 1];
    sum = (sum >> 16) + (sum & 0xffff);
    // The first fold can carry again: 0x1ffff becomes 1 + 0xffff = 0x10000. Adding that carry
    // gives 0x10001, whose low 16 bits are the folded sum.
    sum += sum >> 16;
    return uint16_t(~sum);
}
