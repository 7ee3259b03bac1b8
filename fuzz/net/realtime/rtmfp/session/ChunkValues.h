#pragma once
// Reads the plain packet's header into the packet state and hands each of
// its chunk values to 'each' (value, length), as the fuzz targets check
// their decoders on what they sent.

#include "net/realtime/rtmfp/session/RtmfpPacket.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

template <typename Each>
void forEachChunkValue(RtmfpPacket& packet, const std::vector<uint8_t>& plain, Each each)
{
    std::copy(plain.begin(), plain.end(), packet.plaintext());
    if (!packet.readHeader(plain.size()))
        return;
    uint8_t type;
    uint32_t length;
    while (const uint8_t* value = packet.nextChunk(&type, &length))
        each(value, size_t(length));
}
