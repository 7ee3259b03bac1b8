// Outside bytes as an address with its origin in the wire form: a decoded
// address encodes back to exactly the bytes it was read from, and its text
// forms are made without failing.

#include "fuzz/net/realtime/rtmfp/LibraryFuzz.h"
#include "net/realtime/rtmfp/base/RtmfpSocketAddress.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startLibraryHeap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto* address = new RtmfpSocketAddress;
    const int used = address->decode(data, data + size);
    fuzzCheck(used == 0 || used == 7 || used == 19);
    if (used) {
        fuzzCheck(size_t(used) <= size);
        uint8_t again[19];
        fuzzCheck(address->encode(again) == used);
        // The flag byte keeps its family bit and origin only.
        fuzzCheck(again[0] == (data[0] & 0x83));
        fuzzCheck(std::memcmp(again + 1, data + 1, size_t(used - 1)) == 0);
        std::string text;
        fuzzCheck(address->toText(text, false) && address->toText(text, true));
        RtmfpSocketAddress copy;
        fuzzCheck(copy.decode(again, again + used) == used && copy.equals(address) && copy.hash() == address->hash());
    }
    address->release();
    return 0;
}
