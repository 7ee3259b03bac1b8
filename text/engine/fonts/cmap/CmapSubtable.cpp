/*
 * Opens one cmap subtable and turns characters into glyph ids for seven binary layouts.
 * CmapSubtable::open maps the declared bytes through the table's reader, puts a second reader over
 * them, and has CmapFormats::fill pick the lookup function and store up to three words from the
 * subtable in m_w0, m_w1 and m_w2. The meaning of those words differs by format, so fill and the
 * matching lookup function have to change together. The format functions may return sums wider
 * than 16 bits; CmapSubtable::lookup cuts them down and replaces them with 0 when the error word
 * is set.
 */
#include "text/engine/fonts/cmap/CmapTable.h"

#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/core/FontEngineContext.h"

namespace fontengine {

// The lookup of each format, reading the subtable through its own reader.
struct CmapFormats {
    static uint32_t format0(CmapSubtable* s, uint32_t* error, uint32_t c)
    {
        // The glyph ids are single bytes after a 6-byte header, so code 65 is read at offset 71.
        return c <= 255 ? s->m_reader->readU8(error, 6 + c) : 0;
    }

    static uint32_t format2(CmapSubtable* s, uint32_t* error, uint32_t c)
    {
        // Codes are one or two bytes, so nothing above 0xFFFF maps. A byte
        // whose key is 0 is a one-byte code (subheader 0) and starts no
        // two-byte code; a byte with a key leads a two-byte code and is no
        // character alone.
        FontTableReader* r = s->m_reader;
        if (c > 0xFFFF)
            return 0;
        uint32_t low = c & 0xFF;
        uint32_t high = (c >> 8) & 0xFF;
        uint32_t lowKey = r->readU16(error, 6 + 2 * low);
        uint32_t k = high == 0 ? lowKey : r->readU16(error, 6 + 2 * high);
        if ((high == 0) != (k == 0))
            return 0;
        // The subheaders follow the 256 two-byte keys, at 6 + 512 = 518, and a key is already a
        // byte offset among them. For 0x8140 the key is read at 6 + 2 * 0x81 = 264; if it is 8,
        // the subheader is at 526.
        uint32_t header = 518 + k;
        uint32_t firstCode = r->readU16(error, header);
        uint32_t entryCount = r->readU16(error, header + 2);
        int32_t idDelta = r->readS16(error, header + 4);
        uint32_t idRangeOffset = r->readU16(error, header + 6);
        if (low < firstCode || low - firstCode >= entryCount)
            return 0;
        // idRangeOffset counts from its own position, header + 6, which is 524 + k. A stored 0
        // means no glyph and skips the delta, which would otherwise turn it into a real id.
        uint32_t g = r->readU16(error, (524 + k) + idRangeOffset + 2 * (low - firstCode));
        return g ? uint32_t(int32_t(g) + idDelta) : 0;
    }

    // The window of segments or groups that can hold c (see the header).
    static void window(const CmapSubtable* s, uint32_t c, int32_t last, int32_t* from, int32_t* to)
    {
        // Neighbouring windows share their border entry, because an entry starting at or below 127
        // may reach past it. With starts 32, 160 and 8192, w1 is 0 and w2 is 1: codes up to 127
        // search entry 0, codes 128-255 entries 0 to 1, and higher codes entries 1 to 2. When no
        // entry starts in 128-255, w2 stays 0 and higher codes search everything.
        if (c <= 127) {
            *from = 0;
            *to = s->m_w1;
        } else if (c <= 255) {
            *from = s->m_w1;
            *to = s->m_w2 > s->m_w1 ? s->m_w2 : s->m_w1;
        } else {
            *from = s->m_w2;
            *to = last;
        }
    }

