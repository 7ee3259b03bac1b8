#pragma once
// Reads the entries of a type's trait list, which the block parser has
// already checked: one entry per call, its fields kept as indices.

#include "vm/core/tvx/BlockReader.h"
#include "vm/core/tvx/TvxFormat.h"

#include <cstdint>

namespace qorex {

class MethodInfo;
class PoolObject;
class Traits;

struct TraitEntry {
    uint32_t nameIndex = 0;
    TraitKind kind = TraitKind::Slot;
    uint8_t attributes = 0;
    uint32_t slotId = 0;       // slot, const, class
    uint32_t typeIndex = 0;    // slot, const
    uint32_t valueIndex = 0;   // slot, const; 0 = the type's default
    uint8_t valueKind = 0;
    uint32_t classIndex = 0;   // class
    MethodInfo* method = nullptr;   // method, getter, setter
    const uint8_t* metadata = nullptr;   // the metadata list, or null

    bool isSlotKind() const { return kind == TraitKind::Slot || kind == TraitKind::Const || kind == TraitKind::Class; }
};

class TraitListReader {
public:
    // The list of 'traits' (traitListPosition() must not be null).
    explicit TraitListReader(const Traits* traits);

    uint32_t count() const { return m_count; }
    // False after the last entry.
    bool next(TraitEntry& entry);

private:
    PoolObject* m_pool;
    BlockReader m_reader;
    uint32_t m_count;
    uint32_t m_read = 0;
};

} // namespace qorex
