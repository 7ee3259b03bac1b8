#pragma once
// The compiled patterns of the last RegExps made on one core: 4 entries
// keyed by the identity of the source and flags strings (the same String
// objects, not equal texts), so that literals of a constant pool compile
// once. The least recently used entry makes room. The cache turns itself
// off when it mostly evicts entries used once, and is emptied (and turned
// back on) before every sweep.
//
// Entries live in root memory of the core's collector: what they refer to
// stays alive until the next sweep empties them.

#include "gc/roots/GCCallback.h"

#include <cstdint>

namespace qorex {

class PcreRegexHolder;
class String;

class RegExpCompileCache final : public KKgc::GCCallback {
public:
    static constexpr int kEntries = 4;
    static constexpr uint64_t kDisableAfterClock = 1000;

    struct Entry {
        String* source;
        String* flags;              // null: none given
        PcreRegexHolder* holder;
        uint64_t stamp;
        uint32_t uses;
        int32_t options;
        bool global;
        bool hasNamedGroups;
    };

    explicit RegExpCompileCache(KKgc::GC* gc);
    ~RegExpCompileCache() override;

    // The entry of (source, flags) and true, or false and the entry to fill
    // (never to be filled while disabled()).
    bool lookup(const String* source, const String* flags, Entry*& entry);
    bool contains(const String* source, const String* flags) const;
    bool disabled() const { return m_state->disabled; }
    void clear();

    void presweep() override { clear(); }

private:
    struct State {
        Entry entries[kEntries];
        uint64_t clock;
        uint64_t singleUseEvictions;
        uint64_t extraUses;
        bool disabled;
    };
    State* m_state;   // root memory
};

} // namespace qorex
