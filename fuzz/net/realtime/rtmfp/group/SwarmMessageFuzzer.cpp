// Outside bytes as a swarm control or data message. What must hold: an
// availability names H and at most 8192 indexes below it, none below 1,
// and writing what it names reads back as the same set; a data message
// reads within its bytes and writes again into the same bytes.

#include "fuzz/net/realtime/rtmfp/LibraryFuzz.h"
#include "net/realtime/rtmfp/group/SwarmMessages.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startLibraryHeap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace rtmfpgroup;
    if (!size)
        return 0;
    // The first byte picks the reader; the rest is the message.
    const uint8_t* body = data + 1;
    const size_t length = size - 1;
    if (data[0] & 1) {
        uint64_t h = 0;
        RtmfpRangeSet set;
        if (!readAvailability(body, body + length, &h, set)) {
            fuzzCheck(set.isEmpty());
            return 0;
        }
        if (h == 0) {
            fuzzCheck(set.isEmpty());
            return 0;
        }
        fuzzCheck(set.highest() == h && set.lowest() >= 1);
        fuzzCheck(set.cardinality() <= kAvailabilityBits + 1);
        fuzzCheck(h - set.lowest() <= kAvailabilityBits);
        GroupBytes written;
        fuzzCheck(writeAvailability(set, 0, written) && written[0] == kSwarmAvailability);
        uint64_t h2 = 0;
        RtmfpRangeSet again;
        fuzzCheck(readAvailability(written.data() + 1, written.data() + written.size(), &h2, again));
        fuzzCheck(h2 == h && again.cardinality() == set.cardinality() && again.lowest() == set.lowest());
    } else {
        SwarmData d;
        if (!readSwarmData(body, length, &d))
            return 0;
        fuzzCheck(d.bytes >= body && d.bytes + d.length == body + length);
        GroupBytes written;
        writeSwarmData(d.flags, d.index, d.following, d.bytes, d.length, written);
        SwarmData again;
        fuzzCheck(readSwarmData(written.data(), written.size(), &again));
        fuzzCheck(again.flags == d.flags && again.index == d.index && again.following == d.following && again.length == d.length &&
                  std::memcmp(again.bytes, d.bytes, d.length) == 0);
    }
    return 0;
}
