/*
 * Finds a compiled expression by comparing string pointers, or clears the least recently used
 * entry for the caller to fill. Lookups advance a clock whose stamps decide the eviction, and the
 * use counts of evicted entries decide whether caching still pays. Once the cache is off, lookup
 * reports a miss until clear resets everything.
 */
#include "vm/core/regexpcache/RegExpCache.h"

namespace qorex {

void RegExpCacheEntry::clear()
{
    pattern.clear();
    flags.clear();
    regex.clear();
    stamp = 0;
    useCount = 0;
    options = 0;
    global = false;
    secondFlag = false;
}

RegExpCacheEntry* RegExpCache::lookup(String* pattern, String* flags, bool* hit)
{
    *hit = false;
    if (m_disabled)
        return &m_entries[0];
    for (RegExpCacheEntry& e : m_entries) {
        if (e.pattern.get() == pattern && e.flags.get() == flags) {
            e.stamp = ++m_clock;
            ++e.useCount;
            *hit = true;
            return &e;
        }
    }
    RegExpCacheEntry* victim = &m_entries[0];
    for (RegExpCacheEntry& e : m_entries) {
        // A cleared entry has stamp 0, so free entries are taken before used ones.
        if (e.stamp < victim->stamp)
            victim = &e;
    }
    if (victim->useCount == 1)
        ++m_singleUseEvictions;
    else if (victim->useCount > 1)
        m_extraUses += victim->useCount - 1;
    // With 900 single-use evictions, 89 extra uses turn the cache off and 90 do not.
    if (m_clock > kWarmUpLookups && m_extraUses * 10 < m_singleUseEvictions)
        m_disabled = true;
    victim->clear();
    victim->stamp = ++m_clock;
    victim->useCount = 1;
    return victim;
}

bool RegExpCache::contains(const String* pattern, const String* flags) const
{
    if (m_disabled)
        return false;
    for (const RegExpCacheEntry& e : m_entries) {
        if (e.pattern.get() == pattern && e.flags.get() == flags)
            return true;
    }
    return false;
}

void RegExpCache::clear()
{
    for (RegExpCacheEntry& e : m_entries)
        e.clear();
    m_clock = 0;
    m_singleUseEvictions = 0;
    m_extraUses = 0;
    m_disabled = false;
}

} // namespace qorex
