#include "vm/exec/marshal/ArgumentArea.h"

#include "gc/collector/GC.h"
#include "gc/heap/GCHeap.h"

#include <cstring>

namespace qorex {

void ArgumentArea::takeMemory() { m_memory = m_gc->stackAlloc(m_bytes, &m_mark); }

void ArgumentArea::releaseMemory()
{
    // Released temporary stack memory is still scanned: leave nothing in it.
    std::memset(m_memory, 0, m_bytes);
    m_gc->stackRelease(m_mark);
}

size_t argumentBytes(uint64_t count)
{
    if (count > UINT32_MAX / 8)
        KKgc::GCHeap::instance()->signalObjectTooLarge();
    return size_t(count) * 8;
}

} // namespace qorex
