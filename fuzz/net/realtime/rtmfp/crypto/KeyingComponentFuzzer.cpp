// Outside bytes as an initiator's keying component, answered by a static
// and by an ephemeral responder for a static and an ephemeral far end: a
// component that parses keeps its public key inside the bytes and its HMAC
// length in range; an answer is all or nothing (a keyed session and a
// component that parses) and nothing is left half made.

#include "fuzz/net/realtime/rtmfp/LibraryFuzz.h"
#include "net/realtime/rtmfp/crypto/RtmfpCryptoAdapter.h"
#include "net/realtime/rtmfp/crypto/RtmfpKeyingComponent.h"
#include "tests/net/realtime/rtmfp/crypto/SeededSource.h"

#include <cstddef>
#include <cstdint>

namespace {

RtmfpCryptoAdapter* responders[2];
RtmfpCryptoAdapter* farEnds[2];

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startLibraryHeap();
    responders[0] = new RtmfpCryptoAdapter(kRtmfpStaticKeys, nullptr, new SeededSource(1));
    responders[1] = new RtmfpCryptoAdapter(kRtmfpEphemeralKeys, nullptr, new SeededSource(2));
    farEnds[0] = new RtmfpCryptoAdapter(kRtmfpStaticKeys, nullptr, new SeededSource(3));
    farEnds[1] = new RtmfpCryptoAdapter(kRtmfpEphemeralKeys, nullptr, new SeededSource(4));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RtmfpKeyingComponent component;
    if (parseKeyingComponent(data, size, &component)) {
        if (component.publicKey)
            fuzzCheck(component.publicKey >= data && component.publicKey + component.publicKeyLength <= data + size);
        const bool sends = component.hmacFlags & (kNegotiateWhenAsked | kNegotiateAlways);
        fuzzCheck(sends ? component.hmacLength >= kHmacLengthMin && component.hmacLength <= kHmacLengthMax : component.hmacLength == 0);
    }
    for (RtmfpCryptoAdapter* responder : responders)
        for (RtmfpCryptoAdapter* far : farEnds) {
            RtmfpSessionCrypto* session = nullptr;
            RtmfpBuffer* answer = nullptr;
            const bool answered = responder->answerInitiatorKeyingComponent(&far->ownCertificate(), data, size, &session, &answer);
            fuzzCheck(answered == (session != nullptr) && answered == (answer != nullptr));
            if (!answered)
                continue;
            fuzzCheck(session->hasKeys() && !session->keyAgreement());
            RtmfpKeyingComponent reply;
            fuzzCheck(parseKeyingComponent(answer->data(), answer->length(), &reply));
            answer->release();
            responder->releaseSessionCrypto(session);
        }
    return 0;
}
