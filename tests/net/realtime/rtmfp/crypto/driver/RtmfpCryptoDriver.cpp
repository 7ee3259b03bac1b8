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
//   rtmfpcryptodriver default   "enc PLAIN" or "dec PACKET" under the default session key:
//                               the packet, or the plaintext with its fill ("refused")
//   rtmfpcryptodriver respond   "MODE SEED CERT OFFER PACKETS PLAINS": an adapter (static or
//                               ephemeral, seeded, asking for HMACs and sequence numbers) answers
//                               the far end's offer and prints "CERT ANSWER NEAR FAR RESULTS
//                               CIPHERTEXTS": the far packets decrypted in order and the
//                               plaintexts encrypted (lists joined by commas, "-" for none)

#include "gc/heap/GCHeap.h"
#include "net/realtime/rtmfp/crypto/RtmfpAes.h"
#include "net/realtime/rtmfp/crypto/RtmfpCryptoAdapter.h"
#include "net/realtime/rtmfp/crypto/RtmfpBigInt.h"
#include "net/realtime/rtmfp/crypto/RtmfpDiffieHellman.h"
#include "net/realtime/rtmfp/crypto/RtmfpSha256.h"
#include "tests/net/realtime/rtmfp/crypto/HexText.h"
#include "tests/net/realtime/rtmfp/crypto/SeededSource.h"

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// "-" for no bytes.
std::string hexOrDash(const uint8_t* p, size_t n) { return n ? hexOf(p, n) : "-"; }

// Writes the number in two passes: the first, with no buffer, only learns the length, and the
// second fills a vector of that size. A length of 0 is printed as "0", because "-" would mean no
// bytes and not a number.
std::string numberText(const RtmfpBigInt& x)
{
    size_t need = 0;
    bigIntWriteBytes(x, nullptr, &need);
    std::vector<uint8_t> out(need);
    bigIntWriteBytes(x, out.data(), &need);
    return need ? hexOrDash(out.data(), need) : "0";
}

// The three operands are read as pairs of hex digits, and hex drops an odd last digit: "abc" is
// read as the single byte ab. Numbers must therefore come with an even count of digits.
void modpow(std::istringstream& in)
{
    std::string a, e, n;
    in >> a >> e >> n;
    RtmfpBigInt A, E, N, X;
    for (RtmfpBigInt* v : { &A, &E, &N, &X })
        bigIntInit(*v);
    const std::vector<uint8_t> ab = hex(a), eb = hex(e), nb = hex(n);
    bigIntReadBytes(A, ab.data(), ab.size());
    bigIntReadBytes(E, eb.data(), eb.size());
    bigIntReadBytes(N, nb.data(), nb.size());
    const int error = bigIntModularPower(X, A, E, N);
    if (error)
        std::printf("error %d\n", error);
    else
        std::printf("%s\n", numberText(X).c_str());
    // Both the error and the result branch come through here, so the four numbers are freed either
    // way.
    for (RtmfpBigInt* v : { &A, &E, &N, &X })
        bigIntFree(*v);
}

// Plays both ends of one key exchange: each side gets the same generator and prime and its own
// private key, then takes the other's public key. When both succeed, the two secrets printed
// should be equal.
void dh(std::istringstream& in)
{
    std::string g, p, x1, x2;
    in >> g >> p >> x1 >> x2;
    const std::vector<uint8_t> prime = hex(p), a = hex(x1), b = hex(x2);
    RtmfpDiffieHellman one, two;
    for (RtmfpDiffieHellman* side : { &one, &two }) {
        // The generator is read as a decimal number, unlike the other three words, which are hex.
        // Generator and prime go in before the private key, since a new prime drops the public key
        // and the secret.
        side->setGenerator(std::stoi(g));
        side->setPrime(prime.data(), prime.size());
    }
    one.setPrivateKey(a.data(), a.size());
    two.setPrivateKey(b.data(), b.size());
    size_t la = 0, lb = 0;
    const uint8_t* ka = one.publicKey(&la);
    const uint8_t* kb = two.publicKey(&lb);
    // A secret is tried only when both public keys exist. ka and kb are printed after these calls,
    // so computing a secret must leave the storage of the public keys in place.
    const bool sa = ka && kb && one.computeSharedSecret(kb, lb);
    const bool sb = ka && kb && two.computeSharedSecret(ka, la);
    size_t ls1 = 0, ls2 = 0;
    // A side whose far key was refused keeps a null pointer here and prints "none", so the line
    // has four words in every case.
    const uint8_t* s1 = sa ? one.sharedSecret(&ls1) : nullptr;
    const uint8_t* s2 = sb ? two.sharedSecret(&ls2) : nullptr;
    std::printf("%s %s %s %s\n", ka ? hexOrDash(ka, la).c_str() : "none", kb ? hexOrDash(kb, lb).c_str() : "none", s1 ? hexOrDash(s1, ls1).c_str() : "none",
                s2 ? hexOrDash(s2, ls2).c_str() : "none");
}

