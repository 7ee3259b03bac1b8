#pragma once
// The native accessors the generator writes for `[field("m_x")]` members:
// each reads or writes one field (or one bit of a flags field, with
// bit="0x..") of the native object through a specialisation of
// NativeFieldAccess that the block's bindings define. A native class whose
// fields such members name befriends them with QX_NATIVE_FIELDS.
//
// A counted reference (KKgc::RCPtr) is read as its pointer and stored
// through its write barrier; any other field is read as it is and stored
// converted to its own type. An object pointer read for an untyped result
// answers its atom (null when empty).
//
// An owner whose fields mean nothing in some states declares
// `bool fieldsLive(const Owner*)` beside its class: while it answers false
// the getters answer null, false or 0 and the setters change nothing.

#include "gc/barriers/RCPtr.h"
#include "vm/core/objects/OxmObject.h"

#include <cstdint>
#include <type_traits>

namespace qorex {

template <class Tag>
struct NativeFieldAccess;

#define QX_NATIVE_FIELDS \
    template <class> \
    friend struct ::qorex::NativeFieldAccess

namespace nativefields {

inline bool fieldsLive(const OxmObject*) { return true; }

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

template <class R, class T>
R as(const T& value)
{
    if constexpr (std::is_same_v<R, Atom> && std::is_pointer_v<T>)
        return value ? value->atom() : kNullObjectAtom;
    else
        return static_cast<R>(value);
}

// What the generated accessors call.
template <class R, class Owner, class T>
R get(const Owner* self, const T& field)
{
    using Read = std::remove_cvref_t<decltype(read(field))>;
    return fieldsLive(self) ? as<R>(read(field)) : as<R>(Read {});
}

template <class Owner, class T, class V>
void put(Owner* self, T& field, const V& value)
{
    if (fieldsLive(self))
        store(self, field, value);
}

template <class Owner, class T>
bool getBit(const Owner* self, const T& field, uint64_t bit)
{
    return fieldsLive(self) && readBit(field, bit);
}

template <class Owner, class T>
void putBit(const Owner* self, T& field, uint64_t bit, bool on)
{
    if (fieldsLive(self))
        storeBit(field, bit, on);
}

} // namespace nativefields

} // namespace qorex
