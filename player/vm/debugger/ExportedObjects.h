#pragma once
// The agent's table of the values whose ids went out to the tool: an id is a
// handle, index << 3 | the atom's tag (object 1, string 2 for frame ids,
// namespace 3), indexes from 1, so id 0 stays "no parent". The tool is
// outside input: an id means a value only while the table holds it; every
// other word (never exported, off by one entry, an address) is no value,
// and nothing is ever read at an address the tool chose. Holding a value
// keeps it alive until the table is emptied (when the script resumes).

#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace KKgc { class GC; }

namespace qorex { class HeapHashtable; }

namespace coreplayer {

class ExportedObjects {
public:
    // Handles stay within 32 bits.
    static constexpr uint32_t kMaxEntries = (uint32_t(1) << 28) - 1;

    explicit ExportedObjects(KKgc::GC* gc) : m_gc(gc) { }

    // The id of an object, string or namespace atom (added once), or 0 for
    // any other atom and when the table is full. 'owner' is the collected
    // object holding the table (the write barrier's container).
    uint32_t exportValue(const void* owner, qorex::Atom value);
    // The value of an id the table holds, else undefined.
    qorex::Atom valueOf(uint64_t id) const;
    uint32_t count() const { return m_count; }
    // Forgets every entry.
    void clear(const void* owner);

    void gcTrace(KKgc::GC* gc) const;

private:
    void make(const void* owner);

    KKgc::GC* m_gc;
    qorex::HeapHashtable* m_ids = nullptr;      // value -> index (integer atom)
    qorex::HeapHashtable* m_values = nullptr;   // index (integer atom) -> value
    uint32_t m_count = 0;
};

} // namespace coreplayer
