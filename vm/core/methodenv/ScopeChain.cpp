/*
 * Builds and maintains the two parallel chains behind a closure: the types of its scope positions
 * and the atoms held in them. A value chain takes its length from its type chain and copies the
 * outer chain's atoms, so a later setScope on one chain does not show in another. Both objects end
 * in an array sized at allocation and are traced exactly, so each pointer field has to be marked
 * in gcTrace. Value chains also hold counted references, which their destructor gives back.
 */
#include "vm/core/methodenv/ScopeChain.h"

#include "gc/collector/GC.h"
#include "gc/collector/GCPageHeader.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/names/CountedRelease.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/traits/Traits.h"

#include <algorithm>

namespace qorex {

using KKgc::GC;

namespace {
constexpr int32_t kMaxScopeDepth = 64;   // the with mask has one bit per position

// The class already contains the first array element, so only the others need extra room: a count
// of 3 adds two words, and 0 or 1 adds none.
size_t extraWords(int32_t count) { return count > 1 ? size_t(count - 1) * sizeof(void*) : 0; }
} // namespace

// Lays out the outer types, the pushed types and then the optional extra. With an outer size of 2,
// one pushed type and an extra, size is 3, fullSize is 4 and the extra sits at index 3.
ScopeTypeChain* ScopeTypeChain::create(GC* gc, Traits* traits, const ScopeTypeChain* outer, Traits* const* pushed,
                                       int32_t pushedCount, Traits* extra)
{
    int32_t outerSize = outer ? outer->size() : 0;
    int32_t size = outerSize + pushedCount;
    // Checked before anything is allocated; the extra entry does not count towards the limit.
    if (size > kMaxScopeDepth)
        OxmCore::getActiveCore()->errors().throwErrorV(BuiltinClassId::VerifyError, kCorruptData);
    int32_t fullSize = size + (extra ? 1 : 0);
    void* memory = gc->allocExtra(sizeof(ScopeTypeChain), extraWords(fullSize),
                                  GC::kZero | GC::kContainsPointers | GC::kFinalize | GC::kExactlyTraced);
    auto* chain = new (memory) ScopeTypeChain(traits, size, fullSize);
    GC::writeBarrier(gc, chain, &chain->m_traits, traits);
    // Runs to the outer chain's size(), not its fullSize(), so an extra type of the outer chain is
    // not inherited.
    for (int32_t i = 0; i < outerSize; ++i)
        GC::writeBarrier(gc, chain, &chain->m_types[i], outer->typeAt(i));
    if (outer)
        chain->m_withMask = outer->m_withMask & ((uint64_t(1) << outerSize) - 1);
    for (int32_t i = 0; i < pushedCount; ++i)
        GC::writeBarrier(gc, chain, &chain->m_types[outerSize + i], pushed[i]);
    if (extra)
        GC::writeBarrier(gc, chain, &chain->m_types[size], extra);
    return chain;
}

bool ScopeTypeChain::gcTrace(GC* gc, size_t)
{
    gc->markPointer(m_traits);
    // The extra entry lies beyond m_size and must be marked too, hence m_fullSize.
    for (int32_t i = 0; i < m_fullSize; ++i)
        gc->markPointer(m_types[i]);
    return false;
}

ScopeChain* ScopeChain::create(GC* gc, DispatchTable* vtable, BytecodeEnv* pool, ScopeTypeChain* types,
                               const ScopeChain* outer, Namespace* defaultXmlNamespace)
{
    // Only size() positions get a value; an extra type has no atom.
    int32_t size = types->size();
    void* memory = gc->allocExtra(sizeof(ScopeChain), extraWords(size),
                                  GC::kZero | GC::kContainsPointers | GC::kFinalize | GC::kExactlyTraced);
    auto* chain = new (memory) ScopeChain(types, size);
    GC::writeBarrier(gc, chain, &chain->m_vtable, vtable);
    GC::writeBarrier(gc, chain, &chain->m_pool, pool);
    GC::writeBarrier(gc, chain, &chain->m_types, types);
    GC::writeBarrierRC(gc, chain, &chain->m_defaultXmlNamespace, defaultXmlNamespace);
    // The shorter chain limits the copy: from an outer chain of 3 into 5 positions, 0 to 2 are
    // copied and 3 and 4 become undefined.
    int32_t copied = outer ? std::min(outer->size(), size) : 0;
    for (int32_t i = 0; i < size; ++i)
        OxmCore::atomWriteBarrierInit(gc, chain, &chain->m_scopes[i], i < copied ? outer->getScope(i) : kUndefinedAtom);
    return chain;
}

// Passing 'other' both as the outer chain and as the source of the types makes the sizes equal, so
// every value is copied.
ScopeChain* ScopeChain::copyFor(GC* gc, const ScopeChain* other, DispatchTable* vtable)
{
    return create(gc, vtable, other->m_pool, other->m_types, other, other->m_defaultXmlNamespace);
}

void ScopeChain::releaseAtomsOfDyingObject(Atom* atoms, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        Atom a = atoms[i];
        // Null is excluded first, because isDyingInSweep may only be asked about an atom that
        // refers to an object.
        bool counted = atomTag(a) <= AtomTag::kNamespace && !isNullAtom(a);
        if (counted && isDyingInSweep(a))
            atoms[i] = 0;
        else
            OxmCore::releaseAtomRange(&atoms[i], 1);
    }
}

ScopeChain::~ScopeChain()
{
    releaseAtomsOfDyingObject(m_scopes, m_size);
    releaseCountedSlot(&m_defaultXmlNamespace);
}

bool ScopeChain::gcTrace(GC* gc, size_t)
{
    gc->markPointer(m_vtable);
    gc->markPointer(m_pool);
    gc->markPointer(m_types);
    gc->markPointer(m_defaultXmlNamespace);
    for (int32_t i = 0; i < m_size; ++i)
        gc->markAtom(m_scopes[i]);
    return false;
}

// 'index' is not checked and must be below size().
void ScopeChain::setScope(int32_t index, Atom value)
{
    OxmCore::atomWriteBarrier(KKgc::pageHeaderOf(this)->gc, this, &m_scopes[index], value);
}

// The method must already have its activation type. With a declared chain of 2 the result has 3
// positions, the activation innermost at 2. Once recorded, the same chain is returned and
// 'declared' is ignored.
ScopeTypeChain* recordActivationScope(MethodInfo* method, const ScopeTypeChain* declared)
{
    if (ScopeTypeChain* recorded = method->activationScope())
        return recorded;
    Traits* activation = method->activationTraits();
    ScopeTypeChain* chain = ScopeTypeChain::create(method->pool()->gc(), activation, declared, &activation, 1);
    activation->setDeclaredScope(chain);
    method->setActivationScope(chain);
    return chain;
}

} // namespace qorex
