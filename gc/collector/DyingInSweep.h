#pragma once
// In a finalizing sweep, an unmarked object may be finalized already: a dying
// holder only forgets its counted reference to it.

#include "gc/collector/GC.h"
#include "gc/collector/GCPageHeader.h"

namespace KKgc {

// 'object' is the start of a collected allocation.
inline bool isDyingInSweep(const void* object)
{
    return pageHeaderOf(object)->gc->isFinalizing() && !(*markByteOf(object) & MarkBits::kMarked);
}

} // namespace KKgc
