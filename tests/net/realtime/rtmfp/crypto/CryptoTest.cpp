// The library's own cryptography on published vectors and its edge cases:
// AES (FIPS-197 Appendix C, SP 800-38A CBC), SHA-256 (FIPS 180-4), HMAC
// (RFC 4231), the checksum, and Diffie-Hellman's checks of a far key.

#include "net/realtime/rtmfp/RtmfpRandomSource.h"
#include "net/realtime/rtmfp/crypto/RtmfpAes.h"
#include "net/realtime/rtmfp/crypto/RtmfpBigInt.h"
#include "net/realtime/rtmfp/crypto/RtmfpDiffieHellman.h"
#include "net/realtime/rtmfp/crypto/RtmfpSha256.h"
#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/crypto/HexText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using RtmfpAesCipher = RtmfpHeapTest;
using RtmfpDigests = RtmfpHeapTest;
using RtmfpKeyAgreement = RtmfpHeapTest;

// Each pass runs one block through two schedules made from the same key, one for each direction,
// since a schedule works only in the direction its third setKey argument chose. The refused calls
// come after the good ones, so the same pair of objects also shows that a refusal returns 0.
TEST_F(RtmfpAesCipher, Fips197BlocksBothWays)
{
    const std::vector<uint8_t> plain = hex("00112233445566778899aabbccddeeff");
    struct Case {
        int sizeCode;
        const char* key;
        const char* cipher;
    };
    // The size code picks the key length: 0, 1 and 2 go with 16, 24 and 32 bytes. The round count
    // follows from it as 10 + 2 * code, which gives 10, 12 and 14.
    for (const Case c : { Case { 0, "000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a" },
                          Case { 1, "000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191" },
                          Case { 2, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089" } }) {
        SCOPED_TRACE(c.sizeCode);
        auto* encrypt = new RtmfpAes;
        auto* decrypt = new RtmfpAes;
        // The key bytes live in a temporary vector that is gone after this statement, so setKey
        // has to take what it needs before it returns.
        ASSERT_EQ(encrypt->setKey(hex(c.key).data(), c.sizeCode, false), 1);
        ASSERT_EQ(decrypt->setKey(hex(c.key).data(), c.sizeCode, true), 1);
        EXPECT_EQ(encrypt->rounds(), 10 + 2 * c.sizeCode);
        uint8_t out[16], back[16];
        ASSERT_EQ(encrypt->encryptBlock(plain.data(), out), 1);
        EXPECT_EQ(hexOf(out, 16), c.cipher);
        ASSERT_EQ(decrypt->decryptBlock(out, back), 1);
        EXPECT_EQ(hexOf(back, 16), hexOf(plain.data(), 16));
        EXPECT_EQ(decrypt->isDecryptKey(), 1);
        EXPECT_EQ(encrypt->decryptBlock(out, back), 0) << "an encryption schedule does not decrypt";
        EXPECT_EQ(decrypt->encryptBlock(out, back), 0);
        // Size code 3 lies past the last valid code, 2. The call also asks for the other
        // direction, so the two checks after it show that neither the round count nor the
        // direction changes when a key is refused.
        EXPECT_EQ(encrypt->setKey(hex(c.key).data(), 3, true), 0);
        EXPECT_EQ(encrypt->rounds(), 10 + 2 * c.sizeCode) << "a refused key leaves the schedule";
        EXPECT_EQ(encrypt->isDecryptKey(), 0);
        encrypt->release();
        decrypt->release();
    }
}

TEST_F(RtmfpAesCipher, Sp80038aCbcInPiecesAndInPlace)
{
    const std::vector<uint8_t> key = hex("2b7e151628aed2a6abf7158809cf4f3c");
    const std::vector<uint8_t> iv = hex("000102030405060708090a0b0c0d0e0f");
    const std::vector<uint8_t> plain = hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                                           "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    const std::string cipher = "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
                               "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7";
    RtmfpAes encrypt, decrypt;
    encrypt.setKey(key.data(), 0, false);
    decrypt.setKey(key.data(), 0, true);
    // The chain block goes in as the IV and comes out as the last ciphertext block. It is
    // therefore a copy that is loaded again before each fresh run, while iv itself stays as it
    // was.
    uint8_t chain[16];
    std::memcpy(chain, iv.data(), 16);
    std::vector<uint8_t> out(64);
    ASSERT_EQ(encrypt.cbcEncrypt(chain, plain.data(), 2, out.data()), 1);
    // The count is in blocks, so 2 means 32 bytes. This call takes the chain as the first one left
    // it, and reloading the IV between them would spoil the third block and the one after it.
    ASSERT_EQ(encrypt.cbcEncrypt(chain, plain.data() + 32, 2, out.data() + 32), 1);
    EXPECT_EQ(hexOf(out.data(), 64), cipher) << "two calls continue one chain";
    std::vector<uint8_t> inPlace = plain;
    std::memcpy(chain, iv.data(), 16);
    // Source and destination are the same buffer here, so each plaintext block must be used before
    // its ciphertext is written over it.
    ASSERT_EQ(encrypt.cbcEncrypt(chain, inPlace.data(), 4, inPlace.data()), 1);
    EXPECT_EQ(hexOf(inPlace.data(), 64), cipher);
    uint8_t unchanged[16];
    std::memcpy(unchanged, chain, 16);
    // Zero blocks is a success that does nothing: the chain must keep its value, or an empty call
    // in the middle of a stream would break the blocks after it.
    EXPECT_EQ(encrypt.cbcEncrypt(chain, plain.data(), 0, out.data()), 1);
    EXPECT_EQ(std::memcmp(unchanged, chain, 16), 0);
    // The chain still holds the last ciphertext block. Decryption has to start from the IV again,
    // or the first plaintext block would come out wrong.
    std::memcpy(chain, iv.data(), 16);
    std::vector<uint8_t> back(64);
    ASSERT_EQ(decrypt.cbcDecrypt(chain, out.data(), 4, back.data()), 1);
    EXPECT_EQ(back, plain);
    // Decryption also leaves the last ciphertext block in the chain. That is bytes 48 to 63 of the
    // 64, so hex digits from 96 on.
    EXPECT_EQ(hexOf(chain, 16), cipher.substr(96));
    EXPECT_EQ(decrypt.cbcEncrypt(chain, plain.data(), 1, out.data()), 0);
}

TEST_F(RtmfpDigests, Sha256HmacAndChecksum)
{
    uint8_t digest[32];
    ASSERT_TRUE(sha256Digest("abc", 3, digest));
    EXPECT_EQ(hexOf(digest, 32), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // This message has 56 bytes. With the 0x80 byte and the 8-byte length it needs 65, one more
    // than a block holds, so the padding spills into a second block.
    const char* twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    ASSERT_TRUE(sha256Digest(twoBlocks, std::strlen(twoBlocks), digest));
    EXPECT_EQ(hexOf(digest, 32), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // A null pointer is refused only when the length says there are bytes to read. With length 0
    // it is the empty message, which has a digest of its own.
    EXPECT_FALSE(sha256Digest(nullptr, 1, digest));
    EXPECT_TRUE(sha256Digest(nullptr, 0, digest));

    RtmfpSha256 context;
    ASSERT_EQ(context.input("ab", 2), 1);
    ASSERT_EQ(context.input("c", 1), 1);
    ASSERT_EQ(context.result(digest), 1);
    EXPECT_EQ(hexOf(digest, 32).substr(0, 8), "ba7816bf");
    ASSERT_EQ(context.result(digest), 1) << "the same digest again";
    // Late input does more than fail: it marks the context itself, so result then returns 0
    // without writing to its buffer, and copyFrom refuses the context as a source.
    EXPECT_EQ(context.input("d", 1), 0) << "input after the digest corrupts";
    uint8_t untouched[32] = {};
    EXPECT_EQ(context.result(untouched), 0);
    EXPECT_EQ(hexOf(untouched, 32), std::string(64, '0'));
    RtmfpSha256 copy;
    EXPECT_EQ(copy.copyFrom(&context), 0);

    uint8_t code[32];
    const std::vector<uint8_t> key1(20, 0x0b);
    ASSERT_TRUE(hmacSha256(key1.data(), key1.size(), "Hi There", 8, code));
    EXPECT_EQ(hexOf(code, 32), "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    ASSERT_TRUE(hmacSha256("Jefe", 4, "what do ya want for nothing?", 28, code));
    EXPECT_EQ(hexOf(code, 32), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // A key past 64 bytes is its digest.
    const std::vector<uint8_t> longKey(65, 0x5a);
    // At 65 bytes the key is one past the 64-byte block, the shortest length that gets hashed
    // first. Using its 32-byte digest as the key must then give the same code.
    uint8_t keyDigest[32], a[32], b[32];
    sha256Digest(longKey.data(), longKey.size(), keyDigest);
    ASSERT_TRUE(hmacSha256(longKey.data(), longKey.size(), "m", 1, a));
    ASSERT_TRUE(hmacSha256(keyDigest, 32, "m", 1, b));
    EXPECT_EQ(hexOf(a, 32), hexOf(b, 32));
    // restart: a second message under the same key.
    RtmfpHmacSha256 hmac;
    ASSERT_EQ(hmac.setKey("Jefe", 4), 1);
    ASSERT_EQ(hmac.update("xyz", 3), 1);
    ASSERT_EQ(hmac.final(a), 1);
    // After final the object takes no more data. restart opens it again with the key already set,
    // and nothing of "xyz" may remain: the 16 and 12 bytes that follow must give the code of the
    // 28-byte message above.
    EXPECT_EQ(hmac.update("more", 4), 0) << "finished until restarted";
    ASSERT_EQ(hmac.restart(), 1);
    ASSERT_EQ(hmac.update("what do ya want ", 16), 1);
    ASSERT_EQ(hmac.update("for nothing?", 12), 1);
    ASSERT_EQ(hmac.final(b), 1);
    EXPECT_EQ(hexOf(b, 32), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(hmac.setKey(nullptr, 3), 0);

    // The sum is over big-endian 16-bit words and is then complemented: 0x0001 gives 0xfffe. A
    // lone last byte counts as the low half of its word, so the single 0x01 gives the same result
    // and not 0xfeff. No bytes leave a sum of 0, hence 0xffff.
    const uint8_t pair[] = { 0x00, 0x01 }, single[] = { 0x01 };
    EXPECT_EQ(internetChecksum(pair, 2), 0xfffe);
    EXPECT_EQ(internetChecksum(single, 1), 0xfffe);
    EXPECT_EQ(internetChecksum(nullptr, 0), 0xffff);
}

// A fixed source: the given byte repeated.
class FixedSource final : public RtmfpRandomSource {
public:
    explicit FixedSource(uint8_t byte) : m_byte(byte) {}
    bool fill(void* buffer, size_t length) override
    {
        std::memset(buffer, m_byte, length);
        return true;
    }

private:
    uint8_t m_byte;
};

TEST_F(RtmfpKeyAgreement, FarKeyChecksAndFlags)
{
    // A 1024-bit odd "prime" stands in: the checks and the flags do not need
    // primality (the differential test uses the real groups).
    std::vector<uint8_t> prime(128, 0xff);
    RtmfpDiffieHellman dh;
    // Every power of 1 is 1, so a generator of 1 would give the same public key for any private
    // key.
    EXPECT_FALSE(dh.setGenerator(1));
    EXPECT_EQ(dh.publicKey(nullptr), nullptr) << "no private key yet";
    ASSERT_TRUE(dh.setGenerator(2));
    ASSERT_TRUE(dh.setPrime(prime.data(), prime.size()));
    FixedSource source(0x37);
    ASSERT_TRUE(dh.generatePrivateKey(32, &source));
    // Without a source no key can be drawn and the call fails. The key is made once more
    // afterwards, so the public key below rests on a call that succeeded.
    EXPECT_FALSE(dh.generatePrivateKey(32, nullptr));
    ASSERT_TRUE(dh.generatePrivateKey(32, &source));
    size_t length = 0;
    ASSERT_NE(dh.publicKey(&length), nullptr);
    // The public key is a remainder modulo the prime, so it never needs more than the prime's 128
    // bytes.
    EXPECT_LE(length, 128u);

    // Powers of p - 1 are only 1 and p - 1, so a far key of this value would leave just two
    // possible secrets.
    std::vector<uint8_t> pMinusOne = prime;
    pMinusOne.back() = 0xfe;
    std::vector<uint8_t> equalP = prime;
    const std::vector<std::vector<uint8_t>> refused = { { 0 }, { 1 }, { 2 }, pMinusOne, equalP, std::vector<uint8_t>(128, 0xff),
                                                        // in range but fewer than 16 zero bits
                                                        [] {
                                                            // Three bytes hold all the zero bits: one in 0x7f,
                                                            // eight in 0x00 and one in 0xfe, 10 in all and short
                                                            // of 16. The clear top bit keeps the value below the
                                                            // prime, so the range check cannot be what refuses
                                                            // it.
                                                            std::vector<uint8_t> k(128, 0xff);
                                                            k[0] = 0x7f;
                                                            k[5] = 0x00;
                                                            k[6] = 0xfe;
                                                            return k;
                                                        }() };
    for (const auto& key : refused) {
        EXPECT_FALSE(dh.computeSharedSecret(key.data(), key.size())) << hexOf(key.data(), std::min<size_t>(key.size(), 8));
        // A refused key must leave no secret behind that a caller could pick up by mistake.
        EXPECT_EQ(dh.sharedSecret(nullptr), nullptr);
    }
    // 0xaa has four bits set and four clear, so the key has 512 of each, and its first byte puts
    // it below the prime.
    const std::vector<uint8_t> balanced(128, 0xaa);
    ASSERT_TRUE(dh.computeSharedSecret(balanced.data(), balanced.size()));
    ASSERT_NE(dh.sharedSecret(&length), nullptr);
    // A new prime drops the public key and the secret.
    ASSERT_TRUE(dh.setPrime(prime.data(), prime.size() - 1));
    EXPECT_EQ(dh.sharedSecret(nullptr), nullptr);

    // Each number is initialised before its first use and given to bigIntFree at the end, whatever
    // the calls between them returned.
    RtmfpBigInt a, e, n, x;
    bigIntInit(a);
    bigIntInit(e);
    bigIntInit(n);
    bigIntInit(x);
    bigIntSetInt(a, 3);
    bigIntSetInt(e, 5);
    bigIntSetInt(n, 10);
    // The modulus 10 is even and is refused, while the odd 7 further down is accepted with the
    // same base and exponent.
    EXPECT_EQ(bigIntModularPower(x, a, e, n), kBigIntBadModulus);
    bigIntSetInt(n, 0);
    EXPECT_EQ(bigIntRemainder(x, a, n), kBigIntDivideByZero);
    bigIntSetInt(n, 7);
    ASSERT_EQ(bigIntModularPower(x, a, e, n), kBigIntOk);
    size_t need = 0;
    // A null buffer asks for the size: the call reports that the output is too small and stores
    // the bytes needed, 1 for the value 5.
    EXPECT_EQ(bigIntWriteBytes(x, nullptr, &need), kBigIntOutputSmall);
    EXPECT_EQ(need, 1u);
    uint8_t out[3];
    // On the way in this is the room in the buffer, which may be more than the number needs. 3^5
    // is 243 = 34 * 7 + 5, and the two spare bytes in front become zeros.
    size_t three = 3;
    ASSERT_EQ(bigIntWriteBytes(x, out, &three), kBigIntOk);
    EXPECT_EQ(hexOf(out, 3), "000005") << "3^5 mod 7 = 5, right-aligned";
    for (RtmfpBigInt* v : { &a, &e, &n, &x })
        bigIntFree(*v);
}

}
