// The peer-to-peer library's cryptography beside OpenSSL's on the same
// input: AES-128-CBC, SHA-256 and HMAC-SHA256 in MB/s over 1,200-byte
// packets (one packet at a time, as the endpoint protects them), and
// Diffie-Hellman shared secrets per second in groups 2 (1024 bits) and 14
// (2048 bits) with the profile's private-key lengths, against EVP and
// BN_mod_exp. Processor time, one run a side.

#include "bench/vm/core/PairedRatio.h"
#include "gc/heap/GCHeap.h"
#include "net/realtime/rtmfp/crypto/RtmfpAes.h"
#include "net/realtime/rtmfp/crypto/RtmfpDhGroups.h"
#include "net/realtime/rtmfp/crypto/RtmfpDiffieHellman.h"
#include "net/realtime/rtmfp/crypto/RtmfpSha256.h"

#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdio>
#include <random>
#include <vector>

namespace {

using qorex::bench::processCpuNanos;

// Runs the library's cipher, hash, HMAC and Diffie-Hellman code and OpenSSL's over the same seeded
// bytes, and prints both rates with the ratio of their times. The packet benchmark walks one large
// buffer a packet at a time, once for each side of each primitive. The shared-secret benchmark
// repeats one exponentiation and also checks that both sides reach the same secret. Each timer
// covers only its loop, so buffers, contexts and the library's key setup are prepared outside it.
constexpr size_t kPacket = 1200;
constexpr size_t kPackets = 20000;

// The seed alone decides the bytes, so runs repeat exactly. Callers pass different seeds to keep
// packets, keys and private keys unrelated.
std::vector<uint8_t> randomBytes(size_t n, uint32_t seed)
{
    std::vector<uint8_t> out(n);
    std::mt19937 random(seed);
    for (uint8_t& b : out)
        b = uint8_t(random());
    return out;
}

// The volume is fixed at 1200 * 20000 = 24,000,000 bytes, or 24 MB, so a time of 48e6 ns prints as
// 500.0 MB/s. Only loops that process kPackets packets of kPacket bytes may report through here.
void reportRate(const char* what, double oursNs, double theirsNs)
{
    const double megabytes = double(kPacket * kPackets) / 1e6;
    std::printf("%-28s %10.1f MB/s   OpenSSL %10.1f MB/s   time ratio %.2fx\n", what, megabytes / (oursNs / 1e9), megabytes / (theirsNs / 1e9),
                oursNs / theirsNs);
}

void BM_PacketPrimitives(benchmark::State& state)
{
    KKgc::GCHeap::init();
    // Each packet a multiple of 16 bytes, as the protection pads it.
    constexpr size_t kBlocks = (kPacket + 15) / 16;
    // 1,200 bytes make exactly 75 blocks, so packet i starts at i * 1200. Every packet has its own
    // bytes, while the output buffer holds one packet and is overwritten each time.
    const std::vector<uint8_t> packets = randomBytes(kBlocks * 16 * kPackets, 1);
    const std::vector<uint8_t> key = randomBytes(16, 2);
    std::vector<uint8_t> out(kBlocks * 16);
    for (auto _ : state) {
        RtmfpAes aes;
        aes.setKey(key.data(), RtmfpAes::kKey128, false);
        double t = processCpuNanos();
        for (size_t i = 0; i < kPackets; ++i) {
            // Declared inside the loop so that each packet starts a new CBC chain from zeros,
            // matching the IV given to OpenSSL below.
            uint8_t chain[16] = {};
            aes.cbcEncrypt(chain, packets.data() + i * kBlocks * 16, kBlocks, out.data());
        }
        const double ours = processCpuNanos() - t;
        benchmark::DoNotOptimize(out.data());
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        const uint8_t zero[16] = {};
        int written = 0;
        t = processCpuNanos();
        for (size_t i = 0; i < kPackets; ++i) {
            // Initialising for each packet puts the chain back to the zero IV. It also passes the
            // key again, so the OpenSSL time includes that work.
            EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key.data(), zero);
            // The input is whole blocks and the output buffer has no room for a padding block, so
            // padding is off and no final call follows.
            EVP_CIPHER_CTX_set_padding(ctx, 0);
            EVP_EncryptUpdate(ctx, out.data(), &written, packets.data() + i * kBlocks * 16, int(kBlocks * 16));
        }
        const double theirs = processCpuNanos() - t;
        EVP_CIPHER_CTX_free(ctx);
        benchmark::DoNotOptimize(out.data());
        reportRate("AES-128-CBC encrypt", ours, theirs);
        state.counters["aes_x_openssl"] = ours / theirs;

        uint8_t digest[32];
        t = processCpuNanos();
        // The stride is the padded size but the hash takes kPacket bytes. Both are 1200 now; with
        // a kPacket of 1201 the stride would be 1216 and the hash would still read 1201.
        for (size_t i = 0; i < kPackets; ++i)
            sha256Digest(packets.data() + i * kBlocks * 16, kPacket, digest);
        const double oursSha = processCpuNanos() - t;
        unsigned length = 0;
        t = processCpuNanos();
        for (size_t i = 0; i < kPackets; ++i)
            EVP_Digest(packets.data() + i * kBlocks * 16, kPacket, digest, &length, EVP_sha256(), nullptr);
        const double theirsSha = processCpuNanos() - t;
        benchmark::DoNotOptimize(digest);
        reportRate("SHA-256", oursSha, theirsSha);
        state.counters["sha_x_openssl"] = oursSha / theirsSha;

        // The session's send HMAC: keyed once, restarted for each packet.
        const std::vector<uint8_t> hmacKey = randomBytes(32, 3);
        RtmfpHmacSha256 hmac;
        hmac.setKey(hmacKey.data(), hmacKey.size());
        t = processCpuNanos();
        // The key stays set across packets, and restart begins a new message before each update
        // and final pair.
        for (size_t i = 0; i < kPackets; ++i) {
            hmac.restart();
            hmac.update(packets.data() + i * kBlocks * 16, kPacket);
            hmac.final(digest);
        }
        const double oursHmac = processCpuNanos() - t;
        t = processCpuNanos();
        for (size_t i = 0; i < kPackets; ++i)
            HMAC(EVP_sha256(), hmacKey.data(), int(hmacKey.size()), packets.data() + i * kBlocks * 16, kPacket, digest, &length);
        const double theirsHmac = processCpuNanos() - t;
        benchmark::DoNotOptimize(digest);
        reportRate("HMAC-SHA256", oursHmac, theirsHmac);
        state.counters["hmac_x_openssl"] = oursHmac / theirsHmac;
    }
    KKgc::GCHeap::destroy();
}

