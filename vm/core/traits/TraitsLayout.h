#pragma once
// Layout numbers of types and their instances on this process. Values a
// script can observe (binding words, storage kinds) do not change; sizes
// follow from the word size:
//
// - A plain object is four words: native table, count word, dispatch table,
//   delegate.
// - Slot areas: 4-byte values (int, uint, Boolean) first, then references
//   (one word each, the area starting on a word boundary), then doubles
//   (8 bytes each). A level's slot bytes are rounded up to a word.
// - The dynamic-property table is two words at the total size rounded up
//   to a word.
// - The counted-slot map is inline while the slot area has at most
//   (bits per word - 2) words: bit 0 marks it inline, bit 1 says any slot
//   is counted, bit i + 2 is slot word i.

#include <cstddef>
#include <cstdint>

namespace qorex::traits_layout {

constexpr uint32_t kWordBytes = sizeof(void*);
constexpr uint32_t kPlainObjectBytes = 4 * kWordBytes;
constexpr uint32_t kValueSlotBytes = 4;
constexpr uint32_t kReferenceSlotBytes = kWordBytes;
constexpr uint32_t kDoubleSlotBytes = 8;
constexpr uint32_t kDynamicTableBytes = 2 * kWordBytes;
constexpr uint32_t kInlineSlotMapWords = kWordBytes * 8 - 2;
constexpr uint32_t kInlineSlotMapBytes = kInlineSlotMapWords * kWordBytes;
constexpr uint32_t kPrimarySupertypeCount = 8;

constexpr uint32_t roundUpToWord(uint32_t bytes) { return (bytes + kWordBytes - 1) & ~(kWordBytes - 1); }

// Offsets of the three areas of a level whose new slots start at 'start'.
struct SlotAreas {
    uint32_t values;
    uint32_t references;
    uint32_t doubles;
    uint32_t end;
};
constexpr SlotAreas slotAreas(uint32_t start, uint32_t valueSlots, uint32_t referenceSlots, uint32_t doubleSlots)
{
    uint32_t references = roundUpToWord(start + kValueSlotBytes * valueSlots);
    uint32_t doubles = references + kReferenceSlotBytes * referenceSlots;
    uint32_t end = doubles + kDoubleSlotBytes * doubleSlots;
    if (referenceSlots == 0 && doubleSlots == 0)
        end = start + kValueSlotBytes * valueSlots;
    return {start, references, doubles, end};
}

} // namespace qorex::traits_layout
