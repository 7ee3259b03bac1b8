/*
 * Derives the AES S-box and four lookup tables at compile time, then uses them to expand a 16-byte
 * key and encrypt single blocks. aesExpandKey128 has to run first, since aesEncryptBlock reads the
 * 44 words it fills. The cipher state is four big-endian column words, so loads, tables, round
 * keys and stores must agree on that byte order.
 */
#include "storage/sql/codec/Aes128.h"

#include <array>
#include <cstddef>

namespace storage::sql {

namespace {

// Doubles x in GF(2^8): a bit shifted out of the top is folded back as 0x1b, so 0x80 becomes 0x1b.
constexpr uint8_t xtime(uint8_t x)
{
    return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1b : 0));
}

constexpr uint8_t rotl8(uint8_t x, int n)
{
    return static_cast<uint8_t>((x << n) | (x >> (8 - n)));
}

// The S-box from its definition: the multiplicative inverse in GF(2^8)
// followed by the affine map. Inverses come from the powers of the
// generator 3, so the table costs 256 steps at compile time.
constexpr std::array<uint8_t, 256> makeSbox()
{
    std::array<uint8_t, 256> power{};
    std::array<uint8_t, 256> log{};
    uint8_t x = 1;
    // The powers of 3 repeat after 255 steps, so each nonzero byte gets its logarithm exactly
    // once.
    for (int i = 0; i < 255; ++i) {
        power[static_cast<std::size_t>(i)] = x;
        log[x] = static_cast<uint8_t>(i);
        // x ^ 2x is 3x in this field, the next power of the generator.
        x = static_cast<uint8_t>(x ^ xtime(x));
    }
    std::array<uint8_t, 256> sbox{};
    for (int v = 0; v < 256; ++v) {
        // The inverse of 3^k is 3^(255-k). The modulo matters for v = 1, whose log is 0: it must
        // read power[0], as power[255] is never filled. Zero has no inverse and stays 0, giving
        // S-box entry 0x63.
        uint8_t inverse = v == 0 ? 0 : power[static_cast<std::size_t>((255 - log[static_cast<std::size_t>(v)]) % 255)];
        sbox[static_cast<std::size_t>(v)] = static_cast<uint8_t>(inverse ^ rotl8(inverse, 1) ^ rotl8(inverse, 2) ^
                                                            rotl8(inverse, 3) ^ rotl8(inverse, 4) ^ 0x63);
    }
    return sbox;
}

constexpr std::array<uint8_t, 256> kSbox = makeSbox();
static_assert(kSbox[0x00] == 0x63 && kSbox[0x01] == 0x7c && kSbox[0x53] == 0xed && kSbox[0xff] == 0x16);

