#pragma once
// A growable stack of legacy script values in system-heap memory that is a
// collector root: every value in it is scanned while it is there. Slots past
// count() hold the legacy undefined value. Storage only grows.

#include "gc/roots/GCRoot.h"

#include <cstdint>

namespace KKgc {

class RootedPointerArray final : public GCRoot {
public:
    static constexpr uintptr_t kUndefined = 2;
    static constexpr uint32_t kMinimumCapacity = 128;
    static constexpr uint32_t kMaxCapacity = 0x3fffffff;

    explicit RootedPointerArray(GC* gc) : GCRoot(gc, nullptr, 0) { }
    ~RootedPointerArray() override;

    // Room for 'n' more values.
    void ensureCapacity(uint32_t n);
    void push(uintptr_t value)
    {
        ensureCapacity(1);
        m_items[m_count++] = value;
    }
    uintptr_t pop() { return m_items[--m_count]; }
    void truncate(uint32_t count) { m_count = count; }

    uint32_t count() const { return m_count; }
    uint32_t capacity() const { return m_capacity; }
    uintptr_t* items() const { return m_items; }
    uintptr_t& operator[](uint32_t index) { return m_items[index]; }

private:
    void reallocate();

    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
    uintptr_t* m_items = nullptr;   // past a two-word header {4, capacity}
};

} // namespace KKgc
