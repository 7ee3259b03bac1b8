#pragma once
// The 'kern' table in both layouts: version 0 (16-bit header, 6-byte
// subtable headers) and the version-1.0 layout (32-bit header, 8-byte
// subtable headers). Only horizontal, non-minimum, non-cross-stream
// subtables of format 0 (sorted pairs) and format 2 (class arrays) are
// used; a pair's value is the sum over all of them.

#include <cstdint>

namespace fontengine {

struct FontEngineContext;
class FontTableReader;

class KernTable {
public:
    // Null without an error when no subtable is usable. A version above
    // 0xFFFF other than 1.0, or a subtable count more than the table can
    // hold, is kind 7.
    static KernTable* open(FontEngineContext* context, uint32_t* error, FontTableReader* kern);
    void close();
    int32_t pairValue(uint32_t* error, uint32_t left, uint32_t right);
    uint32_t subtableCount() const { return m_count; }

private:
    struct Subtable {
        uint32_t format;
        uint32_t start;        // the subtable's offset in the table
        uint32_t data;         // 0: unusable
        int32_t lastPair;      // format 0: pair count - 1; format 2: -1
    };
    int32_t format0(uint32_t* error, const Subtable& s, uint32_t key);
    int32_t format2(uint32_t* error, const Subtable& s, uint32_t left, uint32_t right);

    FontEngineContext* m_context = nullptr;
    FontTableReader* m_reader = nullptr;
    uint32_t m_count = 0;
    Subtable* m_subtables = nullptr;
};

} // namespace fontengine