// Splits at commas. A "-" standing alone is an empty list, but inside a longer list it is an item
// that hex later turns into no bytes: "aa,-" gives one packet of one byte and one empty packet.
std::vector<std::string> list(const std::string& text)
{
    std::vector<std::string> out;
    if (text == "-")
        return out;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        out.push_back(item);
    return out;
}

std::string joined(const std::vector<std::string>& items)
{
    std::string out;
    // The comma depends on out being non-empty, which works because the items are never empty
    // text: no bytes arrive as "-", and failures as a word.
    for (const std::string& item : items)
        out += (out.empty() ? "" : ",") + item;
    return out.empty() ? "-" : out;
}

std::string encrypted(RtmfpCryptoAdapter& adapter, RtmfpSessionCrypto* session, const std::vector<uint8_t>& plain)
{
    // The plaintext is copied into a buffer with kEncryptFillRoom more bytes behind it, while the
    // length passed on is still that of the plaintext. The output has 64 bytes beyond the
    // plaintext for what the packet adds.
    std::vector<uint8_t> room(plain), out(plain.size() + 64);
    room.resize(plain.size() + kEncryptFillRoom);
    size_t length = 0;
    if (!adapter.encrypt(session, room.data(), plain.size(), out.data(), &length))
        return "failed";
    return hexOrDash(out.data(), length);
}

std::string decrypted(RtmfpCryptoAdapter& adapter, RtmfpSessionCrypto* session, const std::vector<uint8_t>& packet)
{
    // The extra byte gives the output real storage even for an empty packet, where a vector of
    // size 0 may have a null data pointer. "refused" is also kept apart from "-", which means the
    // packet was accepted but held no bytes.
    std::vector<uint8_t> out(packet.size() + 1);
    size_t length = 0;
    if (!adapter.decrypt(session, packet.data(), packet.size(), out.data(), &length))
        return "refused";
    return hexOrDash(out.data(), length);
}

void withDefaultKey(RtmfpCryptoAdapter& adapter, std::istringstream& in)
{
    std::string op, data;
    in >> op >> data;
    const std::vector<uint8_t> input = hex(data);
    // A null session selects the default session key in both directions. Any word other than "enc"
    // is treated as a request to decrypt.
    std::printf("%s\n", (op == "enc" ? encrypted(adapter, nullptr, input) : decrypted(adapter, nullptr, input)).c_str());
}

void respond(std::istringstream& in)
{
    std::string mode, seed, cert, offer, packets, plains;
    in >> mode >> seed >> cert >> offer >> packets >> plains;
    // The settings are complete before the adapter is built from them, so the answer it makes
    // already asks for HMACs and sequence numbers.
    RtmfpCryptoSettings settings;
    settings.modes.hmacReceiveMode = 1;
    settings.modes.sequenceReceiveMode = 1;
    RtmfpCryptoAdapter adapter(mode == "ephemeral" ? kRtmfpEphemeralKeys : kRtmfpStaticKeys, nullptr, new SeededSource(uint32_t(std::stoul(seed))),
                               settings);
    const std::vector<uint8_t> farCert = hex(cert), component = hex(offer);
    RtmfpCertificate* far = adapter.parseCertificate(farCert.data(), farCert.size());
    RtmfpSessionCrypto* session = nullptr;
    RtmfpBuffer* answer = nullptr;
    // The certificate is parsed first because the answer is made for it. session and answer are
    // filled in by this call and are used only once it has succeeded.
    if (!far || !adapter.answerInitiatorKeyingComponent(far, component.data(), component.size(), &session, &answer)) {
        std::printf("failed\n");
        adapter.releaseCertificate(far);
        return;
    }
    std::vector<std::string> results, ciphertexts;
    // One session serves all the packets and then all the plaintexts, in the order given. Sequence
    // numbers are switched on, so the result for a packet can depend on those before it, and the
    // lists must not be reordered.
    for (const std::string& packet : list(packets))
        results.push_back(decrypted(adapter, session, hex(packet)));
    for (const std::string& plain : list(plains))
        ciphertexts.push_back(encrypted(adapter, session, hex(plain)));
    const RtmfpBuffer& own = adapter.ownCertificate().bytes();
    // Every field prints at least one character, "-" when it is empty, so the line always splits
    // into six words at the spaces.
    std::printf("%s %s %s %s %s %s\n", hexOrDash(own.data(), own.length()).c_str(), hexOrDash(answer->data(), answer->length()).c_str(),
                hexOrDash(session->nearNonce(), kSessionNonceBytes).c_str(), hexOrDash(session->farNonce(), kSessionNonceBytes).c_str(),
                joined(results).c_str(), joined(ciphertexts).c_str());
    // The answer, the nonces and the near certificate are read straight from these objects, so the
    // releases have to wait until the line is printed.
    answer->release();
    adapter.releaseSessionCrypto(session);
    adapter.releaseCertificate(far);
}

}

