#pragma once
// The slots of an intern table: open addressing over a power-of-two block of
// slots (0 empty, 1 tombstone, else an entry), probed s, s+7, s+15, ... from
// a first slot s = spread & mask, where the table's owner says how an entry's
// key spreads. Each entry is held by a counted reference, weakly:
// purgeUnmarked() (before every sweep) turns each unmarked entry's slot into
// a tombstone.
//
// Growth is checked by growIfNeeded(), which the owner calls before every
// lookup that may enter: when (count + deleted) * 5 + 5 exceeds capacity * 4
// the slots are rebuilt, at double capacity when more than half of them are
// live, else at the same capacity (dropping tombstones).

#include <cstddef>
#include <cstdint>
#include <memory>

namespace KKgc { class RCObject; }

namespace qorex {

class InternSlots {
public:
    static constexpr int32_t kInitialCapacity = 1024;
    static constexpr uintptr_t kEmpty = 0;
    static constexpr uintptr_t kTombstone = 1;

    // The spread of an entry's key; the same as its owner passes to find().
    using SpreadOf = uint32_t (*)(const KKgc::RCObject* entry);

    explicit InternSlots(SpreadOf spreadOf);
    ~InternSlots();
    InternSlots(const InternSlots&) = delete;
    InternSlots& operator=(const InternSlots&) = delete;

    // A slot index: the entry 'equal' accepts, or where to enter one (the
    // first tombstone on the chain, else its empty end). Never grows.
    template<class T, class Equal>
    int32_t find(uint32_t spread, Equal equal) const;
    // The entry at 'index', or null.
    KKgc::RCObject* at(int32_t index) const
    {
        uintptr_t slot = m_slots[index];
        return slot > kTombstone ? reinterpret_cast<KKgc::RCObject*>(slot) : nullptr;
    }
    // Enters 'entry' at 'index' (from find, with no growth in between).
    void enter(int32_t index, KKgc::RCObject* entry);
    void growIfNeeded()
    {
        if (int64_t(m_count + m_deleted) * 5 + 5 > int64_t(m_capacity) * 4)
            regrow();
    }

    // Before a sweep: releases every entry not marked.
    void purgeUnmarked();
    // Releases every entry (the owner's end).
    void clear();

    int32_t capacity() const { return m_capacity; }
    int32_t count() const { return m_count; }
    int32_t deleted() const { return m_deleted; }

private:
    void regrow();
    void rebuild(int32_t newCapacity);

    SpreadOf m_spreadOf;
    std::unique_ptr<uintptr_t[]> m_slots;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
    int32_t m_deleted = 0;
};

// 'equal' is called with a const T*, the type of every entry.
template<class T, class Equal>
int32_t InternSlots::find(uint32_t spread, Equal equal) const
{
    uint32_t mask = uint32_t(m_capacity - 1);
    uint32_t index = spread & mask;
    int32_t firstTombstone = -1;
    for (uint32_t step = 7;; ++step) {
        uintptr_t slot = m_slots[index];
        if (slot == kEmpty)
            return firstTombstone >= 0 ? firstTombstone : int32_t(index);
        if (slot == kTombstone) {
            if (firstTombstone < 0)
                firstTombstone = int32_t(index);
        } else if (equal(static_cast<const T*>(reinterpret_cast<const KKgc::RCObject*>(slot)))) {
            return int32_t(index);
        }
        index = (index + step) & mask;
    }
}

} // namespace qorex
