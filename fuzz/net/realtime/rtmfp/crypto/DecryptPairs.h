#pragma once
// The adapter pairs the decryption target runs every input through, made
// in the same order from the same seeds by the target and by its seed
// writer, so that the writer's packets carry the keys the target holds:
// the default key (no session), then negotiated sessions without and with
// HMAC on receipt, each with sequence numbers.

#include "fuzz/net/realtime/rtmfp/LibraryFuzz.h"
#include "net/realtime/rtmfp/crypto/RtmfpCryptoAdapter.h"
#include "tests/net/realtime/rtmfp/crypto/SeededSource.h"

#include <cstdint>
#include <vector>

struct DecryptPair {
    RtmfpCryptoAdapter* a;
    RtmfpCryptoAdapter* b;
    RtmfpSessionCrypto* sa = nullptr;
    RtmfpSessionCrypto* sb = nullptr;
};

inline DecryptPair openDecryptPair(int hmacReceiveMode, uint32_t seed)
{
    RtmfpCryptoSettings settings;
    settings.modes.hmacReceiveMode = hmacReceiveMode;
    settings.modes.sequenceReceiveMode = 1;
    DecryptPair p { new RtmfpCryptoAdapter(kRtmfpStaticKeys, nullptr, new SeededSource(seed), settings),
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

// The three pairs, which live for the whole process.
inline std::vector<DecryptPair> openDecryptPairs()
{
    std::vector<DecryptPair> pairs;
    pairs.push_back(DecryptPair { new RtmfpCryptoAdapter(kRtmfpEphemeralKeys, nullptr, new SeededSource(5)),
                                  new RtmfpCryptoAdapter(kRtmfpEphemeralKeys, nullptr, new SeededSource(6)) });
    pairs.push_back(openDecryptPair(0, 7));
    pairs.push_back(openDecryptPair(1, 9));
    return pairs;
}
