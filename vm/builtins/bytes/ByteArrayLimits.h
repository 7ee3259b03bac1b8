#pragma once
// Size rules of byte-array storage.

#include "base/BufferLimits.h"

#include <cstdint>

namespace qorex {

// No capacity or length of this many bytes or more is ever allocated: the
// request raises MemoryError 1000 before anything is allocated, on every
// path (the length setter, an index store, a write, a decompression header).
constexpr uint32_t kByteArrayCapacityLimit = base::kMaxBufferBytes;

// A grown capacity is never below this (an exact length setting on an
// empty array excepted).
constexpr uint32_t kByteArrayMinimumGrowth = 4096;

// Lengths from here upward set through the length setter get capacities in
// whole steps of this size, which may also shrink the capacity.
constexpr uint32_t kByteArrayLargeLengthStep = 0x1800000;   // 24 MiB

// A domain-memory view maps arrays of at least this length.
constexpr uint32_t kByteArrayMinimumSubscribedLength = 1024;

} // namespace qorex
