#pragma once
// Typed slot access for generated slot accessors: reads and writes go
// through the object's slot operations, which store with the barrier the
// slot's storage kind needs (atom, counted or plain).

#include "vm/core/atoms/Atom.h"

#include <cstdint>
#include <type_traits>

namespace qorex {

class Namespace;
class OxmObject;
class String;

namespace script {

Atom readSlotAtom(OxmObject* object, uint32_t index);
void writeSlotAtom(OxmObject* object, uint32_t index, Atom value);
// Conversions between a slot's atom and its native type.
Atom slotValueToAtom(OxmObject* object, bool value);
Atom slotValueToAtom(OxmObject* object, int32_t value);
Atom slotValueToAtom(OxmObject* object, uint32_t value);
Atom slotValueToAtom(OxmObject* object, double value);
int32_t slotAtomToInt(OxmObject* object, Atom value);
double slotAtomToDouble(OxmObject* object, Atom value);

template<class T> T readSlot(OxmObject* object, uint32_t index)
{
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
