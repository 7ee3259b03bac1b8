#pragma once
// Which pages of the heap's address range belong to one collector, and of
// which kind: 2 bits per page in leaves of one heap page (64 MB of address
// space each), found by the address's offset from the heap's reserved range.
// The recorded range [lowest, highest) only grows; addresses outside it, or
// in a leaf never created, are not the collector's.

#include <cstddef>
#include <cstdint>

namespace KKgc {

class GCHeap;

enum class PageKind : uint8_t {
    None = 0,
    Block = 1,              // a small-object block
    LargeContinuation = 2,  // a later page of a large object
    LargeFirst = 3,         // the first page of a large object
};

class PageMap {
public:
    static constexpr uint32_t kLeafShift = 26;    // 64 MB per leaf
    static constexpr size_t kLeafBytes = 4096;

    PageMap() = default;
    PageMap(const PageMap&) = delete;
    PageMap& operator=(const PageMap&) = delete;

    // Covers the heap's reserved range, or the whole user address space when
    // the heap reserves none.
    void init(GCHeap* heap);
    // Returns the leaves to the heap.
    void destroy();

    PageKind kindOf(uintptr_t address) const
    {
        if (address < m_lowest || address >= m_highest)
            return PageKind::None;
        uintptr_t offset = address - m_base;
        const uint8_t* leaf = m_leaves[offset >> kLeafShift];
        if (!leaf)
            return PageKind::None;
        uintptr_t page = (offset >> 12) & (kLeafBytes * 4 - 1);
        return PageKind((leaf[page >> 2] >> (2 * (page & 3))) & 3);
    }

    // Sets 'count' pages from 'address': the first to 'kind', for LargeFirst
    // the rest to LargeContinuation. False when a leaf cannot be had.
    [[nodiscard]] bool set(uintptr_t address, uint32_t count, PageKind kind);
    void clear(uintptr_t address, uint32_t count);

    uintptr_t lowest() const { return m_lowest; }
    uintptr_t highest() const { return m_highest; }
    uint32_t leafCount() const;

private:
    uint8_t* leafFor(uintptr_t address, bool create);
    void setOne(uintptr_t address, PageKind kind);

    GCHeap* m_heap = nullptr;
    uintptr_t m_base = 0;
    size_t m_directorySize = 0;
    uint8_t** m_leaves = nullptr;
    uintptr_t m_lowest = UINTPTR_MAX;
    uintptr_t m_highest = 0;
};

} // namespace KKgc
