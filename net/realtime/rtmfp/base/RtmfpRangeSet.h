#pragma once
// Sets of unsigned 64-bit sequence numbers as ascending disjoint closed
// ranges (received, seen, missing), and the counted form that records how
// often each number was added. Neighbours saturate: the number after
// 2^64 - 1 is itself, the number before 0 is 0, so nothing wraps.

#include "net/realtime/rtmfp/base/RtmfpList.h"

#include <cstdint>

class RtmfpRange : public RtmfpObject {
public:
    RtmfpRange(uint64_t start, uint64_t end) : start(start), end(end) {}
    // Extends the range over (s, e); nothing when e < s.
    void widen(uint64_t s, uint64_t e);
    // True when (s, e) overlaps the range or lies next to it.
    bool touches(uint64_t s, uint64_t e) const;

    uint64_t start;
    uint64_t end;
};

class RtmfpCountedRange : public RtmfpRange {
public:
    RtmfpCountedRange(uint64_t start, uint64_t end, int32_t count) : RtmfpRange(start, end), count(count) {}
    int32_t count;
};

class RtmfpRangeSet : public RtmfpObject {
public:
    void add(uint64_t n) { addRange(n, n); }
    void addRange(uint64_t start, uint64_t end);
    void removeRange(uint64_t start, uint64_t end);
    bool contains(uint64_t n) const;
    void addAll(const RtmfpRangeSet& other);
    // Removing a set from itself empties it.
    void removeAll(const RtmfpRangeSet& other);
    void addComplement(const RtmfpRangeSet& other);
    void intersect(const RtmfpRangeSet& other);
    void clear() { m_ranges.clear(); }

    uint64_t lowest() const;
    uint64_t highest() const;
    const RtmfpRange* firstRange() const { return static_cast<const RtmfpRange*>(m_ranges.first()); }
    const RtmfpRange* lastRange() const { return static_cast<const RtmfpRange*>(m_ranges.last()); }
    bool isEmpty() const { return m_ranges.count() == 0; }
    int32_t rangeCount() const { return m_ranges.count(); }
    // 2^64 - 1 for the set of every number.
    uint64_t cardinality() const;

    // Ascending; stop when the function returns anything but 1 (ranges) or
    // 0 (numbers).
    void forEachRange(int (*visit)(uint64_t start, uint64_t end, void* user), void* user) const;
    void forEachNumber(int (*visit)(uint64_t n, void* user), void* user) const;

    const RtmfpList& ranges() const { return m_ranges; }

private:
    RtmfpRange* at(int32_t handle) const { return static_cast<RtmfpRange*>(m_ranges.get(handle)); }
    int32_t insertNew(uint64_t start, uint64_t end, int32_t handle, bool after);

    RtmfpList m_ranges;
};

class RtmfpCountedRangeSet : public RtmfpObject {
public:
    void addRange(uint64_t start, uint64_t end);
    void addAll(const RtmfpRangeSet& set);
    void clear() { m_ranges.clear(); }
    // Fills 'out' with counted ranges covering exactly the numbers of
    // 'set', ascending, each with this set's count for it (0 where none).
    void countOver(const RtmfpRangeSet& set, RtmfpList& out) const;

    const RtmfpList& ranges() const { return m_ranges; }

private:
    RtmfpCountedRange* at(int32_t handle) const { return static_cast<RtmfpCountedRange*>(m_ranges.get(handle)); }
    int32_t insertNew(uint64_t start, uint64_t end, int32_t count, int32_t handle, bool after);

    RtmfpList m_ranges;
};
