/*
 * Gives the word-keyed base table its string behaviour: the hash folds ASCII case, equality
 * compares the two texts under the case flag, and the removal hook frees keys the table owns.
 */
#include "base/hashtable/StringHashTable.h"

#include "base/text/strings/CStringUtils.h"
#include "base/text/strings/CaseTables.h"
#include "base/vmpi/VMPIAlloc.h"

#include <bit>

namespace base {

uint32_t hashStringNoCase(const char* key)
{
    uint32_t h = 0;
    if (!key)
        return h;
    // Folding each byte first gives "ab" and "AB" one hash: 0x41, then 0x42 ^ 0x410 = 0x452.
    for (const char* p = key; *p; ++p)
        h = toUpperASCII(static_cast<uint8_t>(*p)) ^ std::rotl(h, 4);
    return h;
}

StringHashTable::StringHashTable(int32_t initialBuckets, uint8_t flags)
    : HashTable(initialBuckets)
    , m_flags(flags)
{
}

StringHashTable::~StringHashTable()
{
    removeAll();
}

HashTable::Word StringHashTable::hash(Word key) const
{
    return hashStringNoCase(reinterpret_cast<const char*>(key));
}

int StringHashTable::equals(Word storedKey, Word key) const
{
    return strequalsCaseOpt(reinterpret_cast<const char*>(storedKey), reinterpret_cast<const char*>(key),
        (m_flags & kCaseSensitive) != 0);
}

void StringHashTable::onRemove(Word key, Word)
{
    // A zero key means the stored pointer stays in use, so there is nothing to free.
    if ((m_flags & kOwnsKeys) && key)
        VMPI_free(reinterpret_cast<void*>(key));
}

} // namespace base
