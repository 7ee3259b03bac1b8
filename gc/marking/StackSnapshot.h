#pragma once
// A copy of the words of one thread's native stack, from a stack pointer to
// the stack's base, as they were when it was taken. The marker reads the
// copy during the increments and, in the final phase, reads of the stack
// only the words that differ from it (GCStackScan.cpp).

#include <cstddef>
#include <cstdint>

namespace KKgc {

class StackSnapshot {
public:
    StackSnapshot() = default;
    StackSnapshot(const StackSnapshot&) = delete;
    StackSnapshot& operator=(const StackSnapshot&) = delete;
    ~StackSnapshot();

    // Copies the aligned words of [top, base); false (and no copy) when
    // memory for it cannot be had.
    bool take(uintptr_t top, uintptr_t base);
    void drop() { m_taken = false; }
    // The copy holds the stack whose base is 'base'.
    bool holds(uintptr_t base) const { return m_taken && base == m_base; }

    // Address of the lowest word copied, and the stack's base.
    uintptr_t top() const { return m_top; }
    uintptr_t base() const { return m_base; }
    uintptr_t* words() const { return m_words; }
    size_t bytes() const { return size_t(m_base - m_top); }
    // The copy of the stack word at 'address' (in [top, base), aligned).
    uintptr_t wordAt(uintptr_t address) const { return m_words[(address - m_top) / sizeof(uintptr_t)]; }

private:
    uintptr_t* m_words = nullptr;
    size_t m_capacity = 0;   // words
    uintptr_t m_top = 0;
    uintptr_t m_base = 0;
    bool m_taken = false;
};

} // namespace KKgc
