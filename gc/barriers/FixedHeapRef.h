#pragma once
// A counted pointer to an object outside the collected heap. 'T' provides
// incRef() and decRef(); the last decRef frees it. 'Tag' distinguishes
// otherwise identical reference types of one owner.

#include "gc/barriers/TypedPointer.h"

#include <utility>

namespace KKgc {

template<class T, int Tag = 0>
class FixedHeapRef : public TypedPointer<T> {
    using TypedPointer<T>::m_pointer;

public:
    FixedHeapRef() = default;
    FixedHeapRef(T* pointer) : TypedPointer<T>(pointer)
    {
        if (m_pointer)
            m_pointer->incRef();
    }
    FixedHeapRef(const FixedHeapRef& other) : FixedHeapRef(other.m_pointer) { }
    FixedHeapRef(FixedHeapRef&& other) noexcept : TypedPointer<T>(std::exchange(other.m_pointer, nullptr)) { }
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
};

} // namespace KKgc
