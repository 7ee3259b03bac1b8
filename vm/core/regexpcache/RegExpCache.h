#pragma once
// The core's cache of compiled regular expressions: four entries keyed by
// the identity of the pattern and flags strings, least recently used
// evicted. When, past 1000 lookups, re-use falls below a tenth of the
// entries evicted after a single use, the cache turns itself off until the
// next collection clears it.
//
// The cache lives in the core's root memory; its references are counted.

#include "gc/barriers/RCPtr.h"
#include "vm/core/pcre/PcreRegex.h"
#include "vm/core/strings/String.h"

#include <cstdint>

namespace qorex {

struct RegExpCacheEntry {
    KKgc::RCPtr<String> pattern;
    KKgc::RCPtr<String> flags;
    KKgc::RCPtr<PcreRegexHolder> regex;
    uint64_t stamp = 0;
    uint32_t useCount = 0;
    uint32_t options = 0;
    bool global = false;
    bool secondFlag = false;

    void clear();
};

class RegExpCache {
public:
    static constexpr int32_t kEntries = 4;
    static constexpr uint64_t kWarmUpLookups = 1000;

    // The entry holding (pattern, flags), with *hit; else a cleared entry for
    // the caller to fill after compiling (the first entry, not to be stored
    // into, while the cache is off).
    RegExpCacheEntry* lookup(String* pattern, String* flags, bool* hit);
    bool contains(const String* pattern, const String* flags) const;
    // Before every sweep: every entry and the counters cleared, the cache on again.
    void clear();

    bool isDisabled() const { return m_disabled; }
    uint64_t singleUseEvictions() const { return m_singleUseEvictions; }
    uint64_t extraUses() const { return m_extraUses; }
    const RegExpCacheEntry& entry(int32_t index) const { return m_entries[index]; }

private:
    RegExpCacheEntry m_entries[kEntries];
    uint64_t m_clock = 0;
    uint64_t m_singleUseEvictions = 0;
    uint64_t m_extraUses = 0;
    bool m_disabled = false;
};

} // namespace qorex
