/*
 * Keeps its own copy of the tables stream for the reader to work on, and reads it as a JPEG
 * header.
 */
#include "player/loading/bitmaps/SharedJpegTables.h"

namespace coreplayer {

bool SharedJpegTables::setTables(const uint8_t* data, size_t length)
{
    m_tables.assign(data, data + length);
    m_reader = jpegReaderOf(m_tables.data(), m_tables.size());
    bool incomplete = false;
    m_hasTables = m_decoder.readHeader(m_reader, incomplete);
    return m_hasTables;
}

} // namespace coreplayer
