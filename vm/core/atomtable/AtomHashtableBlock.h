#pragma once
// The entries block of an AtomHashtable: 'words' atom words in {key, value}
// pairs, and the last enumeration step. Traced exactly, kTraceSlice words
// per call; its atoms are released by AtomHashtable::destroy, not by the
// destructor. A block of shared keys (AtomHashtable::makeSharedKeys) holds
// each key's value index in its value word and the offset of the tables
// sharing it within their owners.

#include "gc/collector/GCObject.h"
#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {

class AtomHashtableBlock final : public KKgc::GCTraceableObject {
public:
    static constexpr uint32_t kTraceSlice = 500;

    static AtomHashtableBlock* create(KKgc::GC* gc, uint32_t words);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    uint32_t words;
    bool dontEnumKeys = false;    // bit 0 of a key is the not-enumerable mark
    uint16_t ownerOffset = 0;     // shared keys: the sharing tables' offset in their owners
    int32_t cachedIndex = 0;      // last enumeration index, 0 when none
    uint32_t cachedPosition = 0;  // its word, with the integer-pass bit
    Atom entries[1];

private:
    explicit AtomHashtableBlock(uint32_t count) : words(count) { }
};

} // namespace qorex
