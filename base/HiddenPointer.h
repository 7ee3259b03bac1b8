#pragma once
// A pointer kept only for identity: stored as the bitwise complement of its
// address, so a conservative scan of the memory holding it never takes it
// for a reference, and it is never dereferenced. The default holds no
// pointer (it compares equal to a hidden null).

#include <cstdint>

namespace base {

class HiddenPointer {
public:
    HiddenPointer() = default;
    explicit HiddenPointer(const void* p) : m_bits(~reinterpret_cast<uintptr_t>(p)) { }
    bool holds(const void* p) const { return m_bits == ~reinterpret_cast<uintptr_t>(p); }
    bool isNull() const { return m_bits == ~uintptr_t(0); }
    friend bool operator==(HiddenPointer, HiddenPointer) = default;

private:
    uintptr_t m_bits = ~uintptr_t(0);
};

} // namespace base