// n must be 1 to 31, because 0 would shift by the full 32 bits, which is undefined.
constexpr uint32_t rotr32(uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

// Te0[x] is the MixColumns column of S[x] in the first row: (2s, s, s, 3s);
// Te1..Te3 are its byte rotations.
struct Tables {
    std::array<uint32_t, 256> te0{}, te1{}, te2{}, te3{};
};

constexpr Tables makeTables()
{
    Tables t;
    for (std::size_t i = 0; i < 256; ++i) {
        uint8_t s = kSbox[i];
        uint8_t s2 = xtime(s);
        uint8_t s3 = static_cast<uint8_t>(s2 ^ s);
        // For i = 0, s is 0x63, s2 0xc6 and s3 0xa5, so the word is 0xc66363a5 and te1 holds
        // 0xa5c66363.
        uint32_t word = (uint32_t(s2) << 24) | (uint32_t(s) << 16) | (uint32_t(s) << 8) | uint32_t(s3);
        t.te0[i] = word;
        t.te1[i] = rotr32(word, 8);
        t.te2[i] = rotr32(word, 16);
        t.te3[i] = rotr32(word, 24);
    }
    return t;
}

constexpr Tables kTables = makeTables();

inline uint32_t loadBigEndian(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void storeBigEndian(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

inline uint32_t subWord(uint32_t w)
{
    return (uint32_t(kSbox[w >> 24]) << 24) | (uint32_t(kSbox[(w >> 16) & 0xff]) << 16) |
           (uint32_t(kSbox[(w >> 8) & 0xff]) << 8) | uint32_t(kSbox[w & 0xff]);
}

}  // namespace

void aesExpandKey128(const uint8_t key[16], uint32_t roundKeys[kAesRoundKeyWords])
{
    static constexpr uint8_t kRcon[10] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1b, 0x36};
    for (int i = 0; i < 4; ++i)
        roundKeys[i] = loadBigEndian(key + 4 * i);
    // Words at multiples of four also get a rotation, substitution and round constant: i = 4 uses
    // kRcon[0], i = 40 the last, kRcon[9].
    for (int i = 4; i < kAesRoundKeyWords; ++i) {
        uint32_t temp = roundKeys[i - 1];
        if (i % 4 == 0)
            temp = subWord((temp << 8) | (temp >> 24)) ^ (uint32_t(kRcon[i / 4 - 1]) << 24);
        roundKeys[i] = roundKeys[i - 4] ^ temp;
    }
}

void aesEncryptBlock(const uint32_t roundKeys[kAesRoundKeyWords], const uint8_t in[16], uint8_t out[16])
{
    const Tables& t = kTables;
    uint32_t s0 = loadBigEndian(in) ^ roundKeys[0];
    uint32_t s1 = loadBigEndian(in + 4) ^ roundKeys[1];
    uint32_t s2 = loadBigEndian(in + 8) ^ roundKeys[2];
    uint32_t s3 = loadBigEndian(in + 12) ^ roundKeys[3];
    for (int round = 1; round < 10; ++round) {
        const uint32_t* rk = roundKeys + 4 * round;
        // Taking each row's byte from the next column along performs ShiftRows within the lookups.
        uint32_t t0 = t.te0[s0 >> 24] ^ t.te1[(s1 >> 16) & 0xff] ^ t.te2[(s2 >> 8) & 0xff] ^ t.te3[s3 & 0xff] ^ rk[0];
        uint32_t t1 = t.te0[s1 >> 24] ^ t.te1[(s2 >> 16) & 0xff] ^ t.te2[(s3 >> 8) & 0xff] ^ t.te3[s0 & 0xff] ^ rk[1];
        uint32_t t2 = t.te0[s2 >> 24] ^ t.te1[(s3 >> 16) & 0xff] ^ t.te2[(s0 >> 8) & 0xff] ^ t.te3[s1 & 0xff] ^ rk[2];
        uint32_t t3 = t.te0[s3 >> 24] ^ t.te1[(s0 >> 16) & 0xff] ^ t.te2[(s1 >> 8) & 0xff] ^ t.te3[s2 & 0xff] ^ rk[3];
        // Each new column depends on all four old ones, so none is replaced until t3 is done.
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    // The last round has no MixColumns: SubBytes and ShiftRows only.
    const uint32_t* rk = roundKeys + 40;
    auto lastWord = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        return (uint32_t(kSbox[a >> 24]) << 24) | (uint32_t(kSbox[(b >> 16) & 0xff]) << 16) |
               (uint32_t(kSbox[(c >> 8) & 0xff]) << 8) | uint32_t(kSbox[d & 0xff]);
    };
    // The input is entirely in s0 to s3 by now, which is why out may overlap in.
    storeBigEndian(out, lastWord(s0, s1, s2, s3) ^ rk[0]);
    storeBigEndian(out + 4, lastWord(s1, s2, s3, s0) ^ rk[1]);
    storeBigEndian(out + 8, lastWord(s2, s3, s0, s1) ^ rk[2]);
    storeBigEndian(out + 12, lastWord(s3, s0, s1, s2) ^ rk[3]);
}

}  // namespace storage::sql
