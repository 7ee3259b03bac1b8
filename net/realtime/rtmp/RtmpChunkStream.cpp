/*
 * Reads and writes the fields of a chunk stream's stored message header in place, at byte offsets
 * 0 (timestamp), 3 (length) and 7 (stream id), with no decoded copy to keep in step.
 */
#include "net/realtime/rtmp/RtmpChunkStream.h"

#include "media/stream/tags/KmxTag.h"
#include "net/realtime/rtmp/RtmpBytes.h"
#include "net/realtime/rtmp/RtmpChunkHeader.h"

namespace qnet {

using namespace rtmp;

RtmpChunkStream::~RtmpChunkStream()
{
    delete message;
}

uint32_t RtmpChunkStream::headerTimestamp() const
{
    const uint32_t field = loadBig24(header);
    return field == kExtendedTimestamp ? loadBig32(extended) : field;
}

void RtmpChunkStream::setHeaderTimestamp(uint32_t t)
{
    // 0xFFFFFF itself must take the extended form, because the getter reads that value as the
    // marker: 0xFFFFFE stays in the field, 0xFFFFFF becomes the marker plus 00 FF FF FF.
    if (t >= kExtendedTimestamp) {
        storeBig24(header, kExtendedTimestamp);
        storeBig32(extended, t);
    } else {
        storeBig24(header, t);
        storeBig32(extended, 0);
    }
}

bool RtmpChunkStream::hasExtendedTimestamp() const
{
    return loadBig24(header) == kExtendedTimestamp;
}

uint32_t RtmpChunkStream::headerLength() const
{
    return loadBig24(header + 3);
}

uint32_t RtmpChunkStream::headerStreamId() const
{
    return loadLittle32(header + 7);
}

void RtmpChunkStream::setHeaderLength(uint32_t length)
{
    storeBig24(header + 3, length);
}

void RtmpChunkStream::setHeaderStreamId(uint32_t id)
{
    storeLittle32(header + 7, id);
}

} // namespace qnet
