/*
 * Builds the allocator records the engines take, over a FixedMalloc or the C heap. The heap
 * travels in the record's user pointer, and each callback gets it back from there, so a block must
 * be freed through a record over the same heap. Both records answer the numbered options alike.
 */
#include "text/script/host/EngineRecord.h"

#include "gc/GCLayout.h"
#include "gc/heap/FixedMalloc.h"

#include <algorithm>
#include <cstring>

namespace coreplayer::textengine {

namespace {

KKgc::FixedMalloc* fixedOf(fontengine::FontEngineContext* context)
{
    return static_cast<KKgc::FixedMalloc*>(context->user);
}

void* engineAlloc(fontengine::FontEngineContext* context, size_t bytes)
{
    // Beyond the page path's limit the heap would take the too-large abort.
    if (bytes >= KKgc::kLargeAllocationLimitBytes)
        return nullptr;
    // A request of 0 bytes takes 1, so null means failure alone.
    return fixedOf(context)->alloc(bytes ? bytes : 1, KKgc::kAllocCanFail);
}

// A new block always; the old one stays when there is none.
void* engineRealloc(fontengine::FontEngineContext* context, void* block, size_t bytes)
{
    void* fresh = engineAlloc(context, bytes);
    if (!fresh || !block)
        return fresh;
    KKgc::FixedMalloc* fixed = fixedOf(context);
    // The old block's requested size isn't known, only its capacity. Growing a block of capacity
    // 64 to 200 copies 64 bytes; shrinking it to 16 copies 16.
    std::memcpy(fresh, block, std::min(fixed->blockCapacity(block), bytes));
    fixed->free(block);
    return fresh;
}

void engineFree(fontengine::FontEngineContext* context, void* block)
{
    fixedOf(context)->free(block);
}

int32_t noNamedOption(fontengine::FontEngineContext*, const char*)
{
    return 0;
}

int32_t engineQueryOption(fontengine::FontEngineContext*, int32_t option, int32_t)
{
    return option >= 0 && option <= 3 ? 1 : 0;
}

} // namespace

fontengine::FontEngineContext fixedMallocEngineRecord(KKgc::FixedMalloc* fixed)
{
    fontengine::FontEngineContext record;
    record.allocate = &engineAlloc;
    record.reallocate = &engineRealloc;
    record.free = &engineFree;
    record.option = &noNamedOption;
    record.user = fixed;
    record.queryOption = &engineQueryOption;
    return record;
}

fontengine::FontEngineContext cHeapEngineRecord()
{
    // A copy, so that the shared system record keeps its own queryOption.
    fontengine::FontEngineContext record = *fontengine::systemHeapContext();
    record.queryOption = &engineQueryOption;
    return record;
}

} // namespace coreplayer::textengine
