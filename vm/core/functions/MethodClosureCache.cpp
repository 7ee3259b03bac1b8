#include "vm/core/functions/MethodClosureCache.h"

#include "gc/collector/GC.h"
#include "gc/collector/GCPageHeader.h"
#include "vm/core/functions/MethodClosure.h"
#include "vm/core/heaptable/WeakAtoms.h"
#include "vm/core/heaptable/WeakKeyHashtable.h"

namespace qorex {

using KKgc::GC;

MethodClosureCache* MethodClosureCache::create(GC* gc)
{
    auto* cache = new (gc->alloc(sizeof(MethodClosureCache), GC::kZero | GC::kContainsPointers | GC::kFinalize |
                                                                 GC::kExactlyTraced)) MethodClosureCache;
    GC::writeBarrier(gc, cache, &cache->m_table, WeakKeyHashtable::create(gc));
    return cache;
}

bool MethodClosureCache::gcTrace(GC* gc, size_t)
{
    gc->markPointer(m_table);
    return false;
}

MethodClosure* MethodClosureCache::find(Atom receiver)
{
    Atom stored = m_table->get(receiver);
    if (stored == kUndefinedAtom)
        return nullptr;
    Atom closure = WeakAtoms::fromStored(stored);
    return closure == kEmptyAtom ? nullptr : atomPointer<MethodClosure>(closure);
}

void MethodClosureCache::add(Atom receiver, MethodClosure* closure)
{
    GC* gc = KKgc::pageHeaderOf(this)->gc;
    m_table->add(receiver, WeakAtoms::toStored(gc, closure->atom()));
}

} // namespace qorex
