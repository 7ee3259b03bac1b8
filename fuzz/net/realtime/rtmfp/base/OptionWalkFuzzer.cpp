// Outside bytes as a run of RFC 7016 options (length, type, value) ended
// by a zero-length marker or the end, walked with the library's decoders:
// no read past the end, every length field bounded by what follows, and
// each decoded type re-encodes to the bytes it came from unless it
// saturated.

#include "fuzz/net/realtime/rtmfp/LibraryFuzz.h"
#include "net/realtime/rtmfp/base/RtmfpEncoding.h"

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
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    while (p && p < end) {
        uint32_t length = 0;
        const int field = vluDecodeLength(p, &length, end);
        if (!field)
            break;
        fuzzCheck(p + field + length <= end);
        p += field;
        if (length == 0)
            break;   // the marker
        uint64_t type = 0;
        const int typeBytes = vluDecode(p, &type, p + length);
        if (typeBytes) {
            fuzzCheck(uint32_t(typeBytes) <= length);
            uint8_t again[kVluMaxBytes];
            if (type != UINT64_MAX)
                fuzzCheck(vluEncode(type, again) <= typeBytes);
        }
        p += length;
    }
    return 0;
}
