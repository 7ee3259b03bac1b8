/*
 * Looks up kerning for glyph pairs. open() turns either header layout into one array of subtable
 * records, so pairValue() can walk them and add up format0() and format2() results without knowing
 * the layout. The reader is borrowed: it must outlive the table, and close() does not release it.
 */
#include "text/engine/fonts/tables/KernTable.h"

#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/tables/FontTableReader.h"

namespace fontengine {

KernTable* KernTable::open(FontEngineContext* context, uint32_t* error, FontTableReader* kern)
{
    // 1. The header selects the layout; the count must fit in the table.
    uint32_t first = kern->readU32(error, 0);
    bool apple = first == 0x00010000;
    uint32_t count, at, headerSize;
    if (apple) {
        count = kern->readU32(error, 4);
        at = 8;
        headerSize = 8;
    } else {
        // Version 0 leaves the high half clear, so the whole word is the count: bytes 00 00 00 02
        // give 2 subtables.
        if (first > 0xFFFF) {
            setEngineError(error, errors::kKernVersion);
            return nullptr;
        }
        // Version 0: a u16 version then a u16 count, read together.
        count = first & 0xFFFF;
        at = 4;
        headerSize = 6;
    }
    if (*error || count == 0)
        return nullptr;
    uint32_t length = uint32_t(kern->length());
    // The most bare headers that could follow: a 40-byte version 0 table has room for (40 - 4) / 6
    // = 6. This bounds the allocation below by the table's real size.
    uint32_t room = length > at ? (length - at) / headerSize : 0;
    if (count > 0x0FFFFFFF || count > room) {
        setEngineError(error, errors::kKernCount);
        return nullptr;
    }
    // 2. The record and its subtable array.
    KernTable* table = createIn<KernTable>(context);
    Subtable* subtables = table ? static_cast<Subtable*>(context->allocate(context, sizeof(Subtable) * count)) : nullptr;
    // One test covers both allocations, because subtables is also null when the record could not
    // be made.
    if (!subtables) {
        setEngineError(error, errors::kKernNoMemory);
        destroyIn(context, table);
        return nullptr;
    }
    table->m_context = context;
    table->m_reader = kern;
    table->m_count = count;
    table->m_subtables = subtables;
    // 3-5. Each subtable header; the next starts 'length' bytes on.
    bool anyUsable = false;
    for (uint32_t i = 0; i < count; ++i) {
        Subtable& s = subtables[i];
        // Unusable until shown otherwise. Data offset 0 is free to serve as the mark because a
        // header precedes any subtable's data.
        s = {0, at, 0, -1};
        uint32_t subLength, coverage, data;
        bool usable;
        if (apple) {
            subLength = kern->readU32(error, at);
            coverage = kern->readU16(error, at + 4);
            s.format = coverage & 0xFF;
            data = at + 8;
            usable = !(coverage & 0xC000) && kern->readU16(error, at + 6) == 0;
        } else {
            subLength = kern->readU16(error, at + 2);
            coverage = kern->readU16(error, at + 4);
            s.format = coverage >> 8;
            data = at + 6;
            // The low three bits must say horizontal, not minimum, not cross-stream: coverage
            // 0x0201 is a usable format 2, while 0x0003 holds minimum values and is passed over.
            usable = (coverage & 7) == 1;
        }
        if (*error)
            break;
        if (usable && s.format == 0) {
            // An empty pair list gives -1, which ends the search in format0() before its first
            // read. The pairs start after the count and three more u16 fields: a subtable at 4 in
            // version 0 has data at 10 and pairs at 18.
            s.lastPair = int32_t(kern->readU16(error, data)) - 1;
            s.data = data + 8;
        } else if (usable && s.format == 2) {
            s.data = data;
        }
        anyUsable = anyUsable || s.data != 0;
        // Unusable subtables are stepped over too. A length leading past the table's end makes the
        // next header's reads fail, and the whole table is then given up.
        at += subLength;
    }
    if (*error || !anyUsable) {
        table->close();
        return nullptr;
    }
    return table;
}

void KernTable::close()
{
    m_context->free(m_context, m_subtables);
    destroyIn(m_context, this);
}

// Binary search over 6-byte records, each a left glyph, a right glyph and a value, sorted by the
// two glyphs read as one u32. The pair count was not checked against the table in open(); a probe
// past the end sets the error word and stops the loop.
int32_t KernTable::format0(uint32_t* error, const Subtable& s, uint32_t key)
{
    int32_t low = 0;
    int32_t high = s.lastPair;
    while (low <= high && !*error) {
        int32_t mid = low + (high - low) / 2;
        uint32_t at = s.data + 6 * uint32_t(mid);
        uint32_t pair = m_reader->readU32(error, at);
        if (pair == key)
            return m_reader->readS16(error, at + 4);
        if (pair < key)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return 0;
}

// Both class values are byte offsets already multiplied out, the left one including the array's
// own position in the subtable. With the subtable at 100, left 24 and right 4, the value is read
// at 128.
int32_t KernTable::format2(uint32_t* error, const Subtable& s, uint32_t left, uint32_t right)
{
    // A class table: first glyph, glyph count, then one u16 value a glyph.
    auto classValue = [&](uint32_t tableAt, uint32_t glyph, uint32_t* value) {
        uint32_t firstGlyph = m_reader->readU16(error, tableAt);
        uint32_t glyphCount = m_reader->readU16(error, tableAt + 2);
        // The first comparison keeps the subtraction from wrapping. First glyph 10 with count 3
        // covers 10 to 12; a glyph outside either class table makes this subtable add 0.
        if (glyph < firstGlyph || glyph - firstGlyph >= glyphCount)
            return false;
        *value = m_reader->readU16(error, tableAt + 4 + 2 * (glyph - firstGlyph));
        return true;
    };
    uint32_t leftValue, rightValue;
    if (!classValue(s.start + m_reader->readU16(error, s.data + 2), left, &leftValue)
        || !classValue(s.start + m_reader->readU16(error, s.data + 4), right, &rightValue))
        return 0;
    return m_reader->readS16(error, s.start + leftValue + rightValue);
}

int32_t KernTable::pairValue(uint32_t* error, uint32_t left, uint32_t right)
{
    int32_t sum = 0;
    // Same layout as a stored pair: left 5 and right 9 give 0x00050009.
    uint32_t key = (left & 0xFFFF) << 16 | (right & 0xFFFF);
    for (uint32_t i = 0; i < m_count; ++i) {
        const Subtable& s = m_subtables[i];
        if (s.data == 0)
            continue;
        sum += s.format == 0 ? format0(error, s, key) : format2(error, s, left, right);
    }
    return sum;
}

} // namespace fontengine
