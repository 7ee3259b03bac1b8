/*
 * Allocates a handler table and its records as one block, fills the records in, and shows the
 * collector their type pointers. Because the table is traced exactly, gcTrace and setHandler must
 * both account for each collector pointer in a record.
 */
#include "vm/core/errors/ExceptionHandlerTable.h"

#include "gc/collector/GC.h"

#include <algorithm>

namespace qorex {

using KKgc::GC;

ExceptionHandlerTable* ExceptionHandlerTable::create(GC* gc, int32_t count)
{
    count = std::max(count, 0);
    void* memory = gc->allocExtra(sizeof(ExceptionHandlerTable), size_t(count) * sizeof(ExceptionHandler),
                                  GC::kZero | GC::kContainsPointers | GC::kFinalize | GC::kExactlyTraced);
    return new (memory) ExceptionHandlerTable(gc, count);
}

bool ExceptionHandlerTable::gcTrace(GC* gc, size_t cursor)
{
    size_t begin = cursor * kTraceSlice;
    // With 1200 handlers, cursors 0, 1 and 2 cover 0-499, 500-999 and 1000-1199; the last call
    // returns false, which ends the trace.
    size_t end = std::min<size_t>(begin + kTraceSlice, size_t(m_count));
    for (size_t i = begin; i < end; ++i) {
        gc->markPointer(handlers()[i].type);
        gc->markPointer(handlers()[i].scopeType);
    }
    return end < size_t(m_count);
}

void ExceptionHandlerTable::setHandler(int32_t index, Traits* type, Traits* scopeType, int32_t target, int32_t from,
                                       int32_t to)
{
    ExceptionHandler& h = handlers()[index];
    GC::writeBarrier(m_gc, this, &h.type, type);
    GC::writeBarrier(m_gc, this, &h.scopeType, scopeType);
    h.target = target;
    h.from = from;
    h.to = to;
}

} // namespace qorex
