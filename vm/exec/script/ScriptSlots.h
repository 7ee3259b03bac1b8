#pragma once
// Typed slot access for generated slot accessors: reads and writes go
// through the object's slot operations, which store with the barrier the
// slot's storage kind needs (atom, counted or plain). An int, uint, Boolean
// or Number slot stored in that same kind is read and written in place,
// without an atom on the way.

#include "vm/core/atoms/Atom.h"
#include "vm/core/traits/Binding.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace qorex {

class Namespace;
class OxmObject;
class String;

namespace script {

Atom readSlotAtom(OxmObject* object, uint32_t index);
void writeSlotAtom(OxmObject* object, uint32_t index, Atom value);
// The slot's storage when it is unboxed of storage kind 'kind', else null.
void* unboxedSlotAddress(OxmObject* object, uint32_t index, SlotStorage kind);
// Conversions between a slot's atom and its native type.
Atom slotValueToAtom(OxmObject* object, bool value);
Atom slotValueToAtom(OxmObject* object, int32_t value);
Atom slotValueToAtom(OxmObject* object, uint32_t value);
Atom slotValueToAtom(OxmObject* object, double value);
int32_t slotAtomToInt(OxmObject* object, Atom value);
double slotAtomToDouble(OxmObject* object, Atom value);

// The storage kind holding a native type unboxed; Atom for none.
template<class T> constexpr SlotStorage unboxedKindOf()
{
    if constexpr (std::is_same_v<T, int32_t>)
        return SlotStorage::Int;
    else if constexpr (std::is_same_v<T, uint32_t>)
        return SlotStorage::UInt;
    else if constexpr (std::is_same_v<T, bool>)
        return SlotStorage::Boolean;
    else if constexpr (std::is_same_v<T, double>)
        return SlotStorage::Double;
    else
        return SlotStorage::Atom;
}
// Booleans are stored as an int32 0 or 1.
template<class T> using UnboxedStore = std::conditional_t<std::is_same_v<T, bool>, int32_t, T>;

template<class T> T readSlot(OxmObject* object, uint32_t index)
{
    if constexpr (unboxedKindOf<T>() != SlotStorage::Atom) {
        if (const void* p = unboxedSlotAddress(object, index, unboxedKindOf<T>())) {
            UnboxedStore<T> v;
            std::memcpy(&v, p, sizeof v);
            return T(v);
        }
    }
    Atom a = readSlotAtom(object, index);
    if constexpr (std::is_same_v<T, bool>)
        return a == kTrueAtom;
    else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t>)
        return T(slotAtomToInt(object, a));
    else if constexpr (std::is_same_v<T, double>)
        return slotAtomToDouble(object, a);
    else if constexpr (std::is_pointer_v<T>)
        return isNullAtom(a) || a == kUndefinedAtom ? nullptr : reinterpret_cast<T>(a & ~AtomTag::kMask);
    else
        return a;
}

template<class T> void writeSlot(OxmObject* object, uint32_t index, T value)
{
    if constexpr (unboxedKindOf<T>() != SlotStorage::Atom) {
        if (void* p = unboxedSlotAddress(object, index, unboxedKindOf<T>())) {
            UnboxedStore<T> v = UnboxedStore<T>(value);
            std::memcpy(p, &v, sizeof v);
            return;
        }
    }
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t> ||
                  std::is_same_v<T, double>)
        writeSlotAtom(object, index, slotValueToAtom(object, value));
    else if constexpr (std::is_same_v<T, String*>)
        writeSlotAtom(object, index, value ? Atom(value) | AtomTag::kString : kNullStringAtom);
    else if constexpr (std::is_same_v<T, Namespace*>)
        writeSlotAtom(object, index, value ? Atom(value) | AtomTag::kNamespace : kNullNamespaceAtom);
    else if constexpr (std::is_pointer_v<T>)
        writeSlotAtom(object, index, value ? Atom(value) | AtomTag::kObject : kNullObjectAtom);
    else
        writeSlotAtom(object, index, value);
}

} // namespace script
} // namespace qorex
