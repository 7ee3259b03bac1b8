// Outside bytes as the value of a specifier's IP multicast address option.
// What must hold: a record is made exactly for 6, 10, 18 and 34 bytes
// whose port is at least 1024, with a source exactly for 10 and 34, of the
// family the length names; its group port is the bytes' port; a record is
// equal to its copy and never less than itself; a failed parse leaves no
// address.

#include "fuzz/net/realtime/rtmfp/LibraryFuzz.h"
#include "net/realtime/rtmfp/engine/MulticastAddressSpec.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startLibraryHeap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MulticastAddressSpec spec;
    const bool ok = spec.parse(data, size);
    const bool v4 = size == 6 || size == 10;
    const bool v6 = size == 18 || size == 34;
    const size_t at = v4 ? 4 : 16;
    const bool portOk = (v4 || v6) && (uint16_t(data[at] << 8 | data[at + 1]) >= MulticastAddressSpec::kLowestPort);
    fuzzCheck(ok == portOk);
    if (!ok) {
        fuzzCheck(spec.empty() && !spec.sourceAddress());
        return 0;
    }
    fuzzCheck(spec.groupAddress().family() == (v4 ? kRtmfpFamilyIPv4 : kRtmfpFamilyIPv6));
    uint16_t port = 0;
    fuzzCheck(spec.groupAddress().getPort(port) && port == uint16_t(data[at] << 8 | data[at + 1]));
    fuzzCheck((spec.sourceAddress() != nullptr) == (size == 10 || size == 34));
    const MulticastAddressSpec copy(spec);
    fuzzCheck(MulticastAddressSpec::equal(spec, copy) && !MulticastAddressSpec::less(spec, copy) && !MulticastAddressSpec::less(copy, spec));
    return 0;
}
