#pragma once
// A typed pointer to a collected object, one word like a raw pointer, for
// native records that the collector scans conservatively (no barrier).

#include "gc/barriers/TypedPointer.h"

namespace KKgc {

template<class T>
class GCRef : public TypedPointer<T> {
public:
    GCRef() = default;
    GCRef(T* pointer) : TypedPointer<T>(pointer) { }
};

} // namespace KKgc
