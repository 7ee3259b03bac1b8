/*
 * Supplies stem width and darkening values for TrueType glyphs and hands out pointers into font
 * tables. Each successful map is tracked by a record in a linked list, which release finds again
 * by pointer. Released records stay in the list for the next map, and releaseAll unmaps what is
 * still active and frees them. Failures return null, and some also set the engine error.
 */
#include "text/engine/fonts/truetype/TrueTypeSetup.h"

#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/core/Tag.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/math/FixedMath.h"

namespace fontengine {

// Weights outside both ranges, such as 0, 400 or 1000, get the middle width.
int32_t trueTypeDefaultStemWidth(int32_t weightClass)
{
    if (weightClass >= 50 && weightClass <= 350)
        return 50 << 16;
    if (weightClass >= 650 && weightClass <= 950)
        return 110 << 16;
    return 75 << 16;
}

// The amount times ppem is a piecewise linear curve of x = width x ppem: flat at 300, falling to
// 250, flat, then falling to 0, with the pieces meeting at the range ends. Width 75 at ppem 10
// gives x = 750 and 35 - 7.5 = 27.5. ppem must not be 0, as the branches divide by it.
int32_t trueTypeDarkeningAmount(int32_t ppem, int32_t width)
{
    // The range ends are one unit below 500.0, 1000.0, 1667.0 and 2333.0.
    int32_t x = fixedMultiply(width, ppem);
    if (x <= 32767999)
        return fixedDivide(300 << 16, ppem);
    if (x <= 65535999)
        return fixedDivide(350 << 16, ppem) - fixedMultiply(width, 6554);
    if (x <= 0x682FFFF)
        return fixedDivide(250 << 16, ppem);
    if (x <= 0x91CFFFF)
        return fixedDivide(875 << 16, ppem) - fixedMultiply(width, 0x6000);
    return 0;
}

FontTableReader* TrueTypeTableAccess::readerFor(uint32_t tag) const
{
    static const struct {
        uint32_t tag;
        FaceTable table;
    } kTables[] = {{makeTag("cvt "), FaceTable::Cvt}, {makeTag("fpgm"), FaceTable::Fpgm},
                   {makeTag("glyf"), FaceTable::Glyf}, {makeTag("hdmx"), FaceTable::Hdmx},
                   {makeTag("loca"), FaceTable::Loca}, {makeTag("maxp"), FaceTable::Maxp},
                   {makeTag("prep"), FaceTable::Prep}};
    for (const auto& t : kTables)
        if (t.tag == tag)
            return m_face->table(t.table);
    return nullptr;
}

const uint8_t* TrueTypeTableAccess::map(uint32_t tag, uint32_t offset, uint32_t length)
{
    FontTableReader* reader = readerFor(tag);
    if (!reader) {
        setEngineError(m_error, errors::kTableAccessTag);
        return nullptr;
    }
    // The first inactive record, else a new one at the end.
    Record* record = m_records;
    Record** tail = &m_records;
    while (record && record->active) {
        tail = &record->next;
        record = record->next;
    }
    if (!record) {
        record = static_cast<Record*>(allocateZeroed(m_context, sizeof(Record)));
        if (!record) {
            setEngineError(m_error, errors::kTableAccessNoMemory);
            return nullptr;
        }
        *tail = record;
    }
    // A reused record still holds its previous mapping, so every field is set afresh.
    record->reader = reader;
    record->requested = length;
    record->mapping = TableMapping();
    record->mapping.offset = offset;
    record->mapping.length = length > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(length);
    uint32_t local = 0;
    reader->map(&local, record->mapping);
    // A partial mapping counts as failure and is unmapped at once. Lengths above 0x7FFFFFFF were
    // cut and so fail here too. The record stays inactive, ready for reuse.
    if (local || uint32_t(record->mapping.length) != length || !record->mapping.pointer) {
        if (record->mapping.handle)
            reader->unmap(record->mapping);
        return nullptr;
    }
    record->active = true;
    record->tag = tag;
    return record->mapping.pointer;
}

void TrueTypeTableAccess::release(const uint8_t* pointer)
{
    for (Record* r = m_records; r; r = r->next) {
        // Inactive records keep their old pointer, so the active test is needed. If two mappings
        // share a pointer, each call releases one.
        if (r->active && r->mapping.pointer == pointer) {
            r->reader->unmap(r->mapping);
            r->active = false;
            return;
        }
    }
    setEngineError(m_error, errors::kTableAccessRelease);
}

void TrueTypeTableAccess::releaseAll()
{
    while (Record* r = m_records) {
        if (r->active)
            r->reader->unmap(r->mapping);
        // The next link must be read before the record is freed.
        m_records = r->next;
        m_context->free(m_context, r);
    }
}

// Includes inactive records, unlike activeCount.
uint32_t TrueTypeTableAccess::recordCount() const
{
    uint32_t n = 0;
    for (Record* r = m_records; r; r = r->next)
        ++n;
    return n;
}

uint32_t TrueTypeTableAccess::activeCount() const
{
    uint32_t n = 0;
    for (Record* r = m_records; r; r = r->next)
        n += r->active;
    return n;
}

} // namespace fontengine