    static uint32_t format4(CmapSubtable* s, uint32_t* error, uint32_t c)
    {
        FontTableReader* r = s->m_reader;
        uint32_t segCount = uint32_t(s->m_w0);
        // Without segments the window for a low code would still be 0 to 0 and probe an entry that
        // does not exist.
        if (segCount == 0 || c > 0xFFFF)
            return 0;
        int32_t low, high;
        window(s, c, int32_t(segCount) - 1, &low, &high);
        while (low <= high && !*error) {
            int32_t mid = low + (high - low) / 2;
            uint32_t i = uint32_t(mid);
            // The end codes start at 14 and are followed by two padding bytes, then the starts,
            // deltas and range offsets. With 3 segments these arrays begin at 14, 22, 28 and 34.
            uint32_t start = r->readU16(error, 16 + 2 * segCount + 2 * i);
            uint32_t end = r->readU16(error, 14 + 2 * i);
            if (c < start) {
                high = mid - 1;
            } else if (c > end) {
                low = mid + 1;
            } else {
                int32_t idDelta = r->readS16(error, 16 + 4 * segCount + 2 * i);
                uint32_t rangeAt = 16 + 6 * segCount + 2 * i;
                uint32_t idRangeOffset = r->readU16(error, rangeAt);
                // A zero range offset means the delta alone gives the glyph: code 65 with delta
                // -36 is glyph 29. A sum such as 40000 + 30000 is left at 70000 here and becomes
                // 4464 in CmapSubtable::lookup.
                if (idRangeOffset == 0)
                    return uint32_t(int32_t(c) + idDelta);
                // The range offset counts from the place it is stored. For segment 1 of 3, rangeAt
                // is 36; with an offset of 4 and c two past the start, the id is read at 36 + 4 +
                // 4 = 44.
                uint32_t g = r->readU16(error, rangeAt + idRangeOffset + 2 * (c - start));
                return g ? uint32_t(int32_t(g) + idDelta) : 0;
            }
        }
        return 0;
    }

    static uint32_t format6(CmapSubtable* s, uint32_t* error, uint32_t c)
    {
        uint32_t first = uint32_t(s->m_w0);
        // The test against first comes before the subtraction, which is unsigned and would wrap
        // for smaller codes.
        if (c < first || c - first >= uint32_t(s->m_w1))
            return 0;
        return s->m_reader->readU16(error, 10 + 2 * (c - first));
    }

    // Groups of (start, end, startGlyph) at 'base', searched in [low, high].
    static uint32_t groups(CmapSubtable* s, uint32_t* error, uint32_t c, uint32_t base, int32_t low, int32_t high)
    {
        FontTableReader* r = s->m_reader;
        while (low <= high && !*error) {
            int32_t mid = low + (high - low) / 2;
            uint32_t at = base + 12 * uint32_t(mid);
            uint32_t start = r->readU32(error, at);
            uint32_t end = r->readU32(error, at + 4);
            // A hit adds the distance into the group to its first glyph: in a group
            // 0x1F600-0x1F64F starting at glyph 900, 0x1F602 gives 902.
            if (c < start)
                high = mid - 1;
            else if (c > end)
                low = mid + 1;
            else
                return c - start + r->readU32(error, at + 8);
        }
        return 0;
    }

    static uint32_t format8(CmapSubtable* s, uint32_t* error, uint32_t c)
    {
        // The groups start after a 12-byte header, 8192 bytes of flags and the 4-byte count. A
        // count of 0 makes the upper bound -1, so the search reads nothing.
        return groups(s, error, c, 8208, 0, s->m_w1 - 1);
    }

    static uint32_t format10(CmapSubtable* s, uint32_t* error, uint32_t c)
    {
        uint32_t first = uint32_t(s->m_w0);
        if (c < first || c - first >= uint32_t(s->m_w1))
            return 0;
        return s->m_reader->readU16(error, 20 + 2 * (c - first));
    }

    static uint32_t format12(CmapSubtable* s, uint32_t* error, uint32_t c)
    {
        if (s->m_w0 == 0)
            return 0;
        int32_t low, high;
        window(s, c, s->m_w0 - 1, &low, &high);
        return groups(s, error, c, 16, low, high);
    }

    // w1 and w2 of formats 4 and 12: the last entry starting at most 127
    // and the last starting in 128-255, from a scan that stops at the first
    // start above 255 or the first read that fails.
    static void scanWindows(CmapSubtable* s, uint32_t* error, uint32_t count, uint32_t firstStart, uint32_t stride,
                            bool wide)
    {
        // Stopping early relies on entries sorted by start, as the binary searches do.
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t at = firstStart + stride * i;
            uint32_t start = wide ? s->m_reader->readU32(error, at) : s->m_reader->readU16(error, at);
            if (*error || start > 255)
                break;
            if (start <= 127)
                s->m_w1 = int32_t(i);
            else
                s->m_w2 = int32_t(i);
        }
    }

