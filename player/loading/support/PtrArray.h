#pragma once
// The loader's growable array of pointers. Out-of-range indexes answer null
// and change nothing; growth goes to (max(n, capacity * 7 / 4) + 8) rounded
// down to a multiple of 8.

#include <cstdint>

namespace coreplayer {

class PtrArray {
public:
    static constexpr int32_t kInitialCapacity = 16;

    PtrArray();
    ~PtrArray();
    PtrArray(const PtrArray&) = delete;
    PtrArray& operator=(const PtrArray&) = delete;

    int32_t count() const { return m_count; }
    int32_t capacity() const { return m_capacity; }
    // Room for 'n' elements; false when the block cannot be had.
    bool grow(int32_t n);
    void* get(int32_t i) const;
    // The old element.
    void* replace(int32_t i, void* p);
    int32_t indexOf(const void* p) const;
    // The new index, or -1 when refused.
    int32_t append(void* p);
    // 0 <= i <= count; false otherwise.
    bool insertAt(int32_t i, void* p);
    // The removed element.
    void* removeAt(int32_t i);
    // Frees the block: count and capacity 0.
    void clear();

private:
    void** m_elements = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
};

} // namespace coreplayer
