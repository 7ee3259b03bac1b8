#pragma once
// A counted collected object of one ScriptHeap: its objects and bound-value
// boxes. Each lives on the heap's collector (ScriptHeap::collector()) and
// goes when counting or a collection finds it unreachable; the heap lists
// its cells only to destroy, while it still exists, those alive when it
// goes (the list keeps none of them alive).
//
// Made with new (heap.collector(), KKgc::GC::kExactlyTraced) T(heap, ...).

#include "gc/collector/RCObject.h"

namespace legacy {

class ScriptHeap;

class HeapCell : public KKgc::RCObject {
public:
    explicit HeapCell(ScriptHeap& heap);
    ~HeapCell() override;

    ScriptHeap& heap() const { return m_heap; }

    // Gives up a count held on 'counted' (none when null), from a destructor:
    // a referent dying in the same sweep is only forgotten.
    static void releaseUnlessDying(KKgc::RCObject* counted);

protected:
    // The marking barrier for a store into this cell's words.
    void barrier();
    // Whether the cell should give up the counts it holds when it goes:
    // not while its heap destroys what is left (the referents may be gone).
    bool releasesReferences() const;

private:
    friend class ScriptHeap;
    ScriptHeap& m_heap;
    HeapCell* m_previousCell = nullptr;
    HeapCell* m_nextCell = nullptr;
};

} // namespace legacy