    static bool fill(CmapSubtable* s, uint32_t* error)
    {
        FontTableReader* r = s->m_reader;
        switch (s->m_format) {
        case 0:
            s->m_lookup = format0;
            break;
        case 2:
            s->m_lookup = format2;
            break;
        case 4: {
            s->m_lookup = format4;
            // The header holds twice the segment count, so a stored 78 means 39 segments.
            uint32_t segCount = r->readU16(error, 6) / 2;
            s->m_w0 = int32_t(segCount);
            if (segCount >= 1)
                scanWindows(s, error, segCount, 16 + 2 * segCount, 2, false);
            break;
        }
        case 6:
            s->m_lookup = format6;
            s->m_w0 = r->readU16(error, 6);
            s->m_w1 = r->readU16(error, 8);
            break;
        case 8:
            s->m_lookup = format8;
            // This format keeps its group count in m_w1, while format 12 keeps it in m_w0 and
            // needs m_w1 for its window.
            s->m_w1 = int32_t(clampCount(r->readU32(error, 8204)));
            break;
        case 10:
            s->m_lookup = format10;
            s->m_w0 = int32_t(clampCount(r->readU32(error, 12)));
            s->m_w1 = int32_t(clampCount(r->readU32(error, 16)));
            break;
        case 12: {
            s->m_lookup = format12;
            uint32_t numGroups = clampCount(r->readU32(error, 12));
            s->m_w0 = int32_t(numGroups);
            if (numGroups)
                scanWindows(s, error, numGroups, 16, 12, true);
            break;
        }
        }
        // The reads above are not checked one by one; a failure in any of them shows up here and
        // makes open fail.
        return !*error;
    }

    // Counts from the file, kept as positive i32 (the reads past the
    // subtable fail anyway).
    static uint32_t clampCount(uint32_t n) { return n > 0x7FFFFFFF ? 0x7FFFFFFF : n; }
};

CmapSubtable* CmapSubtable::open(CmapTable* table, uint32_t* error, int32_t recordIndex)
{
    // 1-2. The record.
    if (!table) {
        setEngineError(error, errors::kSubtableNoTable);
        return nullptr;
    }
    // An index of -1, as findEncoding gives for no match, ends here with null and no error.
    if (recordIndex < 0 || recordIndex >= table->m_count)
        return nullptr;
    FontEngineContext* context = table->m_context;
    CmapSubtable* s = createIn<CmapSubtable>(context);
    if (!s) {
        setEngineError(error, errors::kSubtableNoMemory);
        return nullptr;
    }
    // 3. The declared length by format.
    const CmapTable::Record& record = table->m_records[recordIndex];
    FontTableReader* cmap = table->m_table;
    uint32_t length = 0;
    switch (record.format) {
    case 0:
    case 2:
    case 4:
    case 6:
        length = cmap->readU16(error, record.subtableOffset + 2);
        break;
    case 8:
    case 10:
    case 12:
        // These formats have two reserved bytes after the format, which puts their 32-bit length
        // at +4 instead of +2.
        length = cmap->readU32(error, record.subtableOffset + 4);
        break;
    default:
        setEngineError(error, errors::kSubtableFormat);
        destroyIn(context, s);
        return nullptr;
    }
    // Nothing is mapped yet, so destroying the object is enough; later failures go through close.
    if (*error || length == 0) {
        destroyIn(context, s);
        return nullptr;
    }
    // 4. Map the bytes; the mapping clamps to the end of the table.
    s->m_format = record.format;
    s->m_range.offset = record.subtableOffset;
    s->m_range.length = length > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(length);
    cmap->map(error, s->m_range);
    // A shortened mapping means the subtable claims more bytes than the table has. A length above
    // 0x7FFFFFFF also fails here, since the signed range length cannot equal it.
    if (*error || uint32_t(s->m_range.length) != length) {
        setEngineError(error, errors::kSubtableClamped);
        close(table, s);
        return nullptr;
    }
    // 5. Its reader and the per-format words.
    s->m_reader = FontTableReader::createFromMemory(context, error, s->m_range.pointer, s->m_range.length);
    // The new reader's offset 0 is the subtable's first byte, so fill and the lookups use offsets
    // relative to the subtable, not the cmap table.
    if (!s->m_reader || !CmapFormats::fill(s, error)) {
        close(table, s);
        return nullptr;
    }
    return s;
}

// Also cleans up a partly opened subtable, hence the separate tests for reader and mapping. It
// uses the table's reader and context, so it must run before the table is closed.
void CmapSubtable::close(CmapTable* table, CmapSubtable* subtable)
{
    if (!subtable)
        return;
    // The reader works on the mapped bytes, so it is released before they are unmapped.
    if (subtable->m_reader)
        subtable->m_reader->release();
    if (subtable->m_range.handle)
        table->m_table->unmap(subtable->m_range);
    destroyIn(table->m_context, subtable);
}

} // namespace fontengine
