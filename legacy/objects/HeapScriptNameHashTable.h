#pragma once
// A hash table from interned names to a pointer-sized value the user
// chooses (an object's property records, the player's name tables). Keys
// are name pointers, or the markers empty (0) and deleted (1); the probe
// starts at the key's case-insensitive identity (NameProbe).
//
// Case-insensitive probes stop at the same pointer, at an empty key or at a
// live key of the same case-insensitive identity; case-sensitive ones at
// the same pointer or an empty key. Deleted keys are passed and not reused
// before the next growth. Growth, before an insert, follows the member
// index table's rule; every live key is then re-inserted case-sensitively.
// A table may hold at most 2^32 / 8 pairs (their size in a 32-bit build):
// a growth past that is refused and the insert fails.

#include "legacy/objects/ScriptAtom.h"

#include <cstdint>
#include <vector>

namespace legacy {

class HeapScriptNameHashTable {
public:
    static constexpr uint32_t kMaxPairs = uint32_t((uint64_t(1) << 32) / 8);

    explicit HeapScriptNameHashTable(uint32_t capacity = 16);

    // Adds the pair, or replaces the value of a matching key (which keeps
    // its spelling). False only when the table may not grow.
    bool insert(const ScriptString* name, uintptr_t value, bool caseSensitive);
    bool find(const ScriptString* name, uintptr_t& value, bool caseSensitive) const;
    // True when the name was there.
    bool remove(const ScriptString* name, bool caseSensitive);
    void clear();

    // Calls f(name, value) for every live pair, in table order.
    template<class F>
    void forEach(F&& f) const
    {
        for (const Pair& pair : m_pairs)
            if (isLive(pair.key))
                f(pair.key, pair.value);
    }

    uint32_t capacity() const { return uint32_t(m_pairs.size()); }
    uint32_t used() const { return m_used; }
    uint32_t deleted() const { return m_deleted; }

private:
    struct Pair {
        const ScriptString* key = nullptr;
        uintptr_t value = 0;
    };
    static const ScriptString* deletedKey() { return reinterpret_cast<const ScriptString*>(uintptr_t(1)); }
    static bool isLive(const ScriptString* key) { return key && key != deletedKey(); }
    uint32_t probe(const ScriptString* name, bool caseSensitive) const;

    std::vector<Pair> m_pairs;
    uint32_t m_used = 0;
    uint32_t m_deleted = 0;
};

} // namespace legacy
