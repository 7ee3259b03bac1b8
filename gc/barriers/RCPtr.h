#pragma once
// A counted pointer field of a collected object: a store decrements the old
// referent before and increments the new one after it (so storing the value
// already held changes nothing, not even the zero-count table), destruction clears the field. 'T' derives
// from RCObject; it points at the start of its allocation.

#include "gc/barriers/TypedPointer.h"
#include "gc/collector/DyingInSweep.h"
#include "gc/collector/RCObject.h"

namespace KKgc {

template<class T>
class RCPtr : public TypedPointer<T> {
    using TypedPointer<T>::m_pointer;

public:
    RCPtr() = default;
    RCPtr(const RCPtr&) = delete;
    ~RCPtr() { clear(); }

    RCPtr& operator=(T* value)
    {
        if (value) {
            GC* gc = pageHeaderOf(value)->gc;
            if (gc->isMarking())
                GC::writeBarrierHitAt(gc, &m_pointer);
        }
        store(value);
        return *this;
    }
    RCPtr& operator=(const RCPtr& other) { return *this = other.m_pointer; }
    // With the container at hand.
    void set(GC* gc, const void* container, T* value)
    {
        gc->markingBarrier(container);
        store(value);
    }
    // A referent dying in the same sweep is only forgotten.
    void clear()
    {
        if (m_pointer && !isDyingInSweep(m_pointer))
            static_cast<RCObject*>(m_pointer)->decRef();
        m_pointer = nullptr;
    }

private:
    void store(T* value)
    {
        if (value == m_pointer)
            return;
        if (m_pointer)
            static_cast<RCObject*>(m_pointer)->decRef();
        m_pointer = value;
        if (value)
            static_cast<RCObject*>(value)->incRef();
    }
};

} // namespace KKgc
