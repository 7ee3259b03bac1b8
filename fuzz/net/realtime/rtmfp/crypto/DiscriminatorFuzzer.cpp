// Outside bytes as an endpoint discriminator: one that parses encodes to
// bytes that parse to the same discriminator and encode alike, and its peer
// ID is the fingerprint in lowercase hexadecimal; one that does not leaves
// the object empty.

#include "fuzz/net/realtime/rtmfp/LibraryFuzz.h"
#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/crypto/RtmfpEndpointDiscriminator.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startLibraryHeap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto* discriminator = new RtmfpEndpointDiscriminator;
    if (discriminator->parse(data, size)) {
        RtmfpBuffer first, second;
        fuzzCheck(discriminator->encode(&first));
        fuzzCheck(first.length() <= size + 2);
        RtmfpEndpointDiscriminator again;
        fuzzCheck(again.parse(first.data(), first.length()));
        fuzzCheck(again.encode(&second) && second.equals(&first));
        size_t length = 0;
        const uint8_t* fingerprint = discriminator->fingerprint(&length);
        const char* id = discriminator->peerId();
        fuzzCheck((fingerprint == nullptr) == (id == nullptr));
        if (id) {
            RtmfpBuffer hex;
            fuzzCheck(hex.appendHex(fingerprint, length) && std::strlen(id) == 2 * length && hex.equals(id, 2 * length));
        }
    } else {
        fuzzCheck(!discriminator->peerId() && !discriminator->hostname() && !discriminator->hasAncillary());
    }
    discriminator->release();
    return 0;
}
