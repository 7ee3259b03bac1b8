/*
 * Hands out page runs from one large reservation and takes them back. A request tries the hint
 * first, then the lowest free extent that is large enough, then the unused space at m_bump. A
 * released piece merges with the extents it touches, and the last extent folds back into the bump
 * space when it reaches it. Both directions rely on the extents staying sorted, disjoint and
 * separated by gaps.
 */
#include "gc/heap/ReservedRange.h"

#include "base/FaultInjection.h"
#include "base/vmpi/VMPIMemory.h"
#include "gc/GCLayout.h"

#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define KKGC_LEAK_CHECKER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(KKGC_LEAK_CHECKER)
#define KKGC_LEAK_CHECKER 1
#endif
#ifdef KKGC_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace KKgc {

namespace {

// The leak checker scans the range's readable (committed) pages for
// pointers, as it scans the stacks and globals: blocks of the system heap
// that only collected objects refer to are then not reported as leaks.
void showToLeakChecker(char* base, size_t size)
{
#ifdef KKGC_LEAK_CHECKER
    __lsan_register_root_region(base, size);
#else
    (void)base, (void)size;
#endif
}

void hideFromLeakChecker(char* base, size_t size)
{
#ifdef KKGC_LEAK_CHECKER
    __lsan_unregister_root_region(base, size);
#else
    (void)base, (void)size;
#endif
}

} // namespace

bool ReservedRange::init(size_t bytes)
{
    // With the default size the attempts are 64, 32, 16, 8, 4, 2 and 1 GiB; a request below
    // kMinimumBytes fails without an attempt.
    for (size_t size = bytes; size >= kMinimumBytes; size /= 2) {
        if (void* base = VMPI_reserveAddressRange(nullptr, size)) {
            m_base = static_cast<char*>(base);
            m_end = m_base + size;
            m_bump = m_base;
            m_freeCount = 0;
            m_reservedPages = 0;
            showToLeakChecker(m_base, size);
            return true;
        }
    }
    return false;
}

void ReservedRange::destroy()
{
    if (m_base) {
        // Must come before the release and use the same base and size as init, or the checker
        // could scan unmapped memory.
        hideFromLeakChecker(m_base, size());
        VMPI_releaseRange(m_base, size());
    }
    m_base = m_end = m_bump = nullptr;
    m_freeCount = 0;
    m_reservedPages = 0;
}

char* ReservedRange::takeFromExtent(int index, char* at, size_t pages)
{
    Extent& extent = m_free[index];
    size_t before = size_t(at - extent.start) / kPageSize;
    size_t after = extent.pages - before - pages;
    // Taking 3 pages at page 2 of a 10-page extent gives before = 2 and after = 5: the old entry
    // keeps 2 pages and a new entry of 5 follows it.
    if (before && after) {
        // Only this case adds an entry, so a full array is detected before anything has changed.
        if (m_freeCount == kMaxFreeExtents)
            return nullptr;
        memmove(&m_free[index + 2], &m_free[index + 1], sizeof(Extent) * size_t(m_freeCount - index - 1));
        ++m_freeCount;
        m_free[index + 1] = { at + pages * kPageSize, after };
        extent.pages = before;
    } else if (before) {
        extent.pages = before;
    } else if (after) {
        extent = { at + pages * kPageSize, after };
    } else {
        memmove(&m_free[index], &m_free[index + 1], sizeof(Extent) * size_t(m_freeCount - index - 1));
        --m_freeCount;
    }
    m_reservedPages += pages;
    return at;
}

char* ReservedRange::reserve(char* hint, uint32_t pages)
{
    if (!m_base || pages == 0 || base::FaultInjection::shouldFailReservation())
        return nullptr;
    size_t bytes = size_t(pages) * kPageSize;
    auto fromBump = [&]() -> char* {
        if (size_t(m_end - m_bump) < bytes)
            return nullptr;
        char* at = m_bump;
        m_bump += bytes;
        m_reservedPages += pages;
        return at;
    };
    if (hint) {
        if (hint == m_bump)
            return fromBump();
        // The piece must fit inside a single extent; none can span two, because touching extents
        // are always merged.
        for (int i = 0; i < m_freeCount; ++i) {
            Extent& e = m_free[i];
            if (hint >= e.start && hint + bytes <= e.start + e.pages * kPageSize)
                return takeFromExtent(i, hint, pages);
        }
    }
    for (int i = 0; i < m_freeCount; ++i) {
        if (m_free[i].pages >= pages)
            return takeFromExtent(i, m_free[i].start, pages);
    }
    return fromBump();
}

void ReservedRange::release(char* start, uint32_t pages)
{
    size_t bytes = size_t(pages) * kPageSize;
    VMPI_decommitRange(start, bytes);
    m_reservedPages -= pages;
    // Finds the sorted position: entries below index start before the piece, the rest after it.
    int index = 0;
    while (index < m_freeCount && m_free[index].start < start)
        ++index;
    bool joinsPrevious = index > 0 && m_free[index - 1].start + m_free[index - 1].pages * kPageSize == start;
    bool joinsNext = index < m_freeCount && start + bytes == m_free[index].start;
    if (joinsPrevious && joinsNext) {
        // The piece closes the gap, so extents of 4 and 3 pages around a piece of 2 become one of
        // 9, and the entry at index goes.
        m_free[index - 1].pages += pages + m_free[index].pages;
        memmove(&m_free[index], &m_free[index + 1], sizeof(Extent) * size_t(m_freeCount - index - 1));
        --m_freeCount;
    } else if (joinsPrevious) {
        m_free[index - 1].pages += pages;
    } else if (joinsNext) {
        m_free[index].start = start;
        m_free[index].pages += pages;
    } else if (m_freeCount < kMaxFreeExtents) {
        memmove(&m_free[index + 1], &m_free[index], sizeof(Extent) * size_t(m_freeCount - index));
        m_free[index] = { start, pages };
        ++m_freeCount;
    } // else: the piece stays reserved but unused; it costs address space only
    // A free extent that reaches the bump pointer goes back to it.
    if (m_freeCount && m_free[m_freeCount - 1].start + m_free[m_freeCount - 1].pages * kPageSize == m_bump) {
        // Only the last extent can reach m_bump, and one step is enough: the extent before it lies
        // behind a gap.
        m_bump = m_free[m_freeCount - 1].start;
        --m_freeCount;
    }
}

} // namespace KKgc
