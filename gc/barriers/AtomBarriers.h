#pragma once
// Write barriers for atoms (tagged words). Tags 1 (object), 2 (string) and
// 3 (namespace) point to counted objects; tag 7 (double) to a traced,
// uncounted box; the other tags carry no pointer. A pointer part of 0 is a
// null of its kind.

#include <cstddef>
#include <cstdint>

namespace KKgc {

class GC;

namespace AtomTags {
constexpr uintptr_t kMask = 7;
constexpr uintptr_t kObject = 1;
constexpr uintptr_t kString = 2;
constexpr uintptr_t kNamespace = 3;
constexpr uintptr_t kDouble = 7;
constexpr uintptr_t kNullObject = 1;
} // namespace AtomTags

// Releases the old value, counts and (while marking) barriers the new one, stores it.
void atomWriteBarrier(GC* gc, const void* container, uintptr_t* slot, uintptr_t value);
// For a slot known to hold no counted value: no release.
void atomWriteBarrierInit(GC* gc, const void* container, uintptr_t* slot, uintptr_t value);
// Releases the slot's value and stores 0.
void clearAtomSlot(uintptr_t* slot);
// Releases 'count' slots from 'slots' and stores 'fill' (0, or the null object 1) into each.
void releaseAtomRange(uintptr_t* slots, size_t count, uintptr_t fill);

} // namespace KKgc
