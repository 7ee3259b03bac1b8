#pragma once
// Bounds-checked big-endian reads of one sfnt table. A source reader fetches
// its table lazily from a FontTableSource on the first read or map; a memory
// reader is made over bytes already in hand (the caller keeps them alive).
// Every read of n bytes at offset o succeeds only when o + n <= length,
// computed without wrap-around; otherwise it reports kind 6 in the caller's
// error word and returns 0. A reader whose table is loaded reads even when
// the error word is already set. Readers are used by one thread at a time.

#include "text/engine/fonts/tables/FontTableSource.h"

#include <cstdint>

namespace fontengine {

struct FontEngineContext;

// A caller-owned window onto a table's bytes.
struct TableMapping {
    const uint8_t* pointer = nullptr;  // out
    int32_t length = -1;               // in: requested (-1: the rest); out: granted
    uint32_t offset = 0;               // in
    const void* handle = nullptr;      // set while mapped
};

class FontTableReader {
public:
    // Null at once when the error word is set; kind 3 when the source's kind
    // is not 0; kind 1 when allocation fails; null without an error when the
    // source has no such table.
    static FontTableReader* createFromSource(FontEngineContext* context, uint32_t* error, FontTableSource* source,
                                             uint32_t faceIndex, uint32_t tag);
    // A reader over caller-owned bytes. A negative length or null data is
    // kind 3 (whatever the error word holds); allocation failure kind 1.
    static FontTableReader* createFromMemory(FontEngineContext* context, uint32_t* error, const uint8_t* data,
                                             int32_t length);

    // Frees the reader; it does not look at the mapping count.
    void release();

    uint8_t readU8(uint32_t* error, uint32_t offset) { return uint8_t(read(error, offset, 1)); }
    int8_t readS8(uint32_t* error, uint32_t offset) { return int8_t(read(error, offset, 1)); }
    uint16_t readU16(uint32_t* error, uint32_t offset) { return uint16_t(read(error, offset, 2)); }
    int16_t readS16(uint32_t* error, uint32_t offset) { return int16_t(read(error, offset, 2)); }
    uint32_t readU24(uint32_t* error, uint32_t offset) { return read(error, offset, 3); }
    uint32_t readU32(uint32_t* error, uint32_t offset) { return read(error, offset, 4); }
    int32_t readS32(uint32_t* error, uint32_t offset) { return int32_t(read(error, offset, 4)); }

    // Grants min(requested, length - offset) bytes at 'offset'. Mapping a
    // record that is still mapped counts it off first. An offset equal to
    // the length grants 0 without an error; one beyond it is kind 6.
    void map(uint32_t* error, TableMapping& mapping);
    void unmap(TableMapping& mapping);
    // Drops the fetched table pointer (source readers; the length stays
    // known); the next read or map fetches it again.
    void forget();
    // The table's length; asks the source once without loading the table.
    int32_t length();
    // Fetches the table now, so that the source checks its recorded extent
    // against the font file (kind 7 when it leaves it) before a caller sizes
    // anything by length(). True when the bytes are in hand.
    bool fetch(uint32_t* error) { return load(error); }

    // The bytes [offset, offset + size) of a fetched table, null when the
    // table is not fetched yet or they pass its end: for searches that read
    // one array many times after checking its extent once.
    const uint8_t* bytes(uint32_t offset, uint32_t size) const
    {
        return m_table && uint64_t(offset) + size <= uint32_t(m_length) ? m_table + offset : nullptr;
    }

    int32_t activeMappings() const { return m_activeMappings; }
    // Whether the table's bytes are fetched now (a memory reader's always are).
    bool isFetched() const { return m_table != nullptr; }
    bool isMemoryReader() const { return m_source == nullptr; }

    // Made only by the two factories.
    FontTableReader() = default;

private:
    uint32_t read(uint32_t* error, uint32_t offset, uint32_t size)
    {
        if (m_table && uint64_t(offset) + size <= uint32_t(m_length)) {
            const uint8_t* p = m_table + offset;
            switch (size) {
            case 1:
                return p[0];
            case 2:
                return uint32_t(p[0]) << 8 | p[1];
            case 3:
                return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            default:
                return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
            }
        }
        return readSlow(error, offset, size);
    }
    uint32_t readSlow(uint32_t* error, uint32_t offset, uint32_t size);
    bool load(uint32_t* error);

    FontTableSource* m_source = nullptr;
    uint32_t m_faceIndex = 0;
    uint32_t m_tag = 0;
    FontEngineContext* m_context = nullptr;
    const uint8_t* m_table = nullptr;
    int32_t m_length = -1;
    int32_t m_activeMappings = 0;
};

} // namespace fontengine
