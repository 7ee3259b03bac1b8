#pragma once
// A traced pointer field of a collected object. Every store goes through
// the write barrier: set() when the container is at hand, assignment
// otherwise (the container is then found from the field's address, and only
// while the collector marks).

#include "gc/barriers/TypedPointer.h"
#include "gc/collector/GC.h"

namespace KKgc {

template<class T>
class GCMember : public TypedPointer<T> {
public:
    GCMember() = default;
    GCMember(const GCMember&) = delete;

    GCMember& operator=(T* value)
    {
        GC::writeBarrierFindContainer(&this->m_pointer, value);
        return *this;
    }
    GCMember& operator=(const GCMember& other) { return *this = other.m_pointer; }
    void set(GC* gc, const void* container, T* value) { GC::writeBarrier(gc, container, &this->m_pointer, value); }
};

} // namespace KKgc
