#pragma once
// Where the metadata of a type's slots and methods lies: one position per
// slot and per dispatch index of this level (null: none), the base's
// metadata for the rest.

#include "vm/core/boundedcache/BoundedCache.h"

#include <cstdint>

namespace qorex {

class PoolObject;
class Traits;

class TraitsMetadata final : public BoundedCacheNode {
public:
    struct Found {
        const uint8_t* position;   // a u30 count, then that many metadata indices; null: none
        PoolObject* pool;
    };

    static TraitsMetadata* create(TraitsMetadata* base, PoolObject* pool, const uint8_t* ownPosition,
                                  uint32_t slotCount, uint32_t methodCount);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    const uint8_t* ownPosition() const { return m_ownPosition; }
    Found slotMetadata(uint32_t slot) const;
    Found methodMetadata(uint32_t dispatchIndex) const;
    void setSlotMetadata(uint32_t slot, const uint8_t* position) { positions()[slot] = position; }
    void setMethodMetadata(uint32_t dispatchIndex, const uint8_t* position) { positions()[m_slotCount + dispatchIndex] = position; }

private:
    TraitsMetadata() = default;
    const uint8_t** positions() const { return reinterpret_cast<const uint8_t**>(const_cast<TraitsMetadata*>(this + 1)); }

    TraitsMetadata* m_base = nullptr;
    PoolObject* m_pool = nullptr;
    const uint8_t* m_ownPosition = nullptr;
    uint32_t m_slotCount = 0;
    uint32_t m_methodCount = 0;
};

} // namespace qorex
