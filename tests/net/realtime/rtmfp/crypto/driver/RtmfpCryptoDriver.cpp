// rtmfpcryptodriver: the library's cryptography over lines of standard
// input, for the differential test (check_crypto.py) against Python's pow,
// hashlib, hmac and python3-cryptography's AES.
//
//   rtmfpcryptodriver modpow    "A E N" (hex): A^E mod N (hex) or "error CODE"
//   rtmfpcryptodriver sha256    "DATA" (hex, "-" for none): the digest
//   rtmfpcryptodriver hmac      "KEY DATA": the code
//   rtmfpcryptodriver checksum  "DATA": the checksum (hex)
//   rtmfpcryptodriver aescbc    "KEY IV DATA": the CBC ciphertext, then its decryption
//   rtmfpcryptodriver dh        "G PRIME PRIVATE-A PRIVATE-B": both public keys and both secrets

#include "gc/heap/GCHeap.h"
#include "net/realtime/rtmfp/crypto/RtmfpAes.h"
#include "net/realtime/rtmfp/crypto/RtmfpBigInt.h"
#include "net/realtime/rtmfp/crypto/RtmfpDiffieHellman.h"
#include "net/realtime/rtmfp/crypto/RtmfpSha256.h"

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> bytes(const std::string& text)
{
    std::vector<uint8_t> out;
    if (text == "-")
        return out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(uint8_t(std::stoul(text.substr(i, 2), nullptr, 16)));
    return out;
}

std::string hexOf(const uint8_t* p, size_t n)
{
    std::string out;
    char two[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", p[i]);
        out += two;
    }
    return out.empty() ? "-" : out;
}

std::string numberText(const RtmfpBigInt& x)
{
    size_t need = 0;
    bigIntWriteBytes(x, nullptr, &need);
    std::vector<uint8_t> out(need);
    bigIntWriteBytes(x, out.data(), &need);
    return need ? hexOf(out.data(), need) : "0";
}

void modpow(std::istringstream& in)
{
    std::string a, e, n;
    in >> a >> e >> n;
    RtmfpBigInt A, E, N, X;
    for (RtmfpBigInt* v : { &A, &E, &N, &X })
        bigIntInit(*v);
    const std::vector<uint8_t> ab = bytes(a), eb = bytes(e), nb = bytes(n);
    bigIntReadBytes(A, ab.data(), ab.size());
    bigIntReadBytes(E, eb.data(), eb.size());
    bigIntReadBytes(N, nb.data(), nb.size());
    const int error = bigIntModularPower(X, A, E, N);
    if (error)
        std::printf("error %d\n", error);
    else
        std::printf("%s\n", numberText(X).c_str());
    for (RtmfpBigInt* v : { &A, &E, &N, &X })
        bigIntFree(*v);
}

void dh(std::istringstream& in)
{
    std::string g, p, x1, x2;
    in >> g >> p >> x1 >> x2;
    const std::vector<uint8_t> prime = bytes(p), a = bytes(x1), b = bytes(x2);
    RtmfpDiffieHellman one, two;
    for (RtmfpDiffieHellman* side : { &one, &two }) {
        side->setGenerator(std::stoi(g));
        side->setPrime(prime.data(), prime.size());
    }
    one.setPrivateKey(a.data(), a.size());
    two.setPrivateKey(b.data(), b.size());
    size_t la = 0, lb = 0;
    const uint8_t* ka = one.publicKey(&la);
    const uint8_t* kb = two.publicKey(&lb);
    const bool sa = ka && kb && one.computeSharedSecret(kb, lb);
    const bool sb = ka && kb && two.computeSharedSecret(ka, la);
    size_t ls1 = 0, ls2 = 0;
    const uint8_t* s1 = sa ? one.sharedSecret(&ls1) : nullptr;
    const uint8_t* s2 = sb ? two.sharedSecret(&ls2) : nullptr;
    std::printf("%s %s %s %s\n", ka ? hexOf(ka, la).c_str() : "none", kb ? hexOf(kb, lb).c_str() : "none", s1 ? hexOf(s1, ls1).c_str() : "none",
                s2 ? hexOf(s2, ls2).c_str() : "none");
}

}

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    KKgc::GCHeap::init();
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream in(line);
        if (mode == "modpow") {
            modpow(in);
        } else if (mode == "sha256") {
            std::string d;
            in >> d;
            const std::vector<uint8_t> data = bytes(d);
            uint8_t digest[32];
            sha256Digest(data.data(), data.size(), digest);
            std::printf("%s\n", hexOf(digest, 32).c_str());
        } else if (mode == "hmac") {
            std::string k, d;
            in >> k >> d;
            const std::vector<uint8_t> key = bytes(k), data = bytes(d);
            uint8_t code[32];
            hmacSha256(key.data(), key.size(), data.data(), data.size(), code);
            std::printf("%s\n", hexOf(code, 32).c_str());
        } else if (mode == "checksum") {
            std::string d;
            in >> d;
            const std::vector<uint8_t> data = bytes(d);
            std::printf("%04x\n", internetChecksum(data.data(), data.size()));
        } else if (mode == "aescbc") {
            std::string k, v, d;
            in >> k >> v >> d;
            const std::vector<uint8_t> key = bytes(k), iv = bytes(v), data = bytes(d);
            RtmfpAes encrypt, decrypt;
            const int size = key.size() == 16 ? 0 : key.size() == 24 ? 1 : 2;
            encrypt.setKey(key.data(), size, false);
            decrypt.setKey(key.data(), size, true);
            std::vector<uint8_t> out(data.size()), back(data.size());
            uint8_t chain[16];
            std::copy(iv.begin(), iv.end(), chain);
            encrypt.cbcEncrypt(chain, data.data(), data.size() / 16, out.data());
            std::copy(iv.begin(), iv.end(), chain);
            decrypt.cbcDecrypt(chain, out.data(), out.size() / 16, back.data());
            std::printf("%s %s\n", hexOf(out.data(), out.size()).c_str(), hexOf(back.data(), back.size()).c_str());
        } else if (mode == "dh") {
            dh(in);
        } else {
            std::fprintf(stderr, "rtmfpcryptodriver: unknown mode\n");
            return 2;
        }
    }
    KKgc::GCHeap::destroy();
    return 0;
}
