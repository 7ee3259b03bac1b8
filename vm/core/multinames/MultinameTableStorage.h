#pragma once
// The entry block of a MultinameTable: its capacity, then the entries.

#include "gc/collector/GCObject.h"

#include <cstdint>

namespace KKgc { class GC; }

namespace qorex {

class Namespace;
class String;

struct MultinameTableEntry {
    String* name;        // counted; null marks an empty entry
    Namespace* ns;       // counted
    uintptr_t value;
    uintptr_t versionWord;
};

class MultinameTableStorage final : public KKgc::GCTraceableObject {
public:
    static constexpr uintptr_t kOtherUriBit = 1;
    static constexpr uintptr_t kInitialVersionWord = 110;   // version 55, shifted

    static MultinameTableStorage* create(KKgc::GC* gc, int32_t capacity);
    ~MultinameTableStorage() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    int32_t capacity() const { return int32_t(m_capacity); }
    MultinameTableEntry& at(int32_t i) { return m_entries[i]; }
    const MultinameTableEntry& at(int32_t i) const { return m_entries[i]; }
    // Moves an entry's four words in; the counted references travel with it.
    void adopt(int32_t i, const MultinameTableEntry& entry) { m_entries[i] = entry; }
    // Forgets every entry without releasing (after adopt moved them away).
    void forgetEntries();

private:
    explicit MultinameTableStorage(int32_t capacity) : m_capacity(uintptr_t(capacity)) { }

    uintptr_t m_capacity;
    MultinameTableEntry m_entries[1];
};

} // namespace qorex
