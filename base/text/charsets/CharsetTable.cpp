/*
 * Answers lookups in both directions from a single table keyed by name. A name is found by
 * hashing, while a code page is found by walking the entries until one matches, so the reverse
 * lookup is the slower one.
 */
#include "base/text/charsets/CharsetTable.h"

#include "base/hashtable/StringHashTable.h"
#include "base/text/charsets/CharsetNames.h"

namespace base {

namespace {

constexpr int32_t kInitialBuckets = 15;

struct ReverseSearch {
    int32_t codePage;
    const char* name;
};

// Returning 0 ends the walk, so the first match wins. The name handed back is the stored key
// pointer itself, not a copy.
int matchCodePage(HashTable::Word key, HashTable::Word value, void* userData)
{
    auto* search = static_cast<ReverseSearch*>(userData);
    if (static_cast<int32_t>(value) != search->codePage)
        return 1;
    search->name = reinterpret_cast<const char*>(key);
    return 0;
}

} // namespace

// Flags 0 make the table borrow its keys, so the strings of kCharsetNames must outlive it.
CharsetTable::CharsetTable()
    : m_names(std::make_unique<StringHashTable>(kInitialBuckets, 0))
{
    for (size_t i = 0; i < kCharsetNameCount; ++i) {
        const CharsetName& entry = kCharsetNames[i];
        // Cannot fail: the table has its array and allocation aborts on exhaustion.
        (void)m_names->insert(entry.name, static_cast<HashTable::Word>(entry.codePage));
    }
}

CharsetTable::~CharsetTable() = default;

int32_t CharsetTable::codePageForName(const char* name) const
{
    HashTable::Word codePage = 0;
    if (!m_names || !name || !m_names->lookup(name, &codePage))
        return -1;
    return static_cast<int32_t>(codePage);
}

const char* CharsetTable::nameForCodePage(int32_t codePage) const
{
    if (!m_names)
        return nullptr;
    ReverseSearch search { codePage, nullptr };
    m_names->forEachEntry(matchCodePage, &search);
    return search.name;
}

} // namespace base
