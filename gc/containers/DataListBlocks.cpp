#include "gc/containers/DataList.h"

#include "gc/collector/GC.h"
#include "gc/heap/FixedAlloc.h"
#include "gc/heap/FixedMalloc.h"

namespace KKgc {

namespace {

constexpr uint32_t kListSlice = 2;
constexpr uint32_t kAttachedKind = 1;

} // namespace

void* DataListBlocks::allocate(GC* gc, size_t bytes)
{
    void* block = FixedMalloc::slice(kListSlice)->alloc(bytes, kAllocZero);
    if (gc)
        gc->signalAllocWork(blockSize(block), kAttachedKind);
    return block;
}

void DataListBlocks::release(GC* gc, void* block)
{
    if (gc)
        gc->signalFreeWork(blockSize(block), kAttachedKind);
    FixedMalloc::slice(kListSlice)->free(block);
}

size_t DataListBlocks::blockSize(const void* block)
{
    if ((reinterpret_cast<uintptr_t>(block) & (kPageSize - 1)) == 0)
        return FixedMalloc::slice(kListSlice)->largeAllocationBytes(block);
    return FixedAlloc::blockOf(block)->itemBytes;
}

} // namespace KKgc
