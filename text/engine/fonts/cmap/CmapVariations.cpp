/*
 * Finds the glyph for a base character followed by a variation selector. The subtable is mapped
 * and given its own reader, then enumerate walks the selector records and searches up to two
 * sorted lists in each: default ranges, whose glyph comes from the main subtable, and explicit
 * mappings, which hold their own glyph. glyphFor is built on enumerate, with a visitor that stops
 * at the wanted selector.
 */
#include "text/engine/fonts/cmap/CmapTable.h"

#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/core/FontEngineContext.h"

namespace fontengine {

CmapVariations* CmapVariations::open(CmapTable* table, uint32_t* error, int32_t recordIndex)
{
    if (!table) {
        setEngineError(error, errors::kVariationsNoTable);
        return nullptr;
    }
    if (recordIndex < 0 || recordIndex >= table->m_count || table->m_records[recordIndex].format != 14)
        return nullptr;
    uint32_t offset = table->m_records[recordIndex].subtableOffset;
    // Format 14 stores its 32-bit length right after the format, at +2, with no padding between.
    uint32_t length = table->m_table->readU32(error, offset + 2);
    if (*error || length == 0)
        return nullptr;
    CmapVariations* v = createIn<CmapVariations>(table->m_context);
    if (!v) {
        setEngineError(error, errors::kVariationsNoMemory);
        return nullptr;
    }
    v->m_range.offset = offset;
    v->m_range.length = length > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(length);
    table->m_table->map(error, v->m_range);
    if (*error || uint32_t(v->m_range.length) != length) {
        setEngineError(error, errors::kVariationsClamped);
        close(table, v);
        return nullptr;
    }
    v->m_reader = FontTableReader::createFromMemory(table->m_context, error, v->m_range.pointer, v->m_range.length);
    if (!v->m_reader) {
        close(table, v);
        return nullptr;
    }
    return v;
}

// Releases the reader before the mapping it reads from, and copes with an object that open left
// half built. The table must still be open, since its reader does the unmapping.
void CmapVariations::close(CmapTable* table, CmapVariations* variations)
{
    if (!variations)
        return;
    if (variations->m_reader)
        variations->m_reader->release();
    if (variations->m_range.handle)
        table->m_table->unmap(variations->m_range);
    destroyIn(table->m_context, variations);
}

namespace {

// Binary search of 'count' entries of 'size' bytes at 'base' whose first
// three bytes are a code point; 'extent' gives how far an entry reaches
// beyond its start (the additional count of a range, 0 for a mapping).
bool searchSequences(FontTableReader* r, uint32_t* error, uint32_t base, uint32_t size, uint32_t c, bool ranges,
                     uint32_t* hitAt)
{
    uint32_t count = r->readU32(error, base);
    int64_t low = 0;
    // Signed 64-bit bounds let a count of 0 give -1, which skips the loop, and keep counts above
    // 0x7FFFFFFF positive.
    int64_t high = int64_t(count) - 1;
    while (low <= high && !*error) {
        int64_t mid = low + (high - low) / 2;
        uint32_t at = base + 4 + size * uint32_t(mid);
        uint32_t start = r->readU24(error, at);
        // The extra byte counts the characters after the first, so start 0x4E00 with 5 covers
        // 0x4E00 to 0x4E05.
        uint32_t end = ranges ? start + r->readU8(error, at + 3) : start;
        if (c < start) {
            high = mid - 1;
        } else if (c > end) {
            low = mid + 1;
        } else {
            *hitAt = at;
            return !*error;
        }
    }
    return false;
}

} // namespace

void CmapVariations::enumerate(uint32_t* error, CmapSubtable* main, uint32_t codePoint, Visit visit, void* user)
{
    FontTableReader* r = m_reader;
    uint32_t records = r->readU32(error, 6);
    for (uint32_t i = 0; i < records && !*error; ++i) {
        // Each record is 11 bytes: a 3-byte selector and two 4-byte offsets. Record 2 is at 32,
        // with its offsets at 35 and 39.
        uint32_t at = 10 + 11 * i;
        uint32_t selector = r->readU24(error, at);
        uint32_t defaultOffset = r->readU32(error, at + 3);
        uint32_t nonDefaultOffset = r->readU32(error, at + 7);
        if (*error)
            return;
        uint32_t hit = 0;
        // List offsets count from the start of the subtable, as this reader does, and 0 means the
        // record has no such list.
        if (defaultOffset && searchSequences(r, error, defaultOffset, 4, codePoint, true, &hit)) {
            // Without a main subtable the sequence is still reported, with glyph 0 and the default
            // flag set.
            uint16_t glyph = main ? main->lookup(error, codePoint) : 0;
            if (!*error && !visit(selector, glyph, 1, user))
                return;
        }
        if (nonDefaultOffset && searchSequences(r, error, nonDefaultOffset, 5, codePoint, false, &hit)) {
            // A mapping entry is a 3-byte character and a 2-byte glyph id, so the id lies 3 bytes
            // past the hit.
            uint16_t glyph = r->readU16(error, hit + 3);
            if (!*error && !visit(selector, glyph, 0, user))
                return;
        }
    }
}

uint16_t CmapVariations::glyphFor(CmapVariations* variations, uint32_t* error, CmapSubtable* main,
                                  uint32_t codePoint, uint32_t selector)
{
    if (*error)
        return 0;
    if (!variations) {
        setEngineError(error, errors::kVariationsNullSubtable);
        return 0;
    }
    // Visit is a plain function pointer and its lambda can capture nothing, so the selector and
    // the result travel through 'user'. The glyph starts at 0, which stands when no record
    // matches.
    struct Wanted {
        uint32_t selector;
        uint16_t glyph;
    } wanted{selector, 0};
    variations->enumerate(error, main, codePoint,
                          [](uint32_t s, uint16_t glyph, int, void* user) {
                              auto* w = static_cast<Wanted*>(user);
                              // Returning 1 moves on to the next record and 0 ends the walk, so
                              // the first match for the selector wins, a default range before an
                              // explicit mapping.
                              if (s != w->selector)
                                  return 1;
                              w->glyph = glyph;
                              return 0;
                          },
                          &wanted);
    // A read that fails in an earlier record, even for another selector, also ends the walk and
    // gives 0.
    return *error ? 0 : wanted.glyph;
}

} // namespace fontengine
