/*
 * Composes the interned name of a Vector type applied to an element type, and creates the traits
 * of such a type with the template's native size, slot offset and dynamic flag.
 */
#include "vm/core/traits/AppliedTypes.h"

#include "gc/collector/GC.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/traits/Traits.h"

namespace qorex {

namespace {

// The first index of the block's namespace pool holding 'ns'; -1 when none.
int32_t namespaceIndex(const PoolObject* pool, const Namespace* ns)
{
    // The search starts at 1, so entry 0 is never reported.
    for (uint32_t i = 1; i < pool->namespaceCount(); ++i) {
        if (pool->getNamespace(i) == ns)
            return int32_t(i);
    }
    return -1;
}

} // namespace

String* appliedVectorTypeName(OxmCore* core, Traits* element)
{
    StringBuffer text(core);
    text.writeCString("Vector.<");
    Namespace* ns = element->ns();
    // Private types of equal name stay apart by index: index 3 gives "Vector.<_PrivateNS_3" before
    // the element's full name.
    if (ns && ns->kind() == NamespaceKind::Private)
        text.writeCString("_PrivateNS_").writeInt(namespaceIndex(element->pool(), ns));
    text.writeString(element->fullName()).writeChar('>');
    return CoreStrings::of(core).internString(text.toString());
}

Traits* Traits::createAppliedVector(Traits* templateType, Namespace* ns, String* name, Traits* parameter)
{
    // The type lives in the pool of its parameter; a null parameter falls back to the template's
    // pool.
    PoolObject* pool = parameter ? parameter->pool() : templateType->pool();
    Traits* t = create(pool, templateType, templateType->nativeSize(), templateType->slotOffset(), nullptr,
                       TraitsKind::AppliedVector);
    t->setNames(ns, name);
    if (templateType->isDynamic())
        t->setDynamic();
    // The store goes through the write barrier so that the collector learns of the new reference.
    KKgc::GC::writeBarrier(pool->gc(), t, &t->m_typeParameter, parameter);
    return t;
}

} // namespace qorex
