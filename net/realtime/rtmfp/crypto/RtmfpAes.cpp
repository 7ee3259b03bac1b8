/*
 * Encrypts and decrypts 16-byte blocks with AES, singly or chained in CBC mode, through lookup
 * tables built on first use. setKey must succeed first: it expands the key into m_roundKeys for
 * one direction and records that direction in m_flags, which the block and CBC methods check
 * before they work. The CBC methods run the block methods over the input and carry the last
 * ciphertext block in the caller's chain, so the object itself does not change between blocks.
 */
#include "net/realtime/rtmfp/crypto/RtmfpAes.h"

#include <cstring>
#include <mutex>

namespace {

// The tables of the 32-bit formulation, derived once from the field
// arithmetic of FIPS-197: the S-box and its inverse, the four forward
// round tables (S-box and MixColumns) and the four inverse ones.
struct Tables {
    uint8_t sbox[256];
    uint8_t inverseSbox[256];
    uint32_t te[4][256];
    uint32_t td[4][256];
};

Tables gTables;
std::once_flag gTablesBuilt;

// Doubling in GF(2^8): a bit shifted out at the top is folded back in, so 0x80 gives 0x1b and 0x57
// gives 0xae.
uint8_t times2(uint8_t x) { return uint8_t(x << 1 ^ (x & 0x80 ? 0x1b : 0)); }

uint8_t multiply(uint8_t a, uint8_t b)
{
    // Shift-and-add with XOR as the addition: for b = 9 (binary 1001) the product is a XOR 8a.
    uint8_t product = 0;
    while (b) {
        if (b & 1)
            product ^= a;
        a = times2(a);
        b >>= 1;
    }
    return product;
}

uint32_t rotateRight8(uint32_t w) { return w >> 8 | w << 24; }

void buildTables()
{
    // The multiplicative inverse by x^254, then the affine transform.
    for (int x = 0; x < 256; ++x) {
        uint8_t inverse = 1;
        if (x == 0) {
            inverse = 0;
        } else {
            uint8_t power = uint8_t(x);
            for (int bit = 0; bit < 8; ++bit) {
                // 254 is 11111110 in binary, so the squares x^2 to x^128 are multiplied in and x
                // itself is not. x^255 is 1 for every non-zero x, which makes x^254 the inverse.
                if (254 >> bit & 1)
                    inverse = multiply(inverse, power);
                power = multiply(power, power);
            }
        }
        uint8_t s = inverse;
        // XOR of the inverse with its four left rotations: x = 1 gives 0x1f here, and 0x7c after
        // the constant.
        for (int shift = 1; shift <= 4; ++shift)
            s ^= uint8_t(inverse << shift | inverse >> (8 - shift));
        s ^= 0x63;
        gTables.sbox[x] = s;
        gTables.inverseSbox[s] = uint8_t(x);
    }
    // A second pass, because inverseSbox is filled in scattered order and is complete only after
    // the first.
    for (int x = 0; x < 256; ++x) {
        const uint8_t s = gTables.sbox[x], i = gTables.inverseSbox[x];
        uint32_t forward = uint32_t(times2(s)) << 24 | uint32_t(s) << 16 | uint32_t(s) << 8 | uint32_t(times2(s) ^ s);
        uint32_t inverse = uint32_t(multiply(i, 14)) << 24 | uint32_t(multiply(i, 9)) << 16 | uint32_t(multiply(i, 13)) << 8 | multiply(i, 11);
        // Each later table is the one before rotated by a byte: te[0][0] is 0xc66363a5 and
        // te[1][0] is 0xa5c66363.
        for (int t = 0; t < 4; ++t) {
            gTables.te[t][x] = forward;
            gTables.td[t][x] = inverse;
            forward = rotateRight8(forward);
            inverse = rotateRight8(inverse);
        }
    }
}

const Tables& tables()
{
    // Threads racing on the first use wait for one build; afterwards the tables are only read.
    std::call_once(gTablesBuilt, buildTables);
    return gTables;
}

uint32_t load(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

void store(uint8_t* p, uint32_t w)
{
    p[0] = uint8_t(w >> 24);
    p[1] = uint8_t(w >> 16);
    p[2] = uint8_t(w >> 8);
    p[3] = uint8_t(w);
}

uint32_t subWord(const Tables& t, uint32_t w)
{
    return uint32_t(t.sbox[w >> 24]) << 24 | uint32_t(t.sbox[w >> 16 & 0xff]) << 16 | uint32_t(t.sbox[w >> 8 & 0xff]) << 8 | t.sbox[w & 0xff];
}

// InvMixColumns of a round-key word: the inverse tables undo the S-box the
// forward S-box applies first.
uint32_t inverseMixColumns(const Tables& t, uint32_t w)
{
    return t.td[0][t.sbox[w >> 24]] ^ t.td[1][t.sbox[w >> 16 & 0xff]] ^ t.td[2][t.sbox[w >> 8 & 0xff]] ^ t.td[3][t.sbox[w & 0xff]];
}

}

RtmfpAes::~RtmfpAes()
{
    // Volatile writes, so the clearing is not dropped as dead stores to an object about to vanish.
    volatile uint8_t* wipe = reinterpret_cast<volatile uint8_t*>(m_roundKeys);
    for (size_t i = 0; i < sizeof m_roundKeys; ++i)
        wipe[i] = 0;
}

int RtmfpAes::setKey(const uint8_t* key, int sizeCode, bool decrypt)
{
    if (!key || sizeCode < 0 || sizeCode > 2)
        return 0;
    const Tables& t = tables();
    // Drops kKeySet until the new schedule is complete; the argument check comes first so that a
    // refused call keeps the old key.
    m_flags = uint8_t(decrypt ? 0 : kEncryptSchedule);
    // Size codes 0, 1 and 2 give 4, 6 and 8 key words, 10, 12 and 14 rounds, and 44, 52 and 60
    // schedule words; the last fills both w and m_roundKeys.
    const int nk = 4 + 2 * sizeCode;
    const int rounds = nk + 6;
    const int words = 4 * (rounds + 1);
    uint32_t w[60];
    for (int i = 0; i < nk; ++i)
        w[i] = load(key + 4 * i);
    uint32_t rcon = 1;
    for (int i = nk; i < words; ++i) {
        uint32_t temp = w[i - 1];
        if (i % nk == 0) {
            // Once per key length the word is rotated by a byte, substituted and given the round
            // constant in its top byte.
            temp = subWord(t, temp << 8 | temp >> 24) ^ rcon << 24;
            rcon = times2(uint8_t(rcon));
        } else if (nk == 8 && i % nk == 4) {
            // 256-bit keys alone take an extra substitution halfway through each eight words.
            temp = subWord(t, temp);
        }
        w[i] = w[i - nk] ^ temp;
    }
    if (decrypt) {
        // Round keys go in reverse order: for 10 rounds, r = 0 takes w[40..43] and r = 10 takes
        // w[0..3]. The inner ones pass through InvMixColumns so that decryptBlock can add them
        // after its table step, which has already mixed the state.
        for (int r = 0; r <= rounds; ++r)
            for (int c = 0; c < 4; ++c) {
                const uint32_t word = w[4 * (rounds - r) + c];
                m_roundKeys[4 * r + c] = (r == 0 || r == rounds) ? word : inverseMixColumns(t, word);
            }
    } else {
        std::memcpy(m_roundKeys, w, size_t(words) * sizeof(uint32_t));
    }
    m_rounds = rounds;
    if (m_rounds)
        m_flags |= kKeySet;
    return 1;
}

int RtmfpAes::isDecryptKey() const { return (m_flags & kKeySet) && !(m_flags & kEncryptSchedule) ? 1 : 0; }

int RtmfpAes::encryptBlock(const uint8_t in[16], uint8_t out[16]) const
{
    if (!in || !out || !(m_flags & kKeySet) || !(m_flags & kEncryptSchedule))
        return 0;
    const Tables& t = tables();
    const uint32_t* rk = m_roundKeys;
    // The whole block is loaded before anything is stored, so in and out may be the same buffer.
    uint32_t s0 = load(in) ^ rk[0], s1 = load(in + 4) ^ rk[1], s2 = load(in + 8) ^ rk[2], s3 = load(in + 12) ^ rk[3];
    for (int r = 1; r < m_rounds; ++r) {
        rk += 4;
        const uint32_t t0 = t.te[0][s0 >> 24] ^ t.te[1][s1 >> 16 & 0xff] ^ t.te[2][s2 >> 8 & 0xff] ^ t.te[3][s3 & 0xff] ^ rk[0];
        const uint32_t t1 = t.te[0][s1 >> 24] ^ t.te[1][s2 >> 16 & 0xff] ^ t.te[2][s3 >> 8 & 0xff] ^ t.te[3][s0 & 0xff] ^ rk[1];
        const uint32_t t2 = t.te[0][s2 >> 24] ^ t.te[1][s3 >> 16 & 0xff] ^ t.te[2][s0 >> 8 & 0xff] ^ t.te[3][s1 & 0xff] ^ rk[2];
        const uint32_t t3 = t.te[0][s3 >> 24] ^ t.te[1][s0 >> 16 & 0xff] ^ t.te[2][s1 >> 8 & 0xff] ^ t.te[3][s2 & 0xff] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    // The last round has no MixColumns, hence the plain S-box.
    auto last = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
        return (uint32_t(t.sbox[a >> 24]) << 24 | uint32_t(t.sbox[b >> 16 & 0xff]) << 16 | uint32_t(t.sbox[c >> 8 & 0xff]) << 8 | t.sbox[d & 0xff]) ^ k;
    };
    store(out, last(s0, s1, s2, s3, rk[0]));
    store(out + 4, last(s1, s2, s3, s0, rk[1]));
    store(out + 8, last(s2, s3, s0, s1, rk[2]));
    store(out + 12, last(s3, s0, s1, s2, rk[3]));
    return 1;
}

int RtmfpAes::decryptBlock(const uint8_t in[16], uint8_t out[16]) const
{
    if (!in || !out || !(m_flags & kKeySet) || (m_flags & kEncryptSchedule))
        return 0;
    const Tables& t = tables();
    const uint32_t* rk = m_roundKeys;
    uint32_t s0 = load(in) ^ rk[0], s1 = load(in + 4) ^ rk[1], s2 = load(in + 8) ^ rk[2], s3 = load(in + 12) ^ rk[3];
    for (int r = 1; r < m_rounds; ++r) {
        rk += 4;
        // The column indices step backwards (s0, s3, s2, s1) to undo the row shift of encryption.
        const uint32_t t0 = t.td[0][s0 >> 24] ^ t.td[1][s3 >> 16 & 0xff] ^ t.td[2][s2 >> 8 & 0xff] ^ t.td[3][s1 & 0xff] ^ rk[0];
        const uint32_t t1 = t.td[0][s1 >> 24] ^ t.td[1][s0 >> 16 & 0xff] ^ t.td[2][s3 >> 8 & 0xff] ^ t.td[3][s2 & 0xff] ^ rk[1];
        const uint32_t t2 = t.td[0][s2 >> 24] ^ t.td[1][s1 >> 16 & 0xff] ^ t.td[2][s0 >> 8 & 0xff] ^ t.td[3][s3 & 0xff] ^ rk[2];
        const uint32_t t3 = t.td[0][s3 >> 24] ^ t.td[1][s2 >> 16 & 0xff] ^ t.td[2][s1 >> 8 & 0xff] ^ t.td[3][s0 & 0xff] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    auto last = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
        return (uint32_t(t.inverseSbox[a >> 24]) << 24 | uint32_t(t.inverseSbox[b >> 16 & 0xff]) << 16 | uint32_t(t.inverseSbox[c >> 8 & 0xff]) << 8 |
                t.inverseSbox[d & 0xff]) ^
               k;
    };
    store(out, last(s0, s3, s2, s1, rk[0]));
    store(out + 4, last(s1, s0, s3, s2, rk[1]));
    store(out + 8, last(s2, s1, s0, s3, rk[2]));
    store(out + 12, last(s3, s2, s1, s0, rk[3]));
    return 1;
}

int RtmfpAes::cbcEncrypt(uint8_t chain[16], const uint8_t* in, size_t blocks, uint8_t* out) const
{
    if (!chain || !in || !out || !(m_flags & kKeySet) || !(m_flags & kEncryptSchedule))
        return 0;
    for (size_t b = 0; b < blocks; ++b) {
        // The XOR goes to a local block, which lets 'out' be the same buffer as 'in'.
        uint8_t block[16];
        for (int i = 0; i < 16; ++i)
            block[i] = in[16 * b + size_t(i)] ^ chain[i];
        encryptBlock(block, out + 16 * b);
        std::memcpy(chain, out + 16 * b, 16);
    }
    return 1;
}

int RtmfpAes::cbcDecrypt(uint8_t chain[16], const uint8_t* in, size_t blocks, uint8_t* out) const
{
    if (!chain || !in || !out || !(m_flags & kKeySet) || (m_flags & kEncryptSchedule))
        return 0;
    for (size_t b = 0; b < blocks; ++b) {
        decryptBlock(in + 16 * b, out + 16 * b);
        for (int i = 0; i < 16; ++i)
            out[16 * b + size_t(i)] ^= chain[i];
        // Ciphertext is read again here, after 'out' was written; in-place use would chain the
        // plaintext instead.
        std::memcpy(chain, in + 16 * b, 16);
    }
    return 1;
}
