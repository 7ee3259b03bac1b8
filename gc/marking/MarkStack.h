#pragma once
// A stack of pointer-sized words in segments of one heap page, the newest on
// top. A word with its two low bits clear is an object to trace; other items
// are groups whose top word is a tag (2 mod 4) over payload words with low
// bits set. A group never spans two segments.

#include <cstddef>
#include <cstdint>

namespace KKgc {

class GCHeap;

// Tags of the grouped items.
enum class RangeTag : uintptr_t {
    LargeTraceContinuation = 6,    // cursor*4+1, object|3
    StackRange = 10,               // owner|1, size|3, start|3: interior pointers allowed
    LargeObjectRange = 14,         // owner|1, size|3, start|3
    RootRange = 18,                // owner|1, size|3, start|3
    RootProtector = 22,            // root|1
    LargeProtector = 26,           // object|1
    LargeTraceStep = 30,           // cursor*4+1, object|3: one step of a large object's tracing again
    LargeTraceSlot = 34,           // offset*4+1, object|3: the slot of a large object stored into, marked again
};

inline bool isTagWord(uintptr_t word) { return (word & 3) == 2; }

class MarkStack {
public:
    MarkStack() = default;
    MarkStack(const MarkStack&) = delete;
    MarkStack& operator=(const MarkStack&) = delete;

    // Takes the first segment (may grow the heap, never fails).
    void init(GCHeap* heap);
    void destroy();

    bool push(uintptr_t word)
    {
        if (m_top == m_limit && !pushSegment())
            return false;
        *m_top++ = word;
        return true;
    }
    // push while the current segment has room; false (nothing pushed) when full.
    bool pushInSegment(uintptr_t word)
    {
        if (m_top == m_limit)
            return false;
        *m_top++ = word;
        return true;
    }
    // Pushes words[0..count) in order (the last is the tag), all or none.
    [[nodiscard]] bool pushGroup(const uintptr_t* words, uint32_t count);

    bool isEmpty() const { return m_top == m_base && m_hiddenSegments == 0; }
    // Top word; the stack must not be empty.
    uintptr_t peek();
    uintptr_t pop()
    {
        if (m_top == m_base) [[unlikely]]
            return popAcrossSegments();
        return *--m_top;
    }
    // Address of the word most recently pushed.
    uintptr_t* topAddress() const { return m_top - 1; }

    size_t count() const { return size_t(m_top - m_base) + m_hiddenWords; }
    uint32_t hiddenSegments() const { return m_hiddenSegments; }

    // Drops everything, keeping the first segment.
    void clear();

    // Overwrites, above 'position' (exclusive), the first group with tag
    // 'tag' whose bottom payload word equals 'owner', with 'sentinel'.
    void neutraliseGroupAbove(uintptr_t* position, RangeTag tag, uintptr_t owner, uintptr_t sentinel);
    // Overwrites every group with tag 'tag' whose bottom payload word equals 'owner'.
    void neutraliseGroups(RangeTag tag, uintptr_t owner, uintptr_t sentinel);

    void setGrowthFails(bool fail) { m_growthFails = fail; }
    static constexpr size_t kWordsPerSegment = (4096 - 2 * sizeof(void*)) / sizeof(uintptr_t);

private:
    struct Segment {
        uintptr_t* savedTop;   // top of the segment below
        Segment* below;
        uintptr_t words[kWordsPerSegment];
    };
    static_assert(sizeof(Segment) == 4096);

    bool pushSegment();
    uintptr_t popAcrossSegments();
    void popSegment();
    void freeSegment(Segment* segment);

    GCHeap* m_heap = nullptr;
    Segment* m_segment = nullptr;
    Segment* m_spare = nullptr;
    uintptr_t* m_top = nullptr;
    uintptr_t* m_limit = nullptr;
    uintptr_t* m_base = nullptr;
    size_t m_hiddenWords = 0;
    uint32_t m_hiddenSegments = 0;
    bool m_growthFails = false;
};

} // namespace KKgc
