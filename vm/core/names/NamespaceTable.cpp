/*
 * Keeps one shared Namespace for each pair of tagged URI word and API version. Lookup and entry
 * both go through slotOf, which spreads by the URI word alone and leaves the version to the
 * equality test. A collector hook purges the table before each sweep.
 */
#include "vm/core/names/NamespaceTable.h"

#include "gc/roots/GCCallback.h"
#include "vm/core/names/Namespace.h"

namespace qorex {

namespace {

// Words that differ only in the low three bits share a start: 0x1000 and 0x1005 both give 0x200.
// The equality test tells them apart.
uint32_t spreadOf(uintptr_t uriAndKind) { return uint32_t(uriAndKind >> 3); }

uint32_t spreadOfEntry(const KKgc::RCObject* entry)
{
    return spreadOf(static_cast<const Namespace*>(entry)->uriAndKind());
}

} // namespace

class NamespaceTable::SweepHook final : public KKgc::GCCallback {
public:
    SweepHook(KKgc::GC* gc, NamespaceTable& table) : GCCallback(gc), m_table(table) { }
    void presweep() override { m_table.purgeUnmarked(); }

private:
    NamespaceTable& m_table;
};

NamespaceTable::NamespaceTable(KKgc::GC* gc)
    : m_slots(spreadOfEntry)
    , m_sweepHook(std::make_unique<SweepHook>(gc, *this))
{
}

NamespaceTable::~NamespaceTable()
{
    // The hook refers to this table, so it goes before the slots are emptied.
    m_sweepHook.reset();
    clear();
}

int32_t NamespaceTable::slotOf(uintptr_t uriAndKind, int32_t apiVersion) const
{
    return m_slots.find<Namespace>(spreadOf(uriAndKind), [&](const Namespace* ns) {
        return ns->uriAndKind() == uriAndKind && ns->apiVersion() == apiVersion;
    });
}

Namespace* NamespaceTable::find(uintptr_t uriAndKind, int32_t apiVersion) const
{
    return static_cast<Namespace*>(m_slots.at(slotOf(uriAndKind, apiVersion)));
}

Namespace* NamespaceTable::intern(Namespace* ns)
{
    // Private namespaces are never merged, so each keeps its own identity.
    if (ns->isPrivate())
        return ns;
    // Growing comes before the search, since the index found below is also where 'ns' is entered.
    m_slots.growIfNeeded();
    int32_t index = slotOf(ns->uriAndKind(), ns->apiVersion());
    if (KKgc::RCObject* found = m_slots.at(index))
        return static_cast<Namespace*>(found);
    m_slots.enter(index, ns);
    return ns;
}

} // namespace qorex
