#pragma once
// The 'name' table handed over as a byte block: its records in order, the
// first record matching four ids, and the Mac OS Roman decoding of the
// platform-1 strings. A string reaching past the block is kind 7.

#include <cstddef>
#include <cstdint>

namespace fontengine {

struct NameRecord {
    uint16_t platform, encoding, language, nameId;
    const uint8_t* string;
    uint32_t length;
};

class NameTable {
public:
    // Kind 7 unless the block is longer than 5 bytes and holds all records.
    NameTable(uint32_t* error, const uint8_t* block, uint32_t length);
    bool valid() const { return m_valid; }

    // Calls 'visit' with each record whose nameId matches (0xFFFF: every
    // record), in order, until it returns 0.
    void forEachName(uint32_t* error, uint16_t nameId, int (*visit)(const NameRecord& record, void* user),
                     void* user) const;
    // The first record matching all four ids; false when there is none.
    bool findName(uint32_t* error, uint16_t platform, uint16_t encoding, uint16_t language, uint16_t nameId,
                  NameRecord* found) const;

private:
    bool record(uint32_t* error, uint32_t index, NameRecord* out) const;

    const uint8_t* m_block;
    uint32_t m_length;
    uint32_t m_count = 0;
    uint32_t m_stringOffset = 0;
    bool m_valid = false;
};

// Decodes 'count' Mac OS Roman bytes into 'out' (room for 'count' units).
void macRomanToUtf16(const uint8_t* bytes, size_t count, char16_t* out);

} // namespace fontengine
