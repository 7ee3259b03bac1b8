/*
 * Moves counted references into and out of value words that live in collected memory. set() and
 * release() find the counted referent through countedOf(), while trace() marks pointers for the
 * collector and also covers number blocks, which have no count.
 */
#include "legacy/objects/RCScriptAtom.h"

#include "gc/collector/RCObject.h"
#include "legacy/objects/BoundValue.h"
#include "legacy/objects/HeapCell.h"
#include "legacy/objects/ScriptObject.h"

namespace legacy {

namespace {

void* payloadOf(uintptr_t word)
{
    return reinterpret_cast<void*>(word & ~uintptr_t(7));
}

} // namespace

KKgc::RCObject* RCScriptAtom::countedOf(uintptr_t word)
{
    // A word such as 6 has the object tag but a zero payload, so the tag alone does not prove
    // there is a referent.
    if (word <= 7)
        return nullptr;
    switch (word & 7) {
    case kObjectTag: return static_cast<ScriptObject*>(payloadOf(word));
    case kBoxTag: return static_cast<BoundValue*>(payloadOf(word));
    default: return nullptr;
    }
}

void RCScriptAtom::set(KKgc::RCObject* holder, const ScriptAtom& value)
{
    const uintptr_t old = m_word;
    const uintptr_t next = value.word();
    if (old == next)
        return;
    // Raised before the old count is dropped: the old value may hold the last other reference to
    // the new one.
    if (KKgc::RCObject* counted = countedOf(next))
        counted->incRef();
    m_word = next;
    // The old referent may go at the reap its release can start: the word
    // no longer names it by then.
    if (KKgc::RCObject* counted = countedOf(old))
        counted->decRef();
    if (holder)
        KKgc::pageHeaderOf(holder)->gc->markingBarrier(holder);
}

void RCScriptAtom::setNumber(KKgc::RCObject* holder, ScriptHeap& heap, double value)
{
    ScriptAtom number;
    // Until set() stores it, a new number block is named only by this local, which the stack scan
    // can see.
    number.setNumber(heap, value);
    set(holder, number);
}

void RCScriptAtom::release()
{
    const uintptr_t old = m_word;
    m_word = kUndefinedWord;
    HeapCell::releaseUnlessDying(countedOf(old));
}

void RCScriptAtom::trace(KKgc::GC* gc, const ScriptAtom& atom)
{
    const uintptr_t word = atom.word();
    if (word <= 7)
        return;
    switch (word & 7) {
    case kDoubleTag:
    case kObjectTag:
    case kBoxTag:
        gc->markPointer(payloadOf(word));
        break;
    default:
        break;
    }
}

} // namespace legacy
