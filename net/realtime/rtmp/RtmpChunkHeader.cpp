/*
 * Writes the chunk basic header in the shortest form that can name the id.
 */
#include "net/realtime/rtmp/RtmpChunkHeader.h"

namespace qnet::rtmp {

uint32_t writeBasicHeader(uint8_t* out, uint32_t format, uint32_t chunkStreamId)
{
    const uint8_t top = uint8_t(format << 6);
    if (chunkStreamId <= 63) {
        out[0] = uint8_t(top | chunkStreamId);
        return 1;
    }
    const uint32_t rest = chunkStreamId - 64;
    if (chunkStreamId <= 319) {
        out[0] = top;
        out[1] = uint8_t(rest);
        return 2;
    }
    out[0] = uint8_t(top | 1);
    // Low byte first: id 1000 leaves 936, or 0x3A8, written as A8 then 03.
    out[1] = uint8_t(rest & 0xFF);
    out[2] = uint8_t(rest >> 8);
    return 3;
}

} // namespace qnet::rtmp
