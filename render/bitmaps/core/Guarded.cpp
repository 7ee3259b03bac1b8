/*
 * Supplies the process stop and the heap's cookie that guarded values check against.
 */
#include "render/bitmaps/core/Guarded.h"

#include "base/FatalStop.h"
#include "gc/heap/GCHeap.h"

namespace render {

void crashOnGuardMismatch()
{
    base::fatalStop();
}

uint32_t guardCookie()
{
    return KKgc::GCHeap::listGuardCookie();
}

} // namespace render
