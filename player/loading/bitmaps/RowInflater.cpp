/*
 * Wraps zlib so that callers get whole rows and need to check only for Failed. If inflateInit
 * fails, every call to next reports Failed.
 */
#include "player/loading/bitmaps/RowInflater.h"

#include <cstring>

namespace coreplayer {

RowInflater::RowInflater(const uint8_t* data, size_t length)
{
    m_stream.next_in = const_cast<Bytef*>(data);
    m_stream.avail_in = uInt(length);
    m_open = inflateInit(&m_stream) == Z_OK;
}

RowInflater::~RowInflater()
{
    if (m_open)
        inflateEnd(&m_stream);
}

RowInflater::Result RowInflater::next(uint8_t* row, size_t count)
{
    if (!m_open)
        return Result::Failed;
    if (m_ended) {
        memset(row, 0, count);
        return Result::Ended;
    }
    m_stream.next_out = row;
    m_stream.avail_out = uInt(count);
    while (m_stream.avail_out) {
        int status = inflate(&m_stream, Z_SYNC_FLUSH);
        // Input that runs out is treated like a proper end, so cut-off images still decode. A
        // complete last row may also come back as Ended, when inflate reports the end together
        // with its last byte.
        if (status == Z_STREAM_END || (status == Z_BUF_ERROR && m_stream.avail_in == 0)) {
            // The data ran out (or the stream ended) before the row was full.
            m_ended = true;
            memset(m_stream.next_out, 0, m_stream.avail_out);
            return Result::Ended;
        }
        if (status != Z_OK)
            return Result::Failed;
    }
    return Result::Full;
}

} // namespace coreplayer
