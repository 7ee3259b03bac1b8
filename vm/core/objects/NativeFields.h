#pragma once
// The native accessors the generator writes for `[field("m_x")]` members:
// each reads or writes one field (or one bit of a flags field, with
// bit="0x..") of the native object through a specialisation of
// NativeFieldAccess that the block's bindings define. A native class whose
// fields such members name befriends them with QX_NATIVE_FIELDS.
//
// A counted reference (KKgc::RCPtr) is read as its pointer and stored
// through its write barrier; any other field is read as it is and stored
// converted to its own type.

#include "gc/barriers/RCPtr.h"
#include "vm/core/objects/OxmObject.h"

#include <cstdint>

namespace qorex {

template <class Tag>
struct NativeFieldAccess;

#define QX_NATIVE_FIELDS \
    template <class> \
    friend struct ::qorex::NativeFieldAccess

namespace nativefields {

template <class T>
const T& read(const T& field)
{
    return field;
}

template <class T>
T* read(const KKgc::RCPtr<T>& field)
{
    return field.get();
}

template <class T, class V>
void store(OxmObject*, T& field, const V& value)
{
    field = static_cast<T>(value);
}

template <class T, class V>
void store(OxmObject* owner, KKgc::RCPtr<T>& field, V* value)
{
    field.set(owner->gc(), owner, value);
}

template <class T>
bool readBit(const T& field, uint64_t bit)
{
    return (uint64_t(field) & bit) != 0;
}

template <class T>
void storeBit(T& field, uint64_t bit, bool on)
{
    field = T(on ? uint64_t(field) | bit : uint64_t(field) & ~bit);
}

} // namespace nativefields

} // namespace qorex
