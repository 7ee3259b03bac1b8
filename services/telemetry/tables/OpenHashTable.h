#pragma once
// The open-addressing tables that intern pointers, method references and
// stack traces for the sampler and the memory telemetry.
//
// Slots hold {key, value}; key 0 is an empty slot and key 1 a tombstone, so
// real keys are never 0 or 1. Probing starts at hash & (capacity - 1) and
// the k-th further probe adds k (s, s + 1, s + 3, s + 6, ...). An empty
// table points at a shared static block of 4 zeroed slots that counts as
// fully used, so the first put rehashes into a block of its own and the
// shared block is never written. A put grows the table before it would
// pass three quarters; a shrinking remove halves it while live entries are
// below a fifth and the capacity is above 16. Blocks come from
// VMPI_allocOrAbort: a failed growth aborts, a failed shrink keeps the old
// block.
//
// 'Policy' gives: static uint32_t hash(uintptr_t key); static bool
// equal(uintptr_t a, uintptr_t b).

#include "base/vmpi/VMPIAlloc.h"

#include <cstdint>
#include <cstring>

namespace services::telemetry {

template<class Policy>
class OpenHashTable {
public:
    struct Slot {
        uintptr_t key;
        uintptr_t value;
    };
    static constexpr uintptr_t kEmpty = 0;
    static constexpr uintptr_t kTombstone = 1;

    OpenHashTable() = default;
    ~OpenHashTable() { freeBlock(); }
    OpenHashTable(const OpenHashTable&) = delete;
    OpenHashTable& operator=(const OpenHashTable&) = delete;

    uint32_t capacity() const { return m_capacity; }
    uint32_t used() const { return m_used; }
    uint32_t deleted() const { return m_deleted; }
    uint32_t live() const { return m_used - m_deleted; }
    bool usesSharedEmptyBlock() const { return m_slots == s_emptyBlock; }
    static bool sharedEmptyBlockIsZero()
    {
        for (const Slot& slot : s_emptyBlock)
            if (slot.key || slot.value)
                return false;
        return true;
    }

    // The slot holding 'key', or the empty slot where its probe ends.
    uint32_t findSlot(uintptr_t key) const { return findSlotIn(m_slots, m_capacity, key); }
    // The value stored for 'key', 0 when absent.
    uintptr_t get(uintptr_t key) const
    {
        const Slot& slot = m_slots[findSlot(key)];
        return slot.key == kEmpty ? 0 : slot.value;
    }

    void put(uintptr_t key, uintptr_t value)
    {
        const uint32_t mask = m_capacity - 1;
        uint32_t at = Policy::hash(key) & mask;
        int64_t tombstone = -1;
        for (uint32_t k = 1;; ++k) {
            Slot& slot = m_slots[at];
            if (slot.key == kEmpty)
                break;
            if (slot.key == kTombstone) {
                if (tombstone < 0)
                    tombstone = at;
            } else if (Policy::equal(slot.key, key)) {
                slot.value = value;
                return;
            }
            at = (at + k) & mask;
        }
        if (tombstone >= 0) {
            m_slots[tombstone] = {key, value};
            --m_deleted;
            return;
        }
        if (4 * uint64_t(m_used) >= 3 * uint64_t(m_capacity)) {
            rehash(false);
            at = findSlot(key);
        }
        ++m_used;
        m_slots[at] = {key, value};
    }

