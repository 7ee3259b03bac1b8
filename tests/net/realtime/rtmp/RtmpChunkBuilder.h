#pragma once
// Chunks written byte by byte, as a peer would put them on the wire, for the
// reader's tests: a basic header, the message header fields of a format,
// numbers and payload bytes.

#include "net/realtime/rtmp/RtmpBytes.h"
#include "net/realtime/rtmp/RtmpChunkHeader.h"

#include <cstdint>
#include <vector>

namespace rtmptest {

class ChunkBuilder {
public:
    ChunkBuilder& basic(uint32_t format, uint32_t chunkStream)
    {
        uint8_t header[3];
        const uint32_t n = qnet::rtmp::writeBasicHeader(header, format, chunkStream);
        bytes.insert(bytes.end(), header, header + n);
        return *this;
    }
    // Format 0: timestamp field (24 bits as given), length, type, stream id
    // (little-endian).
    ChunkBuilder& full(uint32_t time, uint32_t length, uint8_t type, uint32_t streamId)
    {
        big24(time).big24(length);
        bytes.push_back(type);
        uint8_t id[4];
        qnet::rtmp::storeLittle32(id, streamId);
        bytes.insert(bytes.end(), id, id + 4);
        return *this;
    }
    ChunkBuilder& sameStream(uint32_t delta, uint32_t length, uint8_t type)
    {
        big24(delta).big24(length);
        bytes.push_back(type);
        return *this;
    }
    ChunkBuilder& big24(uint32_t v)
    {
        uint8_t b[3];
        qnet::rtmp::storeBig24(b, v);
        bytes.insert(bytes.end(), b, b + 3);
        return *this;
    }
    ChunkBuilder& big32(uint32_t v)
    {
        uint8_t b[4];
        qnet::rtmp::storeBig32(b, v);
        bytes.insert(bytes.end(), b, b + 4);
        return *this;
    }
    ChunkBuilder& payload(uint32_t n, uint8_t fill = 0)
    {
        for (uint32_t i = 0; i < n; ++i)
            bytes.push_back(uint8_t(fill + i));
        return *this;
    }
    // A whole control message on chunk stream 2 carrying 'value'.
    ChunkBuilder& control(uint8_t type, uint32_t value)
    {
        return basic(0, 2).full(0, 4, type, 0).big32(value);
    }

    std::vector<uint8_t> bytes;
};

} // namespace rtmptest
