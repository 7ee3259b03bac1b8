#pragma once
// Typed slot access for generated slot accessors: reads and writes go
// through the object's slot operations, which store with the barrier the
// slot's storage kind needs (atom, counted or plain). An int, uint, Boolean
// or Number slot stored in that same kind is read and written in place,
// without an atom on the way. The generated accessors of a compiled class's
// int, uint, Boolean and Number slots also pass the slot's process-wide word
// (CompiledSlotWord): while every type laid out with the slot agrees on its
// place, they read and write it there without reaching the object's type.

#include "vm/core/atoms/Atom.h"
#include "vm/core/compiledblocks/CompiledBlockDescriptor.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/traits/Binding.h"
#include "vm/core/traits/Traits.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace qorex {

class Namespace;
class String;

namespace script {

Atom readSlotAtom(OxmObject* object, uint32_t index);
void writeSlotAtom(OxmObject* object, uint32_t index, Atom value);
// The slot's storage when it is stored unboxed in 'kind' (Int, UInt, Boolean
// or Double), else null.
inline void* unboxedSlotAddress(OxmObject* object, uint32_t index, SlotStorage kind)
{
    uint32_t word = object->vtable()->traits()->slotStorageWord(index);
    return storageKind(word) == kind ? reinterpret_cast<char*>(object) + storageOffset(word) : nullptr;
}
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

// The atom paths of readSlot and writeSlot: a slot stored boxed, or of another kind.
template<class T> [[gnu::noinline]] T readBoxedSlot(OxmObject* object, uint32_t index)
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

template<class T> [[gnu::noinline]] void writeBoxedSlot(OxmObject* object, uint32_t index, T value)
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

template<class T> [[gnu::always_inline]] inline T readSlot(OxmObject* object, uint32_t index)
{
    if constexpr (unboxedKindOf<T>() != SlotStorage::Atom) {
        if (const void* p = unboxedSlotAddress(object, index, unboxedKindOf<T>())) {
            UnboxedStore<T> v;
            std::memcpy(&v, p, sizeof v);
            return T(v);
        }
    }
    return readBoxedSlot<T>(object, index);
}

template<class T> [[gnu::always_inline]] inline void writeSlot(OxmObject* object, uint32_t index, T value)
{
    if constexpr (unboxedKindOf<T>() != SlotStorage::Atom) {
        if (void* p = unboxedSlotAddress(object, index, unboxedKindOf<T>())) {
            UnboxedStore<T> v = UnboxedStore<T>(value);
            std::memcpy(p, &v, sizeof v);
            return;
        }
    }
    writeBoxedSlot<T>(object, index, value);
}

// The general paths of the accessors below, out of line and cold, so that
// a body keeps nothing across them on its in-place path.
template<class T> [[gnu::noinline, gnu::cold]] T readSlotGeneral(OxmObject* object, uint32_t index)
{
    return readSlot<T>(object, index);
}
template<class T> [[gnu::noinline, gnu::cold]] void writeSlotGeneral(OxmObject* object, uint32_t index, T value)
{
    writeSlot<T>(object, index, value);
}

// 'word' is the slot's word: an accessor of a slot of unboxed kind only.
template<class T> [[gnu::always_inline]] inline T readSlot(OxmObject* object, uint32_t index, const CompiledSlotWord& word)
{
    static_assert(unboxedKindOf<T>() != SlotStorage::Atom);
    int32_t offset = word.offset();
    if (offset > 0) [[likely]] {
        UnboxedStore<T> v;
        std::memcpy(&v, reinterpret_cast<const char*>(object) + offset, sizeof v);
        return T(v);
    }
    return readSlotGeneral<T>(object, index);
}

template<class T> [[gnu::always_inline]] inline void writeSlot(OxmObject* object, uint32_t index, T value, const CompiledSlotWord& word)
{
    static_assert(unboxedKindOf<T>() != SlotStorage::Atom);
    int32_t offset = word.offset();
    if (offset > 0) [[likely]] {
        UnboxedStore<T> v = UnboxedStore<T>(value);
        std::memcpy(reinterpret_cast<char*>(object) + offset, &v, sizeof v);
        return;
    }
    writeSlotGeneral<T>(object, index, value);
}

} // namespace script
} // namespace qorex
