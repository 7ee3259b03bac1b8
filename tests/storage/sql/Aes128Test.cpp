/*
 * Checks the AES-128 block cipher, and the codec key set-up that goes with it, against fixed
 * answers. Keys and blocks are written as hex text, turned into bytes, run through key expansion
 * and then one block encryption, and the result goes back to hex for comparison. Expansion has to
 * come first, because the encryption is given round keys and not the key. The last test covers
 * keys that are short, long or absent.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "storage/sql/codec/Aes128.h"
#include "storage/sql/codec/PageCodec.h"

namespace storage::sql {
namespace {

std::string hex(const uint8_t* bytes, size_t n)
{
    std::string out;
    char two[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        out += two;
    }
    return out;
}

// Stops at the terminating zero, so the text must hold an even number of digits and out needs room
// for half as many bytes: 32 digits fill a 16-byte key.
void unhex(const char* text, uint8_t* out)
{
    for (size_t i = 0; text[2 * i]; ++i) {
        unsigned v = 0;
        std::sscanf(text + 2 * i, "%2x", &v);
        out[i] = static_cast<uint8_t>(v);
    }
}

std::string encrypt(const char* keyHex, const char* plainHex)
{
    uint8_t key[16], in[16], out[16];
    uint32_t rk[kAesRoundKeyWords];
    unhex(keyHex, key);
    unhex(plainHex, in);
    aesExpandKey128(key, rk);
    aesEncryptBlock(rk, in, out);
    return hex(out, 16);
}

TEST(Aes128, KnownAnswers)
{
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        // FIPS-197 appendix C.1.
        {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        // FIPS-197 appendix B.
        {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
        // SP 800-38A F.1.1, ECB-AES128, the four blocks.
        {"2b7e151628aed2a6abf7158809cf4f3c", "6bc1bee22e409f96e93d7e117393172a", "3ad77bb40d7a3660a89ecaf32466ef97"},
        {"2b7e151628aed2a6abf7158809cf4f3c", "ae2d8a571e03ac9c9eb76fac45af8e51", "f5d3d58503b9699de785895a96fdbaaf"},
        {"2b7e151628aed2a6abf7158809cf4f3c", "30c81c46a35ce411e5fbc1191a0a52ef", "43b1cd7f598ece23881b00e3ed030688"},
        {"2b7e151628aed2a6abf7158809cf4f3c", "f69f2445df4f9b17ad2b417be66c3710", "7b0c785e27e8ad3f8223207104725dd4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encrypt(c.key, c.plain), c.cipher) << c.plain;
}

TEST(Aes128, KeyExpansionLastWordsMatchTheStandard)
{
    // FIPS-197 A.1: w[40..43] of the key 2b7e1516...
    uint8_t key[16];
    uint32_t rk[kAesRoundKeyWords];
    unhex("2b7e151628aed2a6abf7158809cf4f3c", key);
    aesExpandKey128(key, rk);
    // Words carry their first byte on top. Word 4 is the first derived one, since words 0 to 3 are
    // the key itself.
    EXPECT_EQ(rk[4], 0xa0fafe17u);
    EXPECT_EQ(rk[40], 0xd014f9a8u);
    EXPECT_EQ(rk[41], 0xc9ee2589u);
    EXPECT_EQ(rk[42], 0xe13f0cc8u);
    EXPECT_EQ(rk[43], 0xb6630ca6u);
}

TEST(Aes128, CodecKeysRepeatShortKeysAndCutLongOnes)
{
    const uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t sixteen[16] = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t twenty[20];
    // The four extra bytes break the repeating pattern, so c can match b only if they are left
    // out.
    for (int i = 0; i < 20; ++i)
        twenty[i] = static_cast<uint8_t>(i < 16 ? sixteen[i] : 0xee);
    PageCodecKey a, b, c, none;
    aesExpandKey(a, eight, 8);
    aesExpandKey(b, sixteen, 16);
    aesExpandKey(c, twenty, 20);
    EXPECT_EQ(a.keyLength, 8);
    EXPECT_EQ(b.keyLength, 16);
    EXPECT_EQ(c.keyLength, 16);
    EXPECT_EQ(std::memcmp(a.roundKeys, b.roundKeys, sizeof a.roundKeys), 0);
    EXPECT_EQ(std::memcmp(c.roundKeys, b.roundKeys, sizeof c.roundKeys), 0);
    EXPECT_EQ(a.noKey, 0);
    // A zero length and a null pointer each count as no key, whatever the other argument holds.
    aesExpandKey(none, eight, 0);
    EXPECT_EQ(none.noKey, 1);
    EXPECT_EQ(none.keyLength, 0);
    aesExpandKey(none, nullptr, 16);
    EXPECT_EQ(none.noKey, 1);
}

}  // namespace
}  // namespace storage::sql
