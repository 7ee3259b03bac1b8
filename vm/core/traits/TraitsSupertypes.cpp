// Primary and secondary supertypes and the subtype test.

#include "vm/core/traits/Traits.h"

#include "gc/collector/GC.h"
#include "gc/collector/GCPageHeader.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/tvx/BlockReader.h"
#include "vm/core/tvx/TvxFormat.h"

#include <algorithm>
#include <vector>

namespace qorex {

using KKgc::GC;

namespace {

// Shared by every type without secondary supertypes; never written.
Traits* const kEmptySupertypeList[1] = {nullptr};

// Subtracted from a type's address to form its key in m_missCache, so the cached word is not the
// type's own address. Lookups must apply the same bias.
constexpr uintptr_t kMissCacheBias = uintptr_t(1) << 31;

size_t listLength(Traits* const* list)
{
    size_t n = 0;
    while (list[n])
        ++n;
    return n;
}

// A null 't' is never found, because the null entry ends the walk before it is compared.
bool listContains(Traits* const* list, const Traits* t)
{
    for (; *list; ++list) {
        if (*list == t)
            return true;
    }
    return false;
}

// Interfaces named by the instance_info at 'definition'.
template<class Visit>
void forEachDeclaredInterface(PoolObject* pool, const uint8_t* definition, Visit visit)
{
    // The reads must follow the field order that parseInstanceInfos uses, since no field carries a
    // tag or an offset.
    BlockReader reader(pool->core(), definition, pool->blockEnd());
    reader.readU30();   // name
    reader.readU30();   // base
    if (reader.readU8() & kInstanceProtectedNs)
        reader.readU30();
    uint32_t count = reader.readU30();
    for (uint32_t i = 0; i < count; ++i) {
        // Names that do not resolve or are ambiguous are skipped quietly here; parseInstanceInfos
        // resolves the same names with PoolChecks::Raise before it creates the type.
        if (Traits* t = pool->resolveTypeName(reader.readU30(), PoolChecks::Quiet); t && t != PoolObject::ambiguousTraits())
            visit(t);
    }
}

} // namespace

// Gives the type its place in a table of ancestors indexed by depth: a root sits at 0, its child
// at 1, and so on. A type too deep for the table, or an interface, gets kHitCacheOffset instead
// and has to be found through secondary lists.
void Traits::initPrimarySupertypes()
{
    constexpr uint8_t kLast = traits_layout::kPrimarySupertypeCount - 1;
    if (m_base) {
        std::copy(std::begin(m_base->m_primary), std::end(m_base->m_primary), m_primary);
        // The ancestors are copied before this test, so a type past the table still holds them.
        // The >= relies on kHitCacheOffset not being below kLast, so that children of such a type
        // stay secondary too.
        if (m_base->m_supertypeOffset >= kLast) {
            m_supertypeOffset = kHitCacheOffset;
            return;
        }
        m_supertypeOffset = m_base->m_supertypeOffset + 1;
    } else if (m_kind == TraitsKind::Interface) {
        m_supertypeOffset = kHitCacheOffset;
        return;
    } else {
        m_supertypeOffset = 0;
    }
    m_primary[m_supertypeOffset] = this;   // the collector sees this object only once it is returned
}

// Gathers the interfaces this type adds to its base's, then stores a null-terminated list of the
// base's entries followed by the new ones. The base and the declared interfaces must already have
// their own lists.
void Traits::initSecondarySupertypes()
{
    std::vector<Traits*> found;   // every entry is also held by its pool
    // For other kinds m_definitionPosition points at a record with a different layout, such as a
    // class_info or a trait list.
    if ((m_kind == TraitsKind::Instance || m_kind == TraitsKind::Interface) && m_definitionPosition) {
        found.reserve(128);
        auto add = [&](Traits* t) {
            // Drops what the base already provides and what came by another path: with B extending
            // A, "implements B, A" yields B and A once each.
            if ((m_base && m_base->isSubtypeOf(t)) || std::find(found.begin(), found.end(), t) != found.end())
                return;
            found.push_back(t);
        };
        forEachDeclaredInterface(m_pool, m_definitionPosition, [&](Traits* t) {
            add(t);
            for (Traits* const* inherited = t->m_secondary; *inherited; ++inherited)
                add(*inherited);
        });
    }

    GC* gc = m_pool->gc();
    auto makeList = [&](size_t length) {
        // The extra slot stays zero and ends the list.
        auto** list = static_cast<Traits**>(gc->alloc((length + 1) * sizeof(Traits*), GC::kZero | GC::kContainsPointers));
        return list;
    };
    auto store = [&](Traits** list, size_t index, Traits* t) { GC::writeBarrier(gc, list, &list[index], t); };
    // A base outside the primary table must appear in the list itself. The first-entry test keeps
    // it from being added again once its own list starts with it.
    bool prependBase = m_base && m_base->isSecondaryType() && m_base->m_secondary[0] != m_base;

    if (!found.empty()) {
        m_hasInterfaces = true;
        Traits* const* inherited = m_base ? m_base->m_secondary : kEmptySupertypeList;
        size_t inheritedLength = listLength(inherited);
        // With a prepended base, two inherited entries and one new one, this asks for four
        // entries: base at 0, inherited at 1 and 2, new at 3.
        Traits** list = makeList(prependBase + inheritedLength + found.size());
        size_t n = 0;
        if (prependBase)
            store(list, n++, m_base);
        for (size_t i = 0; i < inheritedLength; ++i)
            store(list, n++, inherited[i]);
        for (Traits* t : found)
            store(list, n++, t);
        setSecondaryList(list);
    } else if (m_base) {
        if (prependBase) {
            size_t inheritedLength = listLength(m_base->m_secondary);
            Traits** list = makeList(inheritedLength + 1);
            store(list, 0, m_base);
            for (size_t i = 0; i < inheritedLength; ++i)
                store(list, i + 1, m_base->m_secondary[i]);
            // The base's own list is replaced, so later subtypes that add no interfaces share it
            // without another copy.
            m_base->setSecondaryList(list);
        }
        setSecondaryList(m_base->m_secondary);
    } else {
        m_secondary = const_cast<Traits**>(kEmptySupertypeList);
    }
}

void Traits::setSecondaryList(Traits** list)
{
    GC::writeBarrier(m_pool->gc(), this, &m_secondary, list);
}

bool Traits::searchSupertypes(const Traits* other) const
{
    // A miss stays valid because the only later change to a list puts the type itself in front,
    // and a type never records a miss on itself. m_primary is not searched here.
    uintptr_t missKey = reinterpret_cast<uintptr_t>(other) - kMissCacheBias;
    if (m_missCache == missKey)
        return false;
    if (this == other)
        return true;
    if (listContains(m_secondary, other)) {
        GC::writeBarrier(KKgc::pageHeaderOf(this)->gc, this, &m_hitCache, other);
        return true;
    }
    m_missCache = missKey;
    return false;
}

bool Traits::areCompatible(const Traits* a, const Traits* b)
{
    if (a == b)
        return true;
    auto isAnyObjectOrVoid = [](const Traits* t) {
        return !t || t->m_builtinType == BuiltinType::Object || t->m_builtinType == BuiltinType::Void;
    };
    if (isAnyObjectOrVoid(a) && isAnyObjectOrVoid(b))
        return true;
    // Two distinct non-null types outside isMachineType are compatible whether or not they are
    // related. Int with Number, or Object with String, is not.
    return a && b && !isMachineType(a) && !isMachineType(b);
}

} // namespace qorex

namespace qorex {

bool Traits::isMachineType(const Traits* t)
{
    // Null, the untyped case, maps to Any and so gives false.
    switch (t ? t->m_builtinType : BuiltinType::Any) {
    case BuiltinType::Boolean:
    case BuiltinType::Int:
    case BuiltinType::Number:
    case BuiltinType::Object:
    case BuiltinType::UInt:
    case BuiltinType::Void: return true;
    default: return false;
    }
}

} // namespace qorex
