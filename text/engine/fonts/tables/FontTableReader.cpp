/*
 * Brings table bytes in on first need and hands them out through checked reads and counted
 * windows. The header's inline read() answers when the bytes are in hand and the range fits; other
 * reads reach readSlow(), which loads, rechecks and returns to read(). A non-null m_table marks
 * the bytes as in hand, for source and memory readers alike.
 */
#include "text/engine/fonts/tables/FontTableReader.h"

#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/core/FontEngineContext.h"

namespace fontengine {

FontTableReader* FontTableReader::createFromSource(FontEngineContext* context, uint32_t* error,
                                                   FontTableSource* source, uint32_t faceIndex, uint32_t tag)
{
    if (*error)
        return nullptr;
    if (source->kind != 0) {
        setEngineError(error, errors::kReaderSourceKind);
        return nullptr;
    }
    FontTableReader* reader = createIn<FontTableReader>(context);
    if (!reader) {
        setEngineError(error, errors::kReaderNoMemory);
        return nullptr;
    }
    reader->m_source = source;
    reader->m_faceIndex = faceIndex;
    reader->m_tag = tag;
    // Has to be set before the probe below, since release() frees the reader through it.
    reader->m_context = context;
    if (!source->hasTable(error, source, faceIndex, tag)) {
        reader->release();
        return nullptr;
    }
    return reader;
}

FontTableReader* FontTableReader::createFromMemory(FontEngineContext* context, uint32_t* error,
                                                   const uint8_t* data, int32_t length)
{
    if (length < 0) {
        setEngineError(error, errors::kReaderNegativeLength);
        return nullptr;
    }
    if (!data) {
        setEngineError(error, errors::kReaderNullData);
        return nullptr;
    }
    FontTableReader* reader = createIn<FontTableReader>(context);
    if (!reader) {
        setEngineError(error, errors::kReaderMemoryNoMemory);
        return nullptr;
    }
    reader->m_context = context;
    reader->m_table = data;
    reader->m_length = length;
    return reader;
}

void FontTableReader::release()
{
    destroyIn(m_context, this);
}

bool FontTableReader::load(uint32_t* error)
{
    if (m_table)
        return true;
    if (!m_source)
        return false;
    uint32_t length = 0;
    const uint8_t* table = m_source->getTableData(error, m_source, m_faceIndex, m_tag, &length);
    // The members change only after both tests, so a failed load leaves the reader unfetched and
    // the next read tries again.
    if (!table || *error)
        return false;
    m_table = table;
    m_length = int32_t(length);
    return true;
}

uint32_t FontTableReader::readSlow(uint32_t* error, uint32_t offset, uint32_t size)
{
    if (!m_table && !load(error)) {
        setEngineError(error, errors::kReaderLoadFailed);
        return 0;
    }
    // Summed in 64 bits: 4 bytes at 0xFFFFFFFE would wrap to 2 and pass. Beyond this test m_table
    // is set and the range fits, so read() cannot come back here.
    if (uint64_t(offset) + size > uint32_t(m_length)) {
        setEngineError(error, errors::kReaderOutOfBounds);
        return 0;
    }
    return read(error, offset, size);
}

void FontTableReader::map(uint32_t* error, TableMapping& mapping)
{
    if (mapping.handle)
        unmap(mapping);
    mapping.pointer = nullptr;
    if (!m_table && !load(error)) {
        setEngineError(error, errors::kReaderMapLoadFailed);
        mapping.length = 0;
        return;
    }
    uint32_t tableLength = uint32_t(m_length);
    uint32_t requested = mapping.length == -1 ? tableLength : uint32_t(mapping.length);
    if (mapping.offset > tableLength) {
        setEngineError(error, errors::kReaderMapOffset);
        mapping.length = 0;
        return;
    }
    // Offset 90 in a 100-byte table leaves 10, so a request for 20 is granted 10. The grant
    // replaces the request in the record, so mapping it again asks for 10 unless the length is
    // reset.
    uint32_t rest = tableLength - mapping.offset;
    uint32_t granted = requested < rest ? requested : rest;
    mapping.length = int32_t(granted);
    // An empty grant keeps a null handle and is not counted; unmap() counts down untested, so it
    // is only for records whose handle is set.
    if (mapping.length > 0) {
        mapping.pointer = m_table + mapping.offset;
        mapping.handle = m_table;
        ++m_activeMappings;
    }
}

void FontTableReader::unmap(TableMapping& mapping)
{
    --m_activeMappings;
    mapping.handle = nullptr;
}

void FontTableReader::forget()
{
    // A memory reader keeps its pointer, having no source to fetch it from again.
    if (m_source)
        m_table = nullptr;
}

int32_t FontTableReader::length()
{
    if (m_length == -1 && m_source) {
        // The caller passes no error word, so a failure is dropped and whatever the source
        // returned is kept as the length until a load replaces it.
        uint32_t ownError = 0;
        m_length = int32_t(m_source->tableLength(&ownError, m_source, m_faceIndex, m_tag));
    }
    return m_length;
}

} // namespace fontengine
