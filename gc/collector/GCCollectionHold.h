#pragma once
// Holds off the collection work allocation would run, for one scope.

#include "gc/collector/GC.h"

namespace KKgc {

class GCCollectionHold {
public:
    explicit GCCollectionHold(GC* gc) : m_gc(gc) { m_gc->holdCollectionWork(); }
    ~GCCollectionHold() { m_gc->releaseCollectionWork(); }
    GCCollectionHold(const GCCollectionHold&) = delete;
    GCCollectionHold& operator=(const GCCollectionHold&) = delete;

private:
    GC* m_gc;
};

} // namespace KKgc
