// Outside bytes as a packet under the default key and under negotiated
// sessions (with and without HMAC, with sequence numbers): a packet taken
// comes out no longer than it went in. Then the bytes as a plaintext in the
// other direction (whose window the first part cannot touch): what one side
// encrypts the other decrypts to the bytes and their fill, and a second
// delivery of it is refused under a session.

#include "fuzz/net/realtime/rtmfp/LibraryFuzz.h"
#include "net/realtime/rtmfp/crypto/RtmfpCryptoAdapter.h"
#include "tests/net/realtime/rtmfp/crypto/SeededSource.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Pair {
    RtmfpCryptoAdapter* a;
    RtmfpCryptoAdapter* b;
    RtmfpSessionCrypto* sa = nullptr;
    RtmfpSessionCrypto* sb = nullptr;
};

// The sessions live for the whole process: held from a pointer that is
// never destroyed, so that the leak check at exit sees them reachable.
std::vector<Pair>& pairs = *new std::vector<Pair>;

Pair open(int hmacReceiveMode, uint32_t seed)
{
    RtmfpCryptoSettings settings;
    settings.modes.hmacReceiveMode = hmacReceiveMode;
    settings.modes.sequenceReceiveMode = 1;
    Pair p { new RtmfpCryptoAdapter(kRtmfpStaticKeys, nullptr, new SeededSource(seed), settings),
             new RtmfpCryptoAdapter(kRtmfpStaticKeys, nullptr, new SeededSource(seed + 1), settings) };
    RtmfpBuffer* offer = nullptr;
    RtmfpBuffer* answer = nullptr;
    fuzzCheck(p.a->makeInitiatorKeyingComponent(&p.b->ownCertificate(), &p.sa, &offer));
    fuzzCheck(p.b->answerInitiatorKeyingComponent(&p.a->ownCertificate(), offer->data(), offer->length(), &p.sb, &answer));
    fuzzCheck(p.a->completeKeyAgreement(&p.b->ownCertificate(), answer->data(), answer->length(), p.sa));
    offer->release();
    answer->release();
    return p;
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startLibraryHeap();
    pairs.push_back(Pair { new RtmfpCryptoAdapter(kRtmfpEphemeralKeys, nullptr, new SeededSource(5)),
                           new RtmfpCryptoAdapter(kRtmfpEphemeralKeys, nullptr, new SeededSource(6)) });
    pairs.push_back(open(0, 7));
    pairs.push_back(open(1, 9));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> out(size + 1);
    for (Pair& p : pairs) {
        size_t length = 0;
        if (p.a->decrypt(p.sa, data, size, out.data(), &length))
            fuzzCheck(length <= size);
    }
    std::vector<uint8_t> plain(data, data + size);
    plain.resize(size + kEncryptFillRoom);
    std::vector<uint8_t> packet(size + 64), back(size + 64);
    for (Pair& p : pairs) {
        size_t length = 0, backLength = 0;
        fuzzCheck(p.a->encrypt(p.sa, plain.data(), size, packet.data(), &length));
        fuzzCheck(p.b->decrypt(p.sb, packet.data(), length, back.data(), &backLength));
        fuzzCheck(backLength >= size && (size == 0 || std::memcmp(back.data(), data, size) == 0));
        for (size_t i = size; i < backLength; ++i)
            fuzzCheck(back[i] == 0xff);
        // The default key has no sequence numbers and takes a packet twice.
        fuzzCheck(p.b->decrypt(p.sb, packet.data(), length, back.data(), &backLength) == (p.sb == nullptr));
    }
    return 0;
}
