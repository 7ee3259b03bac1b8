#include "vm/core/heaptable/WeakAtoms.h"

#include "gc/barriers/GCWeakRef.h"
#include "gc/collector/GC.h"
#include "gc/collector/GCObject.h"
#include "gc/collector/GCPageHeader.h"
#include "vm/core/strings/String.h"

namespace qorex::WeakAtoms {

namespace {

void* pointerOf(Atom a) { return reinterpret_cast<void*>(a & ~AtomTag::kMask); }

// Finalizable referents are script things (strings, objects); the others are number boxes.
Atom atomOfReferent(void* referent)
{
    if (!(*KKgc::markByteOf(referent) & KKgc::MarkBits::kFinalizable))
        return reinterpret_cast<Atom>(referent) | AtomTag::kDouble;
    auto* object = static_cast<KKgc::GCFinalizedObject*>(referent);
    if (auto* s = dynamic_cast<String*>(object))
        return s->toAtom();
    return reinterpret_cast<Atom>(referent) | AtomTag::kObject;
}

} // namespace

bool isHeldWeakly(Atom a)
{
    uintptr_t tag = atomTag(a);
    return (tag == AtomTag::kObject || tag == AtomTag::kString || tag == AtomTag::kDouble) && pointerOf(a);
}

Atom toStored(KKgc::GC* gc, Atom a)
{
    if (!isHeldWeakly(a))
        return a;
    return reinterpret_cast<Atom>(gc->getWeakRef(pointerOf(a))) | AtomTag::kDouble;
}

Atom findStored(Atom a)
{
    if (!isHeldWeakly(a))
        return a;
    void* p = pointerOf(a);
    if (!(*KKgc::markByteOf(p) & KKgc::MarkBits::kHasWeakRef))
        return kEmptyAtom;
    return toStored(KKgc::pageHeaderOf(p)->gc, a);
}

Atom fromStored(Atom stored)
{
    if (atomTag(stored) != AtomTag::kDouble)
        return stored;
    void* referent = static_cast<KKgc::GCWeakRef*>(pointerOf(stored))->get();
    return referent ? atomOfReferent(referent) : kEmptyAtom;
}

bool isDead(Atom stored)
{
    return atomTag(stored) == AtomTag::kDouble && !static_cast<KKgc::GCWeakRef*>(pointerOf(stored))->get();
}

} // namespace qorex::WeakAtoms
