// Outside bytes as a far certificate: the parse stays inside the bytes (the
// signed part and every static key lie within them), and a certificate that
// parses satisfies its own fingerprint discriminator and, when it names a
// hostname, the discriminator asking for that hostname.

#include "fuzz/net/realtime/rtmfp/LibraryFuzz.h"
#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/crypto/RtmfpCertificate.h"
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
    auto* certificate = new RtmfpCertificate;
    if (certificate->parse(data, size)) {
        const RtmfpBuffer& bytes = certificate->bytes();
        fuzzCheck(bytes.length() == size && certificate->signedLength() <= size);
        for (int32_t group : { 2, 5, 14 }) {
            size_t length = 0;
            const uint8_t* key = certificate->staticKey(group, &length);
            if (key)
                fuzzCheck(key >= bytes.data() && key + length <= bytes.data() + bytes.length());
        }
        RtmfpEndpointDiscriminator own;
        fuzzCheck(own.setFromCertificate(certificate));
        fuzzCheck(own.satisfiedBy(certificate));
        RtmfpBuffer encoded;
        fuzzCheck(own.encode(&encoded));
        RtmfpEndpointDiscriminator again;
        fuzzCheck(again.parse(encoded.data(), encoded.length()) && again.satisfiedBy(certificate));
        if (certificate->hostname()) {
            RtmfpEndpointDiscriminator byName;
            fuzzCheck(byName.setHostname(certificate->hostname()));
            // A hostname holding a NUL is cut there by the text form.
            const bool plain = certificate->hostnameBytes().length() == std::strlen(certificate->hostname()) + 1;
            fuzzCheck(byName.satisfiedBy(certificate) == plain);
        }
    } else {
        fuzzCheck(certificate->bytes().length() == 0 && certificate->flags() == 0);
    }
    certificate->release();
    return 0;
}
