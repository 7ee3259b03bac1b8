/*
 * An open-addressed table in which insert, find and remove share one probe. It returns the
 * matching pair or the empty one that ended the search, and callers tell them apart by the null
 * key. Growth comes before the table fills, so a search has an empty pair to stop at.
 */
#include "legacy/objects/HeapScriptNameHashTable.h"

#include "legacy/objects/NameProbe.h"

namespace legacy {

HeapScriptNameHashTable::HeapScriptNameHashTable(uint32_t capacity)
    : m_pairs(tableCapacityFor(capacity))
{
}

uint32_t HeapScriptNameHashTable::probe(const ScriptString* name, bool caseSensitive) const
{
    NameProbe at(name, capacity());
    for (;;) {
        const ScriptString* key = m_pairs[at.index()].key;
        if (!key || key == name)
            return at.index();
        // isLive must come first, since the deleted marker is address 1 and cannot be read
        // through.
        if (!caseSensitive && isLive(key) && key->caseless == name->caseless)
            return at.index();
        at.next();
    }
}

bool HeapScriptNameHashTable::insert(const ScriptString* name, uintptr_t value, bool caseSensitive)
{
    if (tableNeedsGrowth(m_used, capacity())) {
        const uint32_t grown = grownTableCapacity(capacity(), m_deleted);
        if (grown > kMaxPairs)
            return false;
        std::vector<Pair> old(grown);
        old.swap(m_pairs);
        // Reset first, because the inserts below count each live key again. They match by pointer,
        // so keys differing only in case stay separate.
        m_used = m_deleted = 0;
        for (const Pair& pair : old)
            if (isLive(pair.key))
                insert(pair.key, pair.value, true);
    }
    Pair& pair = m_pairs[probe(name, caseSensitive)];
    if (!pair.key) {
        ++m_used;
        pair.key = name;
    }
    pair.value = value;
    return true;
}

bool HeapScriptNameHashTable::find(const ScriptString* name, uintptr_t& value, bool caseSensitive) const
{
    const Pair& pair = m_pairs[probe(name, caseSensitive)];
    if (!pair.key)
        return false;
    value = pair.value;
    return true;
}

bool HeapScriptNameHashTable::remove(const ScriptString* name, bool caseSensitive)
{
    Pair& pair = m_pairs[probe(name, caseSensitive)];
    if (!pair.key)
        return false;
    // A null key here would cut off names whose probe passed this pair. m_used stays, as the pair
    // remains taken until a rebuild.
    pair = Pair { deletedKey(), 0 };
    ++m_deleted;
    return true;
}

void HeapScriptNameHashTable::clear()
{
    std::fill(m_pairs.begin(), m_pairs.end(), Pair());
    m_used = m_deleted = 0;
}

} // namespace legacy
