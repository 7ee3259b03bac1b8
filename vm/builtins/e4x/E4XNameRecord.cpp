/*
 * Keeps the parts of a qualified name alive for a node. Local name and namespace are stored
 * through the counted write barrier, the function through the atom barrier. The destructor must
 * give up the same three fields that gcTrace marks.
 */
#include "vm/builtins/e4x/E4XNameRecord.h"

#include "gc/barriers/AtomBarriers.h"
#include "gc/collector/GC.h"
#include "vm/core/names/CountedRelease.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/strings/String.h"

namespace qorex {

using KKgc::GC;

E4XNameRecord* E4XNameRecord::create(GC* gc, String* localName, Namespace* ns)
{
    // Exact tracing means that the collector relies on gcTrace for this object's pointers, so a
    // new pointer field has to be marked there.
    auto* record = new (gc, GC::kZero | GC::kContainsPointers | GC::kExactlyTraced) E4XNameRecord();
    record->setName(gc, localName, ns);
    return record;
}

E4XNameRecord::~E4XNameRecord()
{
    releaseCountedSlot(&m_localName);
    releaseCountedSlot(&m_namespace);
    bool counted = isObjectAtom(m_notification) || isStringAtom(m_notification) || isNamespaceAtom(m_notification);
    // A target dying in the same sweep is merely forgotten; otherwise the slot is cleared through
    // clearAtomSlot. The kind test comes first because only these atoms are treated as references
    // to counted objects here.
    if (counted && isDyingInSweep(m_notification))
        m_notification = 0;
    else
        KKgc::clearAtomSlot(&m_notification);
}

bool E4XNameRecord::gcTrace(GC* gc, size_t)
{
    gc->markPointer(m_localName);
    gc->markPointer(m_namespace);
    gc->markAtom(m_notification);
    return false;
}

void E4XNameRecord::setName(GC* gc, String* localName, Namespace* ns)
{
    GC::writeBarrierRC(gc, this, &m_localName, localName);
    GC::writeBarrierRC(gc, this, &m_namespace, ns);
}

void E4XNameRecord::setNotification(GC* gc, Atom function)
{
    KKgc::atomWriteBarrier(gc, this, &m_notification, function);
}

size_t E4XNameRecord::bytesUsed() const
{
    // The item size from the page header is the space the allocator gave the record. A string
    // shared by several records is added by each of them.
    size_t bytes = KKgc::pageHeaderOf(this)->itemSize;
    if (m_localName)
        bytes += m_localName->bytesUsed();
    if (m_namespace)
        bytes += m_namespace->bytesUsed();
    return bytes;
}

} // namespace qorex
