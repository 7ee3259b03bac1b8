/*
 * Hashes name and namespace pairs to value words in an open-addressed table that doubles as it
 * fills. Adding, growing and looking up start at the same pointer-derived slot and take the same
 * lengthening steps, so a lookup retraces the path that placed the entry and stops at an empty
 * slot. Adding also keeps a flag and a smallest version in each entry, which lookups use to stop
 * early and filter by version.
 */
#include "vm/core/multinames/MultinameTable.h"

#include "gc/collector/GC.h"
#include "vm/core/multinames/MultinameTableStorage.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"

namespace qorex {

using KKgc::GC;

namespace {

constexpr uintptr_t kOtherUri = MultinameTableStorage::kOtherUriBit;

// The capacity must be a power of two, as capacity - 1 is the mask. A name at address 0x1048
// shifts to 0x209, slot 1 of 8.
uint32_t startIndex(const String* name, int32_t capacity)
{
    return uint32_t((reinterpret_cast<uintptr_t>(name) >> 3) & 0x0FFFFFFF) & uint32_t(capacity - 1);
}

// Whether an entry stored under 'stored' is seen through 'ns'.
bool namespaceMatches(const MultinameTableEntry& e, const Namespace* ns)
{
    if (e.ns == ns)
        return true;
    // Versions are compared doubled because bit 0 of the word is the flag. An entry of version 10
    // holds 20 or 21: version 12 gives 24 and matches, version 9 gives 18 and does not.
    return e.ns && ns && e.ns->uriAndKind() == ns->uriAndKind() && e.ns->kind() == NamespaceKind::Public
        && uintptr_t(ns->apiVersion()) * 2 >= (e.versionWord & ~kOtherUri);
}

bool matchesAnyMember(const MultinameTableEntry& e, const NamespaceSet* set)
{
    for (int32_t i = 0; i < set->count(); ++i) {
        if (namespaceMatches(e, set->namespaceAt(i)))
            return true;
    }
    return false;
}

} // namespace

MultinameTable* MultinameTable::create(GC* gc, int32_t capacity, Values values, uintptr_t notFound, uintptr_t ambiguous)
{
    auto* table = new (gc, GC::kZero | GC::kContainsPointers | GC::kExactlyTraced | GC::kFinalize)
        MultinameTable(values, notFound, ambiguous);
    if (capacity > 0) {
        int32_t c = 2;
        while (c < capacity)
            c *= 2;
        GC::writeBarrier(gc, table, &table->m_storage, MultinameTableStorage::create(gc, c));
        table->m_capacity = c;
    }
    return table;
}

MultinameTable::~MultinameTable()
{
    m_storage = nullptr;   // the storage finalizes itself
}

bool MultinameTable::gcTrace(GC* gc, size_t)
{
    gc->markPointer(m_storage);
    return false;
}

void MultinameTable::add(String* name, Namespace* ns, uintptr_t value)
{
    GC* gc = KKgc::pageHeaderOf(this)->gc;
    if (m_capacity == 0) {
        GC::writeBarrier(gc, this, &m_storage, MultinameTableStorage::create(gc, 2));
        m_capacity = 2;
    }
    // Keeps at least one slot empty, without which a probe for an absent name would never end.
    // Capacity 4 with three entries gives 20 >= 16, so the table doubles even if this add only
    // overwrites.
    if (int64_t(m_count + 1) * 5 >= int64_t(m_capacity) * 4)
        grow();
    uint32_t mask = uint32_t(m_capacity - 1);
    uint32_t index = startIndex(name, m_capacity);
    uintptr_t otherUri = 0;
    for (uint32_t step = 7;; ++step) {
        MultinameTableEntry& e = m_storage->at(int32_t(index));
        if (!e.name) {
            ++m_count;
            GC::writeBarrierRC(gc, m_storage, &e.name, name);
            GC::writeBarrierRC(gc, m_storage, &e.ns, ns);
            e.versionWord = MultinameTableStorage::kInitialVersionWord | otherUri;
            break;
        }
        if (e.name == name) {
            if (namespaceMatches(e, ns))
                break;
            // Both sides are flagged: the entry passed here at once, and the new entry when it is
            // stored, so a set lookup that meets either one first knows to go on.
            if (e.ns->uriAndKind() != ns->uriAndKind()) {
                e.versionWord |= kOtherUri;
                otherUri = kOtherUri;
            }
        }
        index = (index + step) & mask;
    }
    MultinameTableEntry& e = m_storage->at(int32_t(index));
    if (m_values == Values::Plain)
        e.value = value;
    else
        GC::writeBarrier(gc, m_storage, &e.value, reinterpret_cast<const void*>(value));
    // A new entry starts at word 110, so version 10 lowers it to 20; the flag bit is carried over.
    uintptr_t version = uintptr_t(ns->apiVersion()) * 2;
    if (version < (e.versionWord & ~kOtherUri))
        e.versionWord = version | (e.versionWord & kOtherUri);
}

void MultinameTable::grow()
{
    GC* gc = KKgc::pageHeaderOf(this)->gc;
    int32_t newCapacity = m_capacity * 2;
    MultinameTableStorage* old = m_storage;
    MultinameTableStorage* grown = MultinameTableStorage::create(gc, newCapacity);
    uint32_t mask = uint32_t(newCapacity - 1);
    for (int32_t i = 0; i < m_capacity; ++i) {
        const MultinameTableEntry& e = old->at(i);
        if (!e.name)
            continue;
        uint32_t index = startIndex(e.name, newCapacity);
        for (uint32_t step = 7;; ++step) {
            const MultinameTableEntry& target = grown->at(int32_t(index));
            if (!target.name || (target.name == e.name && namespaceMatches(target, e.ns)))
                break;
            index = (index + step) & mask;
        }
        grown->adopt(int32_t(index), e);
    }
    // The counted references now belong to the grown block. The old one must be cleared before it
    // is freed, or its destructor would release them too.
    old->forgetEntries();
    GC::writeBarrier(gc, this, &m_storage, grown);
    m_capacity = newCapacity;
    GC::free(old);
}

uintptr_t MultinameTable::get(String* name, Namespace* ns) const
{
    if (!m_storage)
        return m_notFound;
    uint32_t mask = uint32_t(m_capacity - 1);
    uint32_t index = startIndex(name, m_capacity);
    for (uint32_t step = 7;; ++step) {
        const MultinameTableEntry& e = m_storage->at(int32_t(index));
        if (!e.name)
            return m_notFound;
        if (e.name == name && namespaceMatches(e, ns))
            return e.value;
        index = (index + step) & mask;
    }
}

MultinameTable::Found MultinameTable::find(String* name, const NamespaceSet* set) const
{
    if (!m_storage || !set || set->count() == 0)
        return { nullptr, m_notFound };
    uint32_t mask = uint32_t(m_capacity - 1);
    uint32_t index = startIndex(name, m_capacity);
    const MultinameTableEntry* candidate = nullptr;
    for (uint32_t step = 7;; ++step) {
        const MultinameTableEntry& e = m_storage->at(int32_t(index));
        if (!e.name)
            break;
        if (e.name == name && matchesAnyMember(e, set)) {
            if (!candidate) {
                candidate = &e;
                // Without the flag no entry of this name has another URI or kind, so the walk can
                // end. With it the walk continues: values 16 and 24 are ambiguous, 16 and 16
                // return the first entry.
                if (!(e.versionWord & kOtherUri))
                    break;
            } else if (e.value != candidate->value) {
                return { nullptr, m_ambiguous };
            }
        }
        index = (index + step) & mask;
    }
    if (!candidate)
        return { nullptr, m_notFound };
    return { candidate->ns, candidate->value };
}

uintptr_t MultinameTable::get(const Multiname& name, Namespace** matched) const
{
    if (name.hasNamespaceSet()) {
        Found found = find(name.name(), name.namespaceSet());
        if (matched)
            *matched = found.ns;
        return found.value;
    }
    uintptr_t value = get(name.name(), name.singleNamespace());
    if (matched)
        *matched = value != m_notFound ? name.singleNamespace() : nullptr;
    return value;
}

MultinameTable::Found MultinameTable::firstByName(String* name) const
{
    for (int32_t i = 0; i < m_capacity; ++i) {
        const MultinameTableEntry& e = m_storage->at(i);
        // Empty slots hold a null name, so a null argument has to be refused or it would match
        // one.
        if (e.name == name && name)
            return { e.ns, e.value };
    }
    return { nullptr, m_notFound };
}

int32_t MultinameTable::next(int32_t index) const
{
    // A position is also the index of the slot after it. With slots 1 and 3 of 4 filled, the calls
    // next(0), next(2) and next(4) return 2, 4 and 0.
    for (int32_t i = index < 0 ? 0 : index; i < m_capacity; ++i) {
        if (m_storage->at(i).name)
            return i + 1;
    }
    return 0;
}

// The position must come from next, as 0 would index slot -1. An add that grows the table moves
// entries and makes earlier positions stale.
String* MultinameTable::nameAt(int32_t position) const { return m_storage->at(position - 1).name; }
Namespace* MultinameTable::namespaceAt(int32_t position) const { return m_storage->at(position - 1).ns; }
uintptr_t MultinameTable::valueAt(int32_t position) const { return m_storage->at(position - 1).value; }

} // namespace qorex
