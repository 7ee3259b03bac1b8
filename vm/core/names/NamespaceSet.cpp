/*
 * Stores a fixed number of counted namespace references behind one count word, and traces,
 * releases and prints them. A set is created with null members and then filled slot by slot.
 */
#include "vm/core/names/NamespaceSet.h"

#include "gc/collector/GC.h"
#include "vm/core/names/CountedRelease.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/printer/ValuePrinter.h"

namespace qorex {

using KKgc::GC;

NamespaceSet* NamespaceSet::create(GC* gc, int32_t count)
{
    // The class has room for one member, so a smaller count is raised to 1 and the size below
    // cannot wrap.
    if (count < 1)
        count = 1;
    size_t size = sizeof(NamespaceSet) + size_t(count - 1) * sizeof(Namespace*);
    void* memory = gc->alloc(size, GC::kZero | GC::kFinalize | GC::kContainsPointers | GC::kExactlyTraced);
    return new (memory) NamespaceSet(count);
}

NamespaceSet* NamespaceSet::createSingle(GC* gc, Namespace* ns)
{
    NamespaceSet* set = create(gc, 1);
    set->setNamespace(gc, 0, ns);
    return set;
}

NamespaceSet::~NamespaceSet()
{
    for (int32_t i = 0; i < count(); ++i)
        releaseCountedSlot(&m_namespaces[i]);
}

bool NamespaceSet::gcTrace(GC* gc, size_t)
{
    for (int32_t i = 0; i < count(); ++i)
        gc->markPointer(m_namespaces[i]);
    return false;
}

void NamespaceSet::setNamespace(GC* gc, int32_t i, Namespace* ns)
{
    GC::writeBarrierRC(gc, this, &m_namespaces[i], ns);
    // The bit is only ever set, so replacing a public member later leaves it on. Three members
    // give the word 6, or 7 once one of them is public. The index is not checked.
    if (ns && ns->isPublic())
        m_countWord |= 1;
}

void NamespaceSet::printMembers(ValuePrinter& printer) const
{
    for (int32_t i = 0; i < count(); ++i) {
        if (i > 0)
            printer.writeChar(',');
        Namespace* ns = m_namespaces[i];
        if (ns && ns->isPublic())
            printer.writeCString("public");
        else if (ns)
            ns->print(printer);
        else
            printer.writeCString("null");
    }
}

void NamespaceSet::print(ValuePrinter& printer) const
{
    printer.writeChar('{');
    printMembers(printer);
    printer.writeChar('}');
}

} // namespace qorex
