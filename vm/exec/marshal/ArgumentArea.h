#pragma once
// Temporary memory for an argument block taken from the collector's
// temporary stack (GC::stackAlloc), cleared and given back when the guard
// goes. Blocks of up to kMaxNativeStackBytes live on the caller's native
// stack instead:
//
//     size_t bytes = ...;
//     ArgumentArea area(gc, bytes);
//     Slot* slots = area.large() ? area.slots<Slot>() : static_cast<Slot*>(alloca(bytes));

#include <cstddef>
#include <cstdint>

namespace KKgc { class GC; }

namespace qorex {

class ArgumentArea {
public:
    static constexpr size_t kMaxNativeStackBytes = 4000;

    // Takes temporary stack memory only for more than kMaxNativeStackBytes.
    ArgumentArea(KKgc::GC* gc, size_t bytes) : m_gc(gc), m_bytes(bytes)
    {
        if (bytes > kMaxNativeStackBytes)
            takeMemory();
    }
    ~ArgumentArea()
    {
        if (m_memory)
            releaseMemory();
    }
    ArgumentArea(const ArgumentArea&) = delete;
    ArgumentArea& operator=(const ArgumentArea&) = delete;

    bool large() const { return m_memory != nullptr; }
    template<class T> T* slots() const { return static_cast<T*>(m_memory); }

private:
    void takeMemory();
    void releaseMemory();

    KKgc::GC* m_gc;
    void* m_memory = nullptr;
    void* m_mark = nullptr;
    size_t m_bytes;
};

// The bytes of 'count' 8-byte values; GCHeap::signalObjectTooLarge when
// they do not fit 32 bits.
size_t argumentBytes(uint64_t count);

} // namespace qorex
