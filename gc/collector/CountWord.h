#pragma once
// The layout of a counted object's count word (its second word), shared by
// RCObject and the zero-count table, which writes the word when an object
// enters it.

#include <cstdint>

namespace KKgc::countword {

constexpr uint32_t kCountMask = 0xFF;   // count + 1
constexpr uint32_t kIndexShift = 8;
constexpr uint32_t kIndexBits = 20;     // the table index, bits 8-27
constexpr uint32_t kIndexMask = ((uint32_t(1) << kIndexBits) - 1) << kIndexShift;
constexpr uint32_t kSpareBit = 0x10000000;   // set by nothing, kept by the table
constexpr uint32_t kPinned = 0x20000000;
constexpr uint32_t kSticky = 0x40000000;
constexpr uint32_t kInTable = 0x80000000;

// What a word keeps of itself when its object leaves the table (the count
// and the flags, not the index or the in-table bit) and when it enters the
// table (the pin flag goes too).
constexpr uint32_t kLeaveTableMask = kCountMask | kSpareBit | kPinned | kSticky;
constexpr uint32_t kEnterTableMask = kLeaveTableMask & ~kPinned;

static_assert(kIndexMask == 0x0FFFFF00u && kLeaveTableMask == 0x700000FFu && kEnterTableMask == 0x500000FFu);

} // namespace KKgc::countword
