/*
 * Keeps recently compiled patterns and picks the slot for the next one. On a miss lookup()
 * reserves a slot but leaves source, flags and holder null for the caller to fill. Hits and
 * reservations take a new stamp from the clock, so the smallest stamp marks the least recently
 * used entry.
 */
#include "vm/builtins/regexp/RegExpCompileCache.h"

#include "gc/collector/GC.h"

#include <cstring>

namespace qorex {

RegExpCompileCache::RegExpCompileCache(KKgc::GC* gc)
    : GCCallback(gc)
    , m_state(static_cast<State*>(gc->allocRootMemory(sizeof(State))))
{
}

RegExpCompileCache::~RegExpCompileCache()
{
    gc()->freeRootMemory(m_state);
}

// Zeroing also resets the clock, the counters and the disabled flag. A stamp of 0 makes a slot the
// first to be reused, as stamps handed out start at 1.
void RegExpCompileCache::clear()
{
    std::memset(static_cast<void*>(m_state), 0, sizeof(State));
}

bool RegExpCompileCache::contains(const String* source, const String* flags) const
{
    if (m_state->disabled)
        return false;
    for (const Entry& e : m_state->entries)
        if (e.source == source && e.flags == flags)
            return true;
    return false;
}

bool RegExpCompileCache::lookup(const String* source, const String* flags, Entry*& entry)
{
    State& s = *m_state;
    if (s.disabled) {
        entry = &s.entries[0];
        return false;
    }
    for (Entry& e : s.entries) {
        if (e.source == source && e.flags == flags) {
            e.stamp = ++s.clock;
            ++e.uses;
            entry = &e;
            return true;
        }
    }
    Entry* victim = &s.entries[0];
    for (Entry& e : s.entries)
        if (e.stamp < victim->stamp)
            victim = &e;
    // The first use is the compile itself, so an entry with 5 uses adds 4 to extraUses; an empty
    // slot counts as nothing.
    if (victim->uses == 1)
        ++s.singleUseEvictions;
    else if (victim->uses > 1)
        s.extraUses += victim->uses - 1;
    // Once the clock is past 1000, 90 single-use evictions against 8 extra uses switch the cache
    // off (80 < 90); against 9 they do not.
    if (s.clock > kDisableAfterClock && s.extraUses * 10 < s.singleUseEvictions)
        s.disabled = true;
    *victim = Entry {};
    victim->stamp = ++s.clock;
    victim->uses = 1;
    entry = victim;
    return false;
}

} // namespace qorex