    // Rebuilds the table without tombstones, at twice the capacity when it
    // is over half full, at half when shrinking is allowed, the capacity is
    // above 16 and live entries are below a fifth.
    void rehash(bool shrinkAllowed)
    {
        const uint32_t liveCount = live();
        uint32_t capacity = m_capacity;
        if (uint64_t(capacity) < 2 * uint64_t(liveCount))
            capacity = 2 * capacity;
        else if (shrinkAllowed && capacity > 16 && 5 * uint64_t(liveCount) < capacity)
            capacity = capacity / 2;
        if (uint64_t(capacity) * sizeof(Slot) > UINT32_MAX)
            VMPI_signalObjectTooLarge();
        auto* slots = static_cast<Slot*>(VMPI_allocOrAbort(capacity * sizeof(Slot), shrinkAllowed));
        if (!slots)
            return;
        std::memset(slots, 0, capacity * sizeof(Slot));
        uint32_t used = 0;
        for (uint32_t i = 0; i < m_capacity; ++i) {
            if (m_slots[i].key > kTombstone) {
                slots[findSlotIn(slots, capacity, m_slots[i].key)] = m_slots[i];
                ++used;
            }
        }
        freeBlock();
        m_slots = slots;
        m_capacity = capacity;
        m_used = used;
        m_deleted = 0;
    }

protected:
    // The value of a removed key (0 when absent); its slot becomes a tombstone.
    uintptr_t removeKey(uintptr_t key, bool shrinkAllowed)
    {
        Slot& slot = m_slots[findSlot(key)];
        if (slot.key == kEmpty)
            return 0;
        const uintptr_t value = slot.value;
        slot = {kTombstone, 0};
        ++m_deleted;
        if (shrinkAllowed && 5 * uint64_t(live()) < m_capacity)
            rehash(true);
        return value;
    }
    void clearAll()
    {
        freeBlock();
        m_slots = s_emptyBlock;
        m_capacity = 4;
        m_used = 4;
        m_deleted = 0;
    }

private:
    static uint32_t findSlotIn(const Slot* slots, uint32_t capacity, uintptr_t key)
    {
        const uint32_t mask = capacity - 1;
        uint32_t at = Policy::hash(key) & mask;
        for (uint32_t k = 1;; ++k) {
            const uintptr_t held = slots[at].key;
            if (held == kEmpty || (held != kTombstone && Policy::equal(held, key)))
                return at;
            at = (at + k) & mask;
        }
    }
    void freeBlock()
    {
        if (m_slots != s_emptyBlock)
            VMPI_platformFree(m_slots);
    }

    static inline Slot s_emptyBlock[4] = {};
    Slot* m_slots = s_emptyBlock;
    uint32_t m_capacity = 4;
    uint32_t m_used = 4;
    uint32_t m_deleted = 0;
};

struct RotatedKeyPolicy {
    static uint32_t hash(uintptr_t key) { return uint32_t(key >> 3 | key << (8 * sizeof(uintptr_t) - 3)); }
    static bool equal(uintptr_t a, uintptr_t b) { return a == b; }
};

// A pointer to a sequence {n, x1 ... xn} of u32.
struct StackTracePolicy {
    static uint32_t hash(uintptr_t key);
    static bool equal(uintptr_t a, uintptr_t b);
};

class PointerHashMap : public OpenHashTable<RotatedKeyPolicy> {
public:
    void put(const void* key, void* value) { OpenHashTable::put(reinterpret_cast<uintptr_t>(key), reinterpret_cast<uintptr_t>(value)); }
    void* find(const void* key) const { return reinterpret_cast<void*>(get(reinterpret_cast<uintptr_t>(key))); }
    void* remove(const void* key, bool shrinkAllowed) { return reinterpret_cast<void*>(removeKey(reinterpret_cast<uintptr_t>(key), shrinkAllowed)); }
    void clear() { clearAll(); }
};

// Keys are 32-bit values above 1 (the sampler's method references).
class IntegerHashMap : public OpenHashTable<RotatedKeyPolicy> {
public:
    void put(uint32_t key, uint32_t value) { OpenHashTable::put(key, value); }
    uint32_t find(uint32_t key) const { return uint32_t(get(key)); }
};

// Keys point at sequences the caller keeps alive while they are in the table.
class StackTraceHashMap : public OpenHashTable<StackTracePolicy> {
public:
    void put(const uint32_t* trace, uintptr_t value) { OpenHashTable::put(reinterpret_cast<uintptr_t>(trace), value); }
    uintptr_t find(const uint32_t* trace) const { return get(reinterpret_cast<uintptr_t>(trace)); }
    void clear() { clearAll(); }
};

} // namespace services::telemetry
