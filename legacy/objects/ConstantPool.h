#pragma once
// The constant pool of running action code: the strings that a constant-pool
// action lists (a 16-bit little-endian count, then that many zero-terminated
// strings), which later actions name by index. An entry stays the offset of
// its text in the action data until first use turns it into a string value
// of the running content version; the pool does not copy the data, which
// must outlive it (the movie's).
//
// Strings are the heap's until it goes, so the values need no root.

#include "legacy/objects/ScriptAtom.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace legacy {

class ScriptHeap;

class ConstantPool {
public:
    // The pool of a constant-pool action body of 'length' bytes. Entries
    // whose text would run past the body are not kept: count() is the
    // number of whole strings there.
    ConstantPool(ScriptHeap& heap, const uint8_t* body, size_t length);

    // The count the body announced, and the entries kept of it.
    uint32_t announced() const { return m_announced; }
    uint32_t count() const { return uint32_t(m_entries.size()); }

    // Entry i as a string value made in content 'version' on first use;
    // undefined for i at or past count().
    ScriptAtom get(uint32_t i, int32_t version);
    // Turns every entry still an offset into its string value.
    void resolveAll(int32_t version);
    // Whether entry i has been turned into its value.
    bool isResolved(uint32_t i) const { return i < m_entries.size() && m_entries[i].resolved; }

private:
    struct Entry {
        uint32_t offset = 0;
        bool resolved = false;
        ScriptAtom value;
    };

    ScriptHeap& m_heap;
    const uint8_t* m_body;
    std::vector<Entry> m_entries;
    uint32_t m_announced = 0;
};

} // namespace legacy
