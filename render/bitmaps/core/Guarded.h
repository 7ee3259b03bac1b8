#pragma once
// Guarded values: sizes, counts and pixel pointers kept together with a twin
// word, the value XOR the process-wide cookie (the collector heap's guard
// cookie, 0 unless the heap was created hardened). Every write stores both
// words with the cookie of that moment; every read compares them and, on a
// mismatch, ends the process through crashOnGuardMismatch without using the
// value. The scheme runs unchanged when the cookie is 0.

#include <cstdint>

namespace render {

// Ends the process at once (base::fatalStop); reports nothing.
[[noreturn]] void crashOnGuardMismatch();

// The cookie of the current heap (0 without a heap).
uint32_t guardCookie();

// A pointer's twin covers all its bits: the 32-bit cookie in both halves.
inline uintptr_t pointerCookie(uint32_t cookie) { return uintptr_t(cookie) | (uintptr_t(cookie) << 32); }

class GuardedInt {
public:
    GuardedInt() { set(0); }
    explicit GuardedInt(int32_t value) { set(value); }

    int32_t get() const { return get(guardCookie()); }
    // For callers that check several fields against one read of the cookie.
    int32_t get(uint32_t cookie) const
    {
        if ((uint32_t(m_value) ^ cookie) != m_twin) [[unlikely]]
            crashOnGuardMismatch();
        return m_value;
    }
    void set(int32_t value) { set(value, guardCookie()); }
    void set(int32_t value, uint32_t cookie)
    {
        m_value = value;
        m_twin = uint32_t(value) ^ cookie;
    }

private:
    friend struct GuardedFieldAccess;
    int32_t m_value;
    uint32_t m_twin;
};

template<typename T>
class GuardedPtr {
public:
    GuardedPtr() { set(nullptr); }

    T* get() const { return get(guardCookie()); }
    T* get(uint32_t cookie) const
    {
        if ((reinterpret_cast<uintptr_t>(m_value) ^ pointerCookie(cookie)) != m_twin) [[unlikely]]
            crashOnGuardMismatch();
        return m_value;
    }
    void set(T* value) { set(value, guardCookie()); }
    void set(T* value, uint32_t cookie)
    {
        m_value = value;
        m_twin = reinterpret_cast<uintptr_t>(value) ^ pointerCookie(cookie);
    }
    // Compared through the check as well.
    bool operator==(const T* other) const { return get() == other; }

private:
    friend struct GuardedFieldAccess;
    T* m_value;
    uintptr_t m_twin;
};

} // namespace render
