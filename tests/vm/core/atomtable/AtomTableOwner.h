#pragma once
// A collected owner that traces one AtomHashtable, for the table's tests
// and benchmark.

#include "gc/collector/GC.h"
#include "gc/collector/GCObject.h"
#include "vm/core/atomtable/AtomHashtable.h"

namespace qorex::test {

struct AtomTableOwner final : KKgc::GCTraceableObject {
    ~AtomTableOwner() override { table.destroy(); }
    bool gcTrace(KKgc::GC* gc, size_t) override
    {
        table.gcTrace(gc);
        return false;
    }
    AtomHashtable table;
};

} // namespace qorex::test
