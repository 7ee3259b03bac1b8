#pragma once
// The lazy string constants of a pool: one word per string index. While a
// string has not been asked for, its word is the position of its length
// prefix in the block, inside the string section [sectionStart, sectionEnd);
// once made it is the interned String, held counted. Entry 0 is the empty
// string. The tracer marks the pool, then 500 made strings per call.

#include "gc/collector/GCObject.h"

#include <cstdint>

namespace KKgc { class GC; }

namespace qorex {

class OxmCore;
class PoolObject;
class String;

class PoolStringTable final : public KKgc::GCTraceableObject {
public:
    static constexpr uint32_t kEntriesPerTrace = 500;

    static PoolStringTable* create(OxmCore* core, PoolObject* pool, uint32_t count);
    ~PoolStringTable() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    uint32_t count() const { return m_count; }
    void setPosition(uint32_t index, const uint8_t* lengthPrefix) { m_entries[index] = uintptr_t(lengthPrefix); }
    // Set before the first position is recorded; may be narrowed afterwards.
    void setSection(const uint8_t* start, const uint8_t* end);
    // The string of 'index' (< count()), made and pinned on first use.
    String* get(uint32_t index);
    // Whether the string of 'index' has been made.
    bool isMade(uint32_t index) const { return !isPosition(m_entries[index]); }

private:
    PoolStringTable(OxmCore* core, PoolObject* pool, uint32_t count) : m_core(core), m_pool(pool), m_count(count) { }
    bool isPosition(uintptr_t word) const { return word >= m_sectionStart && word < m_sectionEnd; }
    void store(uint32_t index, String* s);

    OxmCore* m_core;
    PoolObject* m_pool;
    uintptr_t m_sectionStart = 0;
    uintptr_t m_sectionEnd = 0;
    uint32_t m_count;
    uintptr_t m_entries[1];
};

} // namespace qorex
