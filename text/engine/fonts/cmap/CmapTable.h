#pragma once
// The 'cmap' table: its encoding records, and subtables of formats 0, 2, 4,
// 6, 8, 10 and 12 opened as objects with their own lookup, plus the
// format-14 variation-sequence subtable. A subtable maps its bytes once
// from the cmap reader and reads them through its own bounds-checked
// reader, so a lookup never leaves the subtable and never calls the source.
// Every lookup yields a 16-bit glyph id (results are taken modulo 65536);
// 0 means no glyph, and so does any lookup that leaves the error word set.

#include "text/engine/fonts/tables/FontTableReader.h"

#include <cstdint>

namespace fontengine {

struct FontEngineContext;

struct EncodingMatch {
    int32_t index = -1;  // -1: no such record
    uint16_t platform = 0;
    uint16_t encoding = 0;
};

class CmapSubtable;
class CmapVariations;

class CmapTable {
public:
    // Kind 3 for a null context or reader; kind 7 for a version other than
    // 0 or no records. 'table' stays owned by the caller.
    static CmapTable* open(FontEngineContext* context, uint32_t* error, FontTableReader* table);
    void close();

    // The last record with (platform, encoding); {-1, 0, 0} when none, or
    // when the error word is set afterwards.
    EncodingMatch findEncoding(uint32_t* error, uint16_t platform, uint16_t encoding);

    int32_t recordCount() const { return m_count; }
    int32_t recordFormat(int32_t index) const { return m_records[index].format; }

private:
    friend class CmapSubtable;
    friend class CmapVariations;
    struct Record {
        uint32_t subtableOffset;
        int32_t format;
    };

    FontEngineContext* m_context = nullptr;
    FontTableReader* m_table = nullptr;
    int32_t m_count = 0;
    Record* m_records = nullptr;
};

// One subtable of a lookup format. Lives as long as the face that opened it.
class CmapSubtable {
public:
    // Null for a format that is not 0, 2, 4, 6, 8, 10 or 12 (kind 4), a
    // declared length past the table (kind 6), or a length of 0 (no error).
    static CmapSubtable* open(CmapTable* table, uint32_t* error, int32_t recordIndex);
    static void close(CmapTable* table, CmapSubtable* subtable);

    uint16_t lookup(uint32_t* error, uint32_t codePoint)
    {
        uint32_t glyph = m_lookup(this, error, codePoint);
        return *error ? 0 : uint16_t(glyph);
    }
    int32_t format() const { return m_format; }

    using Lookup = uint32_t (*)(CmapSubtable* subtable, uint32_t* error, uint32_t codePoint);

private:
    friend struct CmapFormats;
    Lookup m_lookup = nullptr;
    TableMapping m_range;
    FontTableReader* m_reader = nullptr;
    int32_t m_format = 0;
    int32_t m_w0 = 0;
    int32_t m_w1 = 0;
    int32_t m_w2 = 0;
};

// The format-14 subtable of variation sequences (platform 0, encoding 5).
class CmapVariations {
public:
    // Null without an error for a record of another format or a length of 0.
    static CmapVariations* open(CmapTable* table, uint32_t* error, int32_t recordIndex);
    static void close(CmapTable* table, CmapVariations* variations);

    // The glyph of (codePoint, selector): a default sequence gives the main
    // subtable's glyph for the base character. 0 when not covered.
    static uint16_t glyphFor(CmapVariations* variations, uint32_t* error, CmapSubtable* main, uint32_t codePoint,
                             uint32_t selector);
    // Calls 'visit' for each selector record covering 'codePoint', in table
    // order, until it returns 0.
    using Visit = int (*)(uint32_t selector, uint16_t glyph, int isDefault, void* user);
    void enumerate(uint32_t* error, CmapSubtable* main, uint32_t codePoint, Visit visit, void* user);

private:
    TableMapping m_range;
    FontTableReader* m_reader = nullptr;
};

} // namespace fontengine
