#pragma once
// The one address range the page heap reserves at start-up. Every region of
// the heap is a piece of it; a released piece is decommitted and returned to
// this range's free extents, never unmapped, so no other mapping of the
// process can land inside the heap and a commit can never overwrite one.

#include <cstddef>
#include <cstdint>

namespace KKgc {

class ReservedRange {
public:
    static constexpr size_t kDefaultBytes = size_t(64) << 30;
    static constexpr size_t kMinimumBytes = size_t(1) << 30;

    // Reserves the range, halving the size down to kMinimumBytes when the
    // system refuses. False when nothing could be reserved.
    bool init(size_t bytes = kDefaultBytes);
    void destroy();

    bool isReserved() const { return m_base != nullptr; }
    char* base() const { return m_base; }
    size_t size() const { return size_t(m_end - m_base); }
    bool contains(const void* p) const { return p >= m_base && p < m_end; }

    // A piece of 'pages' pages, at 'hint' when that place is free, else
    // anywhere. Null when the range is exhausted or a reservation failure is
    // injected (base::FaultInjection).
    char* reserve(char* hint, uint32_t pages);

    // Decommits a piece and makes it available again.
    void release(char* start, uint32_t pages);

    // Pages of the range handed out and not released.
    size_t reservedPages() const { return m_reservedPages; }

private:
    struct Extent {
        char* start;
        size_t pages;
    };
    static constexpr int kMaxFreeExtents = 1024;

    char* takeFromExtent(int index, char* at, size_t pages);

    char* m_base = nullptr;
    char* m_end = nullptr;
    char* m_bump = nullptr;          // everything from here to m_end is unused
    Extent m_free[kMaxFreeExtents];  // released pieces below m_bump, sorted by address
    int m_freeCount = 0;
    size_t m_reservedPages = 0;
};

} // namespace KKgc
