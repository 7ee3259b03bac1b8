/*
 * Builds the sync message under a running id and reads it back from the payload alone, which
 * begins at out[5], so payload offsets 2 and 6 match message offsets 7 and 11.
 */
#include "net/realtime/rtmfp/signature/StreamSync.h"

namespace {

void put32(uint8_t* at, uint32_t v)
{
    at[0] = uint8_t(v >> 24);
    at[1] = uint8_t(v >> 16);
    at[2] = uint8_t(v >> 8);
    at[3] = uint8_t(v);
}

uint32_t get32(const uint8_t* at) { return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3]; }

} // namespace

bool StreamSyncCounter::compose(int32_t flowCount, uint8_t out[kStreamSyncLength])
{
    if (flowCount < 2)
        return false;
    out[0] = 0x04;
    put32(out + 1, 0);
    out[5] = uint8_t(kStreamSyncEvent >> 8);
    out[6] = uint8_t(kStreamSyncEvent);
    // After 0xffffffff the unsigned id wraps to 0.
    put32(out + 7, m_next++);
    put32(out + 11, uint32_t(flowCount));
    return true;
}

bool readStreamSync(const uint8_t* payload, size_t length, uint32_t* syncId, uint32_t* count)
{
    // Extra bytes are accepted; on false neither output is written.
    if (!payload || length < 10 || payload[0] != uint8_t(kStreamSyncEvent >> 8) || payload[1] != uint8_t(kStreamSyncEvent))
        return false;
    *syncId = get32(payload + 2);
    *count = get32(payload + 6);
    return true;
}
