// Outside bytes as the payload of a user-control message on a stream flow:
// the keepalive event and the stream sync. What must hold: a keepalive
// read gives both times inside 5000..300000 ms, a sync read gives the
// bytes' big-endian id and count, and neither reads another event or a
// payload under 10 bytes.

#include "fuzz/support/FuzzCheck.h"
#include "net/realtime/rtmfp/signature/StreamSync.h"
#include "net/realtime/rtmfp/streamflows/RtmfpStreamFlowRules.h"

#include <cstddef>
#include <cstdint>

using fuzz::fuzzCheck;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rtmfpstream::KeepaliveTimers timers { 0, 0 };
    if (rtmfpstream::readKeepaliveEvent(data, size, &timers)) {
        fuzzCheck(size >= 10 && data[0] == 0x00 && data[1] == 0x29);
        fuzzCheck(timers.server >= rtmfpstream::kMinKeepalive && timers.server <= rtmfpstream::kMaxKeepalive);
        fuzzCheck(timers.peer >= rtmfpstream::kMinKeepalive && timers.peer <= rtmfpstream::kMaxKeepalive);
    }
    uint32_t id = 0, count = 0;
    if (readStreamSync(data, size, &id, &count)) {
        fuzzCheck(size >= 10 && data[0] == 0x00 && data[1] == 0x22);
        fuzzCheck(id == (uint32_t(data[2]) << 24 | uint32_t(data[3]) << 16 | uint32_t(data[4]) << 8 | data[5]));
        fuzzCheck(count == (uint32_t(data[6]) << 24 | uint32_t(data[7]) << 16 | uint32_t(data[8]) << 8 | data[9]));
        // The message a sender would write for it reads back the same.
        StreamSyncCounter counter(id);
        uint8_t again[kStreamSyncLength];
        if (count >= 2 && count <= 0x7fffffff) {
            fuzzCheck(counter.compose(int32_t(count), again));
            uint32_t id2 = 0, count2 = 0;
            fuzzCheck(readStreamSync(again + 5, kStreamSyncLength - 5, &id2, &count2) && id2 == id && count2 == count);
        }
    }
    return 0;
}
