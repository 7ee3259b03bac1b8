#pragma once
// A reference-counted collected object. Counts cover only references stored
// in collected objects through the counting barriers; stack and root
// references are found by the zero-count table's reap instead.
//
// Count word (the object's second word):
//   bits 0-7   count + 1 (1: no counted references, 255: saturated)
//   bits 8-27  index in the zero-count table while kInTable is set
//   kPinned    pinned by the running reap
//   kSticky    no longer counted; never freed by counting
//   kInTable   in the zero-count table
// A word of 0 takes no part in counting.

#include "gc/collector/GC.h"
#include "gc/collector/GCObject.h"
#include "gc/collector/CountWord.h"

#include <cstdint>

namespace KKgc {

class RCObject : public GCTraceableObject {
public:
    static constexpr uint32_t kCountMask = countword::kCountMask;
    static constexpr uint32_t kSaturated = countword::kCountMask;
    static constexpr uint32_t kIndexShift = countword::kIndexShift;
    static constexpr uint32_t kIndexMask = countword::kIndexMask;
    static constexpr uint32_t kPinned = countword::kPinned;
    static constexpr uint32_t kSticky = countword::kSticky;
    static constexpr uint32_t kInTable = countword::kInTable;
    // Allocation flags every counted object gets.
    static constexpr uint32_t kAllocFlags = GC::kRCObject | GC::kFinalize | GC::kContainsPointers;

    RCObject();
    ~RCObject() override;

    bool gcTrace(GC*, size_t) override { return false; }

    // new (gc, flags) T(...): 'flags' adds kZero or kExactlyTraced.
    static void* operator new(size_t size, GC* gc, uint32_t flags = 0, uint32_t kindIndex = 0)
    {
        return gc->alloc(size, flags | kAllocFlags, kindIndex);
    }
    static void* operator new(size_t, void* memory) { return memory; }
    static void operator delete(void*, void*) { }
    static void operator delete(void* object, GC*, uint32_t, uint32_t) { GC::free(object); }
    static void operator delete(void* object) { GC::free(object); }

    void incRef()
    {
        uint32_t word = m_countWord;
        if (word == 0 || (word & kSticky))
            return;
        ++word;
        if ((word & kCountMask) == kSaturated) {
            m_countWord = word | kSticky;
            return;
        }
        if (word & kInTable) {
            leaveTable(word);
            return;
        }
        m_countWord = word;
    }

    void decRef()
    {
        uint32_t word = m_countWord;
        if (word == 0 || (word & kSticky) || (word & kCountMask) == 1)
            return;
        m_countWord = --word;
        if ((word & kCountMask) == 1)
            enterTable();
    }

    // Takes the object out of counting for good.
    void stick() { m_countWord |= kSticky; }
    // Pins (or unpins) a counted object against the next reap; a word of 0
    // stays 0. For owners of value stacks, around a reap.
    void setPinned(bool on)
    {
        if (m_countWord)
            m_countWord = on ? (m_countWord | kPinned) : (m_countWord & ~kPinned);
    }

    uint32_t countWord() const { return m_countWord; }
    uint32_t refCount() const { return (m_countWord & kCountMask) - 1; }
    bool isSticky() const { return m_countWord & kSticky; }
    bool isInZeroCountTable() const { return m_countWord & kInTable; }
    bool isPinned() const { return m_countWord & kPinned; }
    uint32_t tableIndex() const { return (m_countWord & kIndexMask) >> kIndexShift; }

private:
    friend class ZeroCountTable;
    void leaveTable(uint32_t word);
    void enterTable();

    uint32_t m_countWord;
};

// Counted-pointer helpers for barriers: values below 8 are null, the low
// three bits may carry flags.
inline RCObject* rcObjectOf(uintptr_t value)
{
    return value < 8 ? nullptr : reinterpret_cast<RCObject*>(value & ~uintptr_t(7));
}

} // namespace KKgc
