/*
 * Builds and edits a two-level map that gives two bits to a heap page. init() sizes a directory of
 * leaf pointers, set() creates leaves as pages are recorded, and clear() resets pages, both by way
 * of leafFor() and setOne(). init() has to come first, because lookups subtract its base and index
 * its directory, and destroy() hands the leaves back to the same heap.
 */
#include "gc/maps/PageMap.h"

#include "base/vmpi/VMPIAlloc.h"
#include "gc/heap/GCHeap.h"

#include <cstring>

namespace KKgc {

namespace {
// With 64 MB leaves this span takes 2^21 directory entries.
constexpr uintptr_t kUserAddressSpaceEnd = uintptr_t(1) << 47;
}

void PageMap::init(GCHeap* heap)
{
    m_heap = heap;
    const ReservedRange& range = heap->reservedRange();
    size_t span;
    if (heap->usesVirtualMemory()) {
        m_base = reinterpret_cast<uintptr_t>(range.base());
        span = range.size();
    } else {
        m_base = 0;
        span = kUserAddressSpaceEnd;
    }
    m_directorySize = (span + (uintptr_t(1) << kLeafShift) - 1) >> kLeafShift;
    // A large directory stays untouched (and unbacked) where no leaf exists.
    m_leaves = static_cast<uint8_t**>(VMPI_alloc(m_directorySize * sizeof(uint8_t*), base::kAllocZero));
}

void PageMap::destroy()
{
    if (!m_leaves)
        return;
    for (size_t i = 0; i < m_directorySize; ++i) {
        if (m_leaves[i])
            m_heap->freePages(GCHeap::kGCMetadataPartition, m_leaves[i]);
    }
    VMPI_free(m_leaves);
    m_leaves = nullptr;
}

uint32_t PageMap::leafCount() const
{
    uint32_t count = 0;
    for (size_t i = 0; i < m_directorySize; ++i)
        count += m_leaves[i] != nullptr;
    return count;
}

uint8_t* PageMap::leafFor(uintptr_t address, bool create)
{
    size_t index = (address - m_base) >> kLeafShift;
    // An address below m_base wraps round to a huge index and is turned away here too.
    if (index >= m_directorySize)
        return nullptr;
    if (!m_leaves[index] && create) {
        m_leaves[index] = static_cast<uint8_t*>(m_heap->allocPages(GCHeap::kGCMetadataPartition, 1,
            GCHeap::kExpand | GCHeap::kZero | GCHeap::kNoSignals | GCHeap::kCanFail));
    }
    return m_leaves[index];
}

// The leaf has to exist already. Four pages share a byte: page 5 is bits 2 and 3 of byte 1.
void PageMap::setOne(uintptr_t address, PageKind kind)
{
    uint8_t* leaf = leafFor(address, false);
    uintptr_t page = ((address - m_base) >> 12) & (kLeafBytes * 4 - 1);
    uint32_t shift = 2 * uint32_t(page & 3);
    leaf[page >> 2] = uint8_t((leaf[page >> 2] & ~(3u << shift)) | (uint32_t(kind) << shift));
}

bool PageMap::set(uintptr_t address, uint32_t count, PageKind kind)
{
    // The leaves are created before anything is written, so a failure changes no page's kind and
    // leaves the recorded range alone.
    for (uint32_t i = 0; i < count; ++i) {
        if (!leafFor(address + uintptr_t(i) * 4096, true))
            return false;
    }
    for (uint32_t i = 0; i < count; ++i)
        setOne(address + uintptr_t(i) * 4096, i == 0 || kind != PageKind::LargeFirst ? kind : PageKind::LargeContinuation);
    if (address < m_lowest)
        m_lowest = address;
    uintptr_t end = address + uintptr_t(count) * 4096;
    if (end > m_highest)
        m_highest = end;
    return true;
}

void PageMap::clear(uintptr_t address, uint32_t count)
{
    // The recorded range is not narrowed; a page without a leaf already reads as None.
    for (uint32_t i = 0; i < count; ++i) {
        uintptr_t page = address + uintptr_t(i) * 4096;
        if (leafFor(page, false))
            setOne(page, PageKind::None);
    }
}

} // namespace KKgc
