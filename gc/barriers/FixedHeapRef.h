#pragma once
// A counted pointer to an object outside the collected heap. 'T' provides
// incRef() and decRef(); the last decRef frees it. 'Tag' distinguishes
// otherwise identical reference types of one owner.

#include <utility>

namespace KKgc {

template<class T, int Tag = 0>
class FixedHeapRef {
public:
    FixedHeapRef() = default;
    FixedHeapRef(T* pointer) : m_pointer(pointer)
    {
        if (m_pointer)
            m_pointer->incRef();
    }
    FixedHeapRef(const FixedHeapRef& other) : FixedHeapRef(other.m_pointer) { }
    FixedHeapRef(FixedHeapRef&& other) noexcept : m_pointer(std::exchange(other.m_pointer, nullptr)) { }
    ~FixedHeapRef() { reset(); }

    FixedHeapRef& operator=(T* pointer)
    {
        if (pointer)
            pointer->incRef();
        T* old = std::exchange(m_pointer, pointer);
        if (old)
            old->decRef();
        return *this;
    }
    FixedHeapRef& operator=(const FixedHeapRef& other) { return *this = other.m_pointer; }
    FixedHeapRef& operator=(FixedHeapRef&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_pointer = std::exchange(other.m_pointer, nullptr);
        }
        return *this;
    }
    void reset() { *this = static_cast<T*>(nullptr); }

    T* get() const { return m_pointer; }
    operator T*() const { return m_pointer; }
    T* operator->() const { return m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }

private:
    T* m_pointer = nullptr;
};

} // namespace KKgc