// Answers each input line with one output line, so results can be matched to inputs by position.
// The mode is looked at once per line, so empty input ends with 0 whatever the mode is.
int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    // The heap is set up before the first library object and taken down after the last. The
    // objects made for a line are local to the loop or to the function it calls, so none of these
    // locals is left when destroy runs.
    KKgc::GCHeap::init();
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream in(line);
        if (mode == "modpow") {
            modpow(in);
        } else if (mode == "sha256") {
            std::string d;
            in >> d;
            const std::vector<uint8_t> data = hex(d);
            uint8_t digest[32];
            // For "-" the vector is empty and its data pointer may be null, which sha256Digest
            // accepts together with a length of 0.
            sha256Digest(data.data(), data.size(), digest);
            std::printf("%s\n", hexOrDash(digest, 32).c_str());
        } else if (mode == "hmac") {
            std::string k, d;
            in >> k >> d;
            const std::vector<uint8_t> key = hex(k), data = hex(d);
            uint8_t code[32];
            hmacSha256(key.data(), key.size(), data.data(), data.size(), code);
            std::printf("%s\n", hexOrDash(code, 32).c_str());
        } else if (mode == "checksum") {
            std::string d;
            in >> d;
            const std::vector<uint8_t> data = hex(d);
            // Four digits with leading zeros, so a checksum of 0xff is printed as 00ff.
            std::printf("%04x\n", internetChecksum(data.data(), data.size()));
        } else if (mode == "aescbc") {
            std::string k, v, d;
            in >> k >> v >> d;
            const std::vector<uint8_t> key = hex(k), iv = hex(v), data = hex(d);
            RtmfpAes encrypt, decrypt;
            // The size code comes from the key's length: 16 bytes give 0, 24 give 1 and anything
            // else gives 2, the code for 32 bytes.
            const int size = key.size() == 16 ? 0 : key.size() == 24 ? 1 : 2;
            encrypt.setKey(key.data(), size, false);
            decrypt.setKey(key.data(), size, true);
            std::vector<uint8_t> out(data.size()), back(data.size());
            uint8_t chain[16];
            std::copy(iv.begin(), iv.end(), chain);
            // The count is in whole blocks. For 40 bytes it is 2, and the last 8 bytes of the
            // output stay zero, so data should come in multiples of 16.
            encrypt.cbcEncrypt(chain, data.data(), data.size() / 16, out.data());
            // Encryption has moved the chain on to the last ciphertext block, so the IV is loaded
            // again before decryption.
            std::copy(iv.begin(), iv.end(), chain);
            decrypt.cbcDecrypt(chain, out.data(), out.size() / 16, back.data());
            std::printf("%s %s\n", hexOrDash(out.data(), out.size()).c_str(), hexOrDash(back.data(), back.size()).c_str());
        } else if (mode == "dh") {
            dh(in);
        } else if (mode == "default") {
            // Each line gets a new adapter with the same seed, so its result does not depend on
            // the lines before it.
            RtmfpCryptoAdapter adapter(kRtmfpEphemeralKeys, nullptr, new SeededSource(1));
            withDefaultKey(adapter, in);
        } else if (mode == "respond") {
            respond(in);
        } else {
            // The message goes to standard error, which keeps standard output to results alone.
            std::fprintf(stderr, "rtmfpcryptodriver: unknown mode\n");
            return 2;
        }
    }
    KKgc::GCHeap::destroy();
    return 0;
}
