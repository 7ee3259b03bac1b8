#pragma once
// How every E4X node is allocated: zeroed, traced exactly, finalized (its
// counted strings are released when it dies).

#include "gc/collector/GC.h"

namespace qorex {

constexpr uint32_t kE4XNodeAllocFlags = KKgc::GC::kZero | KKgc::GC::kContainsPointers | KKgc::GC::kExactlyTraced;

} // namespace qorex
