// Outside bytes as an address with its origin in the wire form: a decoded
// address encodes back to exactly the bytes it was read from, and its text
// forms are made without failing.

#include "fuzz/net/realtime/rtmfp/base/LibraryFuzz.h"
#include "net/realtime/rtmfp/base/RtmfpSocketAddress.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto* address = new RtmfpSocketAddress;
    const int used = address->decode(data, data + size);
    check(used == 0 || used == 7 || used == 19);
    if (used) {
        check(size_t(used) <= size);
        uint8_t again[19];
        check(address->encode(again) == used);
        // The flag byte keeps its family bit and origin only.
        check(again[0] == (data[0] & 0x83));
        check(std::memcmp(again + 1, data + 1, size_t(used - 1)) == 0);
        std::string text;
        check(address->toText(text, false) && address->toText(text, true));
        RtmfpSocketAddress copy;
        check(copy.decode(again, again + used) == used && copy.equals(address) && copy.hash() == address->hash());
    }
    address->release();
    return 0;
}
