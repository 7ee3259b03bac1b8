/*
 * Reads the cmap header and keeps, for each encoding record, its subtable offset and the format
 * number found there, which the subtable classes use to decide how to open it. Platform and
 * encoding are not kept: findEncoding reads them from the table again, so the caller's reader must
 * outlive this object.
 */
#include "text/engine/fonts/cmap/CmapTable.h"

#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/core/FontEngineContext.h"

namespace fontengine {

CmapTable* CmapTable::open(FontEngineContext* context, uint32_t* error, FontTableReader* table)
{
    // 1. The record.
    if (!context || !table) {
        setEngineError(error, errors::kCmapArguments);
        return nullptr;
    }
    CmapTable* cmap = createIn<CmapTable>(context);
    if (!cmap) {
        setEngineError(error, errors::kCmapNoMemory);
        return nullptr;
    }
    // Set before the first check that can fail, because close frees through m_context.
    cmap->m_context = context;
    cmap->m_table = table;
    // 2. The header.
    uint16_t version = table->readU16(error, 0);
    uint16_t count = table->readU16(error, 2);
    if (*error || version != 0 || count == 0) {
        setEngineError(error, errors::kCmapHeader);
        cmap->close();
        return nullptr;
    }
    // 3. Each record's subtable offset and the format found there.
    cmap->m_records = static_cast<Record*>(context->allocate(context, sizeof(Record) * count));
    if (!cmap->m_records) {
        setEngineError(error, errors::kCmapRecordsNoMemory);
        cmap->close();
        return nullptr;
    }
    cmap->m_count = count;
    for (uint32_t i = 0; i < count; ++i) {
        // Records are 8 bytes from offset 4, with the subtable offset in their last four: record 2
        // starts at 20 and its offset is at 24.
        uint32_t offset = table->readU32(error, 8 + 8 * i);
        cmap->m_records[i] = {offset, table->readU16(error, offset)};
    }
    // 4. Any failed read fails the open.
    if (*error) {
        cmap->close();
        return nullptr;
    }
    return cmap;
}

void CmapTable::close()
{
    if (m_records)
        m_context->free(m_context, m_records);
    destroyIn(m_context, this);
}

EncodingMatch CmapTable::findEncoding(uint32_t* error, uint16_t platform, uint16_t encoding)
{
    EncodingMatch match;
    // The loop runs on after a match, so a later duplicate replaces an earlier one.
    for (int32_t i = 0; i < m_count; ++i) {
        uint32_t at = 4 + 8 * uint32_t(i);
        if (m_table->readU16(error, at) == platform && m_table->readU16(error, at + 2) == encoding)
            match = {i, platform, encoding};
    }
    if (*error)
        return {};
    return match;
}

} // namespace fontengine
