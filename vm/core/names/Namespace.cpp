/*
 * Creates, compares, prints and enumerates namespaces. URI and kind share one word, so equality
 * and lookups can test both with a single comparison, while code that needs the string masks the
 * kind off first.
 */
#include "vm/core/names/Namespace.h"

#include "gc/barriers/AtomBarriers.h"
#include "gc/collector/GC.h"
#include "gc/sampling/AllocationSampler.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/CountedRelease.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/strings/String.h"

namespace qorex {

using KKgc::GC;

Namespace* Namespace::create(GC* gc, Atom prefix, String* uri, NamespaceKind kind, int32_t apiVersion)
{
    Namespace* ns = new (gc, GC::kZero | GC::kExactlyTraced) Namespace(apiVersion);
    if (KKgc::AllocationSampler* sampler = gc->sampler()) [[unlikely]]
        sampler->recordType(ns, KKgc::AllocationSampler::kNamespaceType);
    KKgc::atomWriteBarrierInit(gc, ns, &ns->m_prefix, prefix);
    // The kind fits in the low three bits because the string pointer leaves them zero: a URI at
    // 0x1040 with kind 3 is stored as 0x1043.
    GC::writeBarrierRC(gc, ns, &ns->m_uriAndKind,
        reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(uri) | uintptr_t(kind)));
    return ns;
}

Namespace::~Namespace()
{
    if (isDyingInSweep(m_prefix))
        m_prefix = 0;
    else
        KKgc::clearAtomSlot(&m_prefix);
    releaseCountedSlot(&m_uriAndKind);
}

bool Namespace::gcTrace(GC* gc, size_t)
{
    // Undefined and null string prefixes hold no string to mark, so only a non-null string atom is
    // followed.
    if (atomTag(m_prefix) == AtomTag::kString && !isNullAtom(m_prefix))
        gc->markPointer(atomPointer<void>(m_prefix));
    gc->markPointer(uri());
    return false;
}

bool Namespace::hasPrefix() const
{
    if (!isStringAtom(m_prefix))
        return false;
    const String* p = atomPointer<const String>(m_prefix);
    return p->isInterned() && !p->isEmpty();
}

bool Namespace::equals(const Namespace* other) const
{
    if (this == other)
        return true;
    // The identity test above must come first: a private namespace has a null prefix and can equal
    // only itself.
    if (!other || isNullAtom(m_prefix) || isNullAtom(other->m_prefix))
        return false;
    // URIs are compared by pointer, not by text. Versions count here, so the same URI and kind
    // with versions 5 and 6 are unequal.
    return m_uriAndKind == other->m_uriAndKind && m_apiVersion == other->m_apiVersion;
}

void Namespace::print(ValuePrinter& printer) const
{
    if (String* u = uri())
        printer.writeString(u);
    else
        printer.writeCString("null");
}

size_t Namespace::bytesUsed() const
{
    // Both strings are added in full, so a URI shared by two namespaces is counted in each one's
    // result.
    size_t bytes = KKgc::pageHeaderOf(this)->itemSize;
    if (isStringAtom(m_prefix))
        bytes += atomPointer<const String>(m_prefix)->bytesUsed();
    if (String* u = uri())
        bytes += u->bytesUsed();
    return bytes;
}

Atom Namespace::nameAt(OxmCore* core, int32_t index) const
{
    if (index == 1)
        return core->strings().internConstantString("uri")->toAtom();
    if (index == 2)
        return core->strings().internConstantString("prefix")->toAtom();
    return kNullStringAtom;
}

Atom Namespace::valueAt(int32_t index) const
{
    if (index == 1)
        return uri() ? uri()->toAtom() : kNullStringAtom;
    if (index == 2)
        return m_prefix;
    // Past index 2 the value is undefined, whereas nameAt gives the null string atom.
    return kUndefinedAtom;
}

} // namespace qorex
