// The native stack in a mark: copied when the mark starts, the copy read by
// the increments, and in the final phase only the stack words that differ
// from the copy read again.
//
// A word the same as in the copy needs no second read: reading the copy
// marked (or queued) the object it named, and that object keeps its address
// until the sweep unless it is freed explicitly while marked, which the
// collector counts. Reading the copy clears each copied word that named no
// object (a free item, or nothing), so that such a word is read again in the
// final phase whatever the stack then holds: an object allocated there since
// is unmarked. The final phase reads the whole stack instead when another
// thread's stack is running, when marked objects were freed since the copy,
// or when an overflow lost items of this mark.
//
// Only a deep stack is copied: a shallow one costs little to read whole in
// the final phase. What a copied stack named when the mark started survives
// the cycle, even when its final phase skips the stack.

#include "base/vmpi/VMPIRegisters.h"
#include "base/vmpi/VMPIThreads.h"
#include "gc/collector/GC.h"
#include "gc/collector/GCInternal.h"

#include <algorithm>

namespace KKgc {

void GC::copyStack()
{
    VMPI_callWithRegistersSaved(&GC::copyStackCallback, this);
}

void GC::copyStackCallback(void* stackTop, void* argument)
{
    auto* gc = static_cast<GC*>(argument);
    StackSnapshot& copy = gc->m_stackSnapshot;
    uintptr_t top = reinterpret_cast<uintptr_t>(stackTop);
    uintptr_t base = VMPI_threadStackBase();
    if (base < top + kStackCopyMinimumBytes || !copy.take(top, base))
        return;
    gc->m_markedFreesAtSnapshot = gc->m_markedFrees;
    const uintptr_t group[] = { reinterpret_cast<uintptr_t>(&copy) | 1, copy.bytes() | 3,
        reinterpret_cast<uintptr_t>(copy.words()) | 3, uintptr_t(RangeTag::StackRange) };
    if (!gc->m_markStack.pushGroup(group, 4))
        copy.drop();
}

bool GC::stackCopyStandsIn(uintptr_t base) const
{
    return m_stackSnapshot.holds(base) && m_markedFrees == m_markedFreesAtSnapshot && !m_fullRootScanDue
        && !m_markStackOverflow;
}

void GC::scanStack()
{
    VMPI_callWithRegistersSaved(&GC::scanStackCallback, this);
}

void GC::scanStackCallback(void* stackTop, void* argument)
{
    auto* gc = static_cast<GC*>(argument);
    uintptr_t top = reinterpret_cast<uintptr_t>(stackTop);
    uintptr_t base = VMPI_threadStackBase();
    if (gc->stackCopyStandsIn(base))
        gc->scanStackChanges(top);
    else if (base > top)
        gc->scanRange(stackTop, base - top, RangeTag::StackRange, gc, true);
    // Read once: a second read in this phase (after an overflow) reads it whole.
    gc->m_stackSnapshot.drop();
    // The stack must be read before the spill frame returns.
    gc->markDrain();
}

// What lies below the copy's lowest word is read whole; above it, only the
// words that differ from the copy.
__attribute__((no_sanitize("address"))) void GC::scanStackChanges(uintptr_t top)
{
    const StackSnapshot& copy = m_stackSnapshot;
    if (top < copy.top())
        scanRange(reinterpret_cast<const void*>(top), copy.top() - top, RangeTag::StackRange, this, true);
    uintptr_t from = std::max(copy.top(), (top + sizeof(uintptr_t) - 1) & ~uintptr_t(sizeof(uintptr_t) - 1));
    uint64_t read = 0;
    for (uintptr_t p = from; p < copy.base(); p += sizeof(uintptr_t)) {
        uintptr_t word = *reinterpret_cast<const uintptr_t*>(p);
        if (word != copy.wordAt(p)) {
            markConservativeWord(word, true);
            ++read;
        }
    }
    m_policy.addStackWords(read);
}

} // namespace KKgc
