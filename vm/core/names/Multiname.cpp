/*
 * Builds, compares, copies and prints property names whose namespace slot holds either one
 * namespace or a set. The set flag decides how that slot is cast, counted and released, so flag
 * and pointer have to change together.
 */
#include "vm/core/names/Multiname.h"

#include "gc/collector/GC.h"
#include "vm/core/names/CountedRelease.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/strings/String.h"

namespace qorex {

using KKgc::GC;

Multiname::Multiname(Namespace* ns, String* name, bool qualified)
    : m_name(name)
    , m_namespace(ns)
    , m_flags(qualified ? kQualified : 0)
{
}

Multiname::Multiname(NamespaceSet* set, String* name)
    : m_name(name)
    , m_namespace(set)
    , m_flags(kNamespaceSet)
{
}

int32_t Multiname::namespaceCount() const
{
    if (!m_namespace)
        return 0;
    return hasNamespaceSet() ? static_cast<NamespaceSet*>(m_namespace)->count() : 1;
}

Namespace* Multiname::getNamespace(int32_t i) const
{
    // A single namespace is returned whatever the index; only a set checks its range and gives
    // null outside it.
    if (!hasNamespaceSet())
        return static_cast<Namespace*>(m_namespace);
    NamespaceSet* set = static_cast<NamespaceSet*>(m_namespace);
    return set && i >= 0 && i < set->count() ? set->namespaceAt(i) : nullptr;
}

void Multiname::setNamespace(Namespace* ns)
{
    m_flags &= ~kNamespaceSet;
    m_namespace = ns;
}

void Multiname::setNamespaceSet(NamespaceSet* set)
{
    m_flags |= kNamespaceSet;
    m_namespace = set;
}

bool Multiname::matches(const Multiname* q) const
{
    if (q && (q->m_flags & kAttribute) != (m_flags & kAttribute))
        return false;
    // An unqualified any-name matches here whatever its namespace, and is the one form that
    // accepts a null name.
    if (isAnyName() && !isQualified())
        return true;
    if (!q)
        return false;
    if (m_name && q->m_name != m_name)
        return false;
    if (!m_namespace && !isRuntimeNamespace())
        return true;
    Namespace* target = q->getNamespace(0);
    if (!target)
        return false;
    int32_t count = namespaceCount();
    for (int32_t i = 0; i < count; ++i) {
        Namespace* ns = getNamespace(i);
        // Comparing the combined word tests URI and kind at once and leaves the API version out.
        if (ns && ns->uriAndKind() == target->uriAndKind())
            return true;
    }
    return false;
}

void Multiname::copyFrom(GC* gc, const void* container, const Multiname& other)
{
    GC::writeBarrierRC(gc, container, &m_name, other.m_name);
    bool wasSet = hasNamespaceSet();
    bool isSet = other.hasNamespaceSet();
    // A single namespace is counted in this slot and a set is not. Going to a set, the old count
    // must be dropped before the plain store hides it; going to a namespace, the set pointer is
    // wiped so that the counting barrier does not release a reference never taken.
    if (!wasSet && isSet) {
        GC::writeBarrierRCClear(&m_namespace);
    } else if (wasSet && !isSet) {
        m_namespace = nullptr;
    }
    if (isSet)
        GC::writeBarrier(gc, container, &m_namespace, other.m_namespace);
    else
        GC::writeBarrierRC(gc, container, &m_namespace, other.m_namespace);
    m_flags = other.m_flags;
    m_typeParameter = other.m_typeParameter;
}

void Multiname::release()
{
    releaseCountedSlot(&m_name);
    // The flag must still describe the slot here, since a set pointer was stored uncounted and is
    // only forgotten.
    if (hasNamespaceSet())
        m_namespace = nullptr;
    else
        releaseCountedSlot(&m_namespace);
}

void Multiname::printNamePart(ValuePrinter& printer) const
{
    if (isRuntimeName())
        printer.writeCString("[]");
    else if (m_name)
        printer.writeString(m_name);
    else
        printer.writeChar('*');
}

void Multiname::print(ValuePrinter& printer, int mode) const
{
    // The attribute sign follows a single namespace but precedes the other forms. Attribute id
    // prints as u::@id under a non-public namespace u, as @*::id under any namespace, and in full
    // mode as @{public,u}::id for a set.
    const char* attribute = isAttribute() ? "@" : "";
    if (isAnyNamespace()) {
        printer.writeCString(attribute).writeCString("*::");
    } else if (isRuntimeNamespace()) {
        printer.writeCString(attribute).writeCString("[]::");
    } else if (namespaceCount() == 1) {
        Namespace* ns = getNamespace(0);
        if (ns && !ns->isPublic()) {
            ns->print(printer);
            printer.writeCString("::");
        }
        printer.writeCString(attribute);
    } else if (mode == kPrintSetOnly) {
        namespaceSet()->printMembers(printer);
        return;
    } else if (mode == kPrintFull) {
        printer.writeCString(attribute);
        namespaceSet()->print(printer);
        printer.writeCString("::");
    }
    printNamePart(printer);
}

void printQualifiedName(ValuePrinter& printer, const Namespace* ns, const String* name)
{
    if (ns && ns->kind() == NamespaceKind::Public && ns->uri() && !ns->uri()->isEmpty()) {
        ns->print(printer);
        printer.writeCString("::");
    }
    printer.writeString(name);
}

} // namespace qorex
