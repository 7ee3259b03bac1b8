/*
 * Creates type objects in collected memory, stores their references through write barriers, and
 * traces and releases them. Names and namespaces are counted, so they go through the counted
 * barrier and are released in the destructor; other collected pointers are only traced. A new
 * collected pointer field therefore needs a line in gcTrace, and a counted one a release as well.
 */
#include "vm/core/traits/Traits.h"

#include "gc/barriers/GCWeakRef.h"
#include "gc/collector/GC.h"
#include "gc/collector/GCPageHeader.h"
#include "vm/core/names/CountedRelease.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/strings/String.h"

namespace qorex {

using KKgc::GC;

const char* traitsKindName(TraitsKind kind)
{
    switch (kind) {
    case TraitsKind::Instance: return "instance";
    case TraitsKind::Interface: return "interface";
    case TraitsKind::Class: return "class";
    case TraitsKind::Script: return "script";
    case TraitsKind::Activation: return "activation";
    case TraitsKind::AppliedVector: return "rt";
    case TraitsKind::Catch: return "catch";
    }
    return "";
}

Traits* Traits::create(PoolObject* pool, Traits* base, uint32_t nativeSize, uint32_t slotOffset,
                       const uint8_t* definitionPosition, TraitsKind kind)
{
    GC* gc = pool->gc();
    // Zeroed memory that is finalized, so the destructor runs, and traced exactly, so gcTrace has
    // to name the pointers it holds.
    void* memory = gc->alloc(sizeof(Traits), GC::kZero | GC::kFinalize | GC::kContainsPointers | GC::kExactlyTraced);
    Traits* t = new (memory) Traits();
    GC::writeBarrier(gc, t, &t->m_pool, pool);
    GC::writeBarrier(gc, t, &t->m_base, base);
    t->m_nativeSize = nativeSize ? nativeSize : traits_layout::kPlainObjectBytes;
    t->m_slotOffset = slotOffset;
    t->m_definitionPosition = definitionPosition;
    t->m_kind = kind;
    // Both start at the collector's null weak reference rather than a null pointer.
    t->m_bindings = gc->nullWeakRef();
    t->m_metadata = gc->nullWeakRef();
    // These take no arguments and can see the base only through m_base, so they must follow its
    // store.
    t->initPrimarySupertypes();
    t->initSecondarySupertypes();
    return t;
}

Traits::~Traits()
{
    releaseCountedSlot(&m_ns);
    releaseCountedSlot(&m_name);
    releaseCountedSlot(&m_protectedNs);
    releaseCountedSlot(&m_fullName);
}

OxmCore* Traits::core() const
{
    return m_pool->core();
}

// Marks everything in one call, so the cursor is unused and the result is false. m_missCache is
// left out because it holds a shifted address, not a pointer.
bool Traits::gcTrace(GC* gc, size_t)
{
    gc->markPointer(m_pool);
    gc->markPointer(m_base);
    gc->markPointer(m_instanceTraits);
    gc->markPointer(m_typeParameter);
    gc->markPointer(m_init);
    gc->markPointer(m_declaredScope);
    gc->markPointer(m_ns);
    gc->markPointer(m_name);
    gc->markPointer(m_protectedNs);
    gc->markPointer(m_hitCache);
    for (Traits* t : m_primary)
        gc->markPointer(t);
    // A list whose first entry is null is empty and may be the shared one, which is not collected.
    if (m_secondary && m_secondary[0])
        gc->markPointer(m_secondary);
    gc->markPointer(m_bindings);
    gc->markPointer(m_slotWords);
    gc->markPointer(m_slotDefaults);
    gc->markPointer(m_metadata);
    gc->markPointer(m_fullName);
    // With bit 0 set the field is an inline map, not an address; a new type starts with 1, an
    // inline map that marks no word.
    if (!(m_countedSlotMap & 1))
        gc->markPointer(reinterpret_cast<void*>(m_countedSlotMap));
    return false;
}

void Traits::setNames(Namespace* ns, String* name)
{
    GC* gc = KKgc::pageHeaderOf(this)->gc;
    GC::writeBarrierRC(gc, this, &m_ns, ns);
    GC::writeBarrierRC(gc, this, &m_name, name);
}

void Traits::setProtectedNamespace(Namespace* ns)
{
    GC::writeBarrierRC(KKgc::pageHeaderOf(this)->gc, this, &m_protectedNs, ns);
}

void Traits::setInitializer(MethodInfo* init)
{
    GC::writeBarrier(KKgc::pageHeaderOf(this)->gc, this, &m_init, init);
}

void Traits::setDeclaredScope(ScopeTypeChain* scope)
{
    KKgc::GC::writeBarrierFindContainer(&m_declaredScope, scope);
}

void Traits::setInstanceTraits(Traits* traits)
{
    GC::writeBarrier(KKgc::pageHeaderOf(this)->gc, this, &m_instanceTraits, traits);
}

// Word w is kept at bit w + 2 in both forms of the map. Inline, a map of 5 (binary 101) marks word
// 0.
bool Traits::isCountedSlotWord(uint32_t word) const
{
    // The bound is tested before the shift, so a word beyond the inline map counts as unmarked.
    if (m_countedSlotMap & 1)
        return word < traits_layout::kInlineSlotMapWords && (m_countedSlotMap >> (word + 2) & 1);
    // The array starts with its length in bits, followed by the bits in 32-bit units. Word 40 is
    // bit 42, found in bits[2] at position 10; a bit at or past the length is unmarked.
    const auto* bits = reinterpret_cast<const uint32_t*>(m_countedSlotMap);
    uint32_t bit = word + 2;
    return bit < bits[0] && (bits[1 + bit / 32] >> (bit % 32) & 1);
}

} // namespace qorex
