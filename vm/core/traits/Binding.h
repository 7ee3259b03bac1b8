#pragma once
// A binding word: what a name of a type means. The low three bits are the
// kind, the rest an index (a slot index or a dispatch index). An accessor
// binding names a pair of dispatch indices: the getter at the index, the
// setter at index + 1.

#include <cstdint>

namespace qorex {

using Binding = uintptr_t;

enum class BindingKind : uint8_t {
    None = 0,
    Method = 1,
    Var = 2,
    Const = 3,
    Get = 5,
    Set = 6,
    GetSet = 7,
};

constexpr Binding kNoBinding = 0;
// What a namespace-set lookup gives when two namespaces bind the name differently.
constexpr Binding kAmbiguousBinding = ~Binding(0);

constexpr BindingKind bindingKind(Binding b) { return BindingKind(b & 7); }
constexpr uint32_t bindingIndex(Binding b) { return uint32_t(b >> 3); }
constexpr Binding makeBinding(BindingKind kind, uint32_t index) { return Binding(index) << 3 | Binding(kind); }

constexpr bool isSlotBinding(Binding b) { return bindingKind(b) == BindingKind::Var || bindingKind(b) == BindingKind::Const; }
constexpr bool isAccessorBinding(Binding b) { return (b & 4) && b != kAmbiguousBinding; }
constexpr bool hasGetter(Binding b) { return isAccessorBinding(b) && (b & 1); }
constexpr bool hasSetter(Binding b) { return isAccessorBinding(b) && (b & 2); }

// Storage kinds of a slot (low four bits of its storage word).
enum class SlotStorage : uint8_t {
    Atom = 0,        // untyped, Object, void
    String = 1,
    Namespace = 2,
    Object = 3,      // any other class
    Int = 4,
    UInt = 5,
    Boolean = 6,
    Double = 7,
};

// Storage word: the kind plus 4 x the slot's byte offset in the instance (0: not laid out).
constexpr uint32_t makeStorageWord(SlotStorage kind, uint32_t offset) { return uint32_t(kind) | offset << 4; }
constexpr SlotStorage storageKind(uint32_t word) { return SlotStorage(word & 0xF); }
constexpr uint32_t storageOffset(uint32_t word) { return word >> 4; }

} // namespace qorex