void sharedSecrets(benchmark::State& state)
{
    // The benchmark argument must be a group number the lookup knows, because the result is
    // dereferenced at once.
    const RtmfpDhGroup* group = findDhGroup(int32_t(state.range(0)));
    // Larger primes take longer, so group 14 (256 bytes) runs 100 rounds and group 2 (128 bytes)
    // runs 400. The printed rates divide by this count.
    const size_t rounds = group->primeLength > 128 ? 100 : 400;
    const std::vector<uint8_t> privateKey = randomBytes(group->privateKeyLength, 4);
    // A far key that passes the checks: a public key of another private key.
    RtmfpDiffieHellman other;
    const std::vector<uint8_t> otherKey = randomBytes(group->privateKeyLength, 5);
    // Generator, prime and private key are all in place before the public key is asked for. This
    // object stays in scope for as long as farKey is used.
    other.setGenerator(2);
    other.setPrime(group->prime, group->primeLength);
    other.setPrivateKey(otherKey.data(), otherKey.size());
    size_t farLength = 0;
    const uint8_t* farKey = other.publicKey(&farLength);
    for (auto _ : state) {
        RtmfpDiffieHellman side;
        side.setGenerator(2);
        side.setPrime(group->prime, group->primeLength);
        side.setPrivateKey(privateKey.data(), privateKey.size());
        double t = processCpuNanos();
        // Sums the return values of both sides, so that DoNotOptimize below keeps both loops'
        // results in use.
        size_t made = 0;
        for (size_t i = 0; i < rounds; ++i)
            made += side.computeSharedSecret(farKey, farLength);
        const double ours = processCpuNanos() - t;

        BN_CTX* ctx = BN_CTX_new();
        BN_MONT_CTX* mont = BN_MONT_CTX_new();
        BIGNUM* p = BN_bin2bn(group->prime, int(group->primeLength), nullptr);
        BIGNUM* x = BN_bin2bn(privateKey.data(), int(privateKey.size()), nullptr);
        BIGNUM* y = BN_bin2bn(farKey, int(farLength), nullptr);
        BIGNUM* s = BN_new();
        // The Montgomery values for the prime are computed before the timer starts, so the OpenSSL
        // loop times only the exponentiations.
        BN_MONT_CTX_set(mont, p, ctx);
        t = processCpuNanos();
        for (size_t i = 0; i < rounds; ++i)
            made += BN_mod_exp_mont(s, y, x, p, ctx, mont);
        const double theirs = processCpuNanos() - t;
        // BN_num_bytes leaves out leading zero bytes, and the comparison below needs equal lengths
        // as well as equal bytes. A null secret counts as a mismatch.
        std::vector<uint8_t> theirsSecret(size_t(BN_num_bytes(s)));
        BN_bn2bin(s, theirsSecret.data());
        size_t secretLength = 0;
        const uint8_t* secret = side.sharedSecret(&secretLength);
        const bool same = secret && secretLength == theirsSecret.size() && std::equal(secret, secret + secretLength, theirsSecret.begin());
        for (BIGNUM* n : { p, x, y, s })
            BN_free(n);
        BN_MONT_CTX_free(mont);
        BN_CTX_free(ctx);
        benchmark::DoNotOptimize(made);
        std::printf("DH shared secret %4zu bits  %10.0f /s   OpenSSL %10.0f /s   time ratio %.2fx   %s\n", group->primeLength * 8,
                    double(rounds) / (ours / 1e9), double(rounds) / (theirs / 1e9), ours / theirs, same ? "same secret" : "SECRETS DIFFER");
        state.counters["dh_x_openssl"] = ours / theirs;
    }
}

void BM_SharedSecrets(benchmark::State& state)
{
    // The library's objects end before the heap they came from.
    KKgc::GCHeap::init();
    sharedSecrets(state);
    KKgc::GCHeap::destroy();
}

BENCHMARK(BM_PacketPrimitives)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SharedSecrets)->Arg(2)->Arg(14)->Iterations(1)->Unit(benchmark::kMillisecond);

}
