#include "tools/tvx/PoolBuilder.h"

#include "tools/tvx/ByteWriter.h"

namespace qorex::tvx {

namespace {

// Every field of a multiname, as the key of the deduplication map.
std::vector<uint32_t> multinameKey(const Multiname& mn)
{
    std::vector<uint32_t> key {uint32_t(mn.kind), mn.ns, mn.name, mn.nsSet, mn.base};
    key.insert(key.end(), mn.params.begin(), mn.params.end());
    return key;
}

template<typename Map, typename Key, typename Entries, typename Value>
uint32_t intern(Map& map, const Key& key, Entries& entries, const Value& value)
{
    auto [it, added] = map.try_emplace(key, static_cast<uint32_t>(entries.size() + 1));
    if (added)
        entries.push_back(value);
    return it->second;
}

} // namespace

PoolBuilder::PoolBuilder(ConstantPool& pool)
    : m_pool(pool)
{
    auto index = [](size_t i) { return static_cast<uint32_t>(i + 1); };
    for (size_t i = 0; i < pool.ints.size(); ++i)
        m_ints.try_emplace(pool.ints[i], index(i));
    for (size_t i = 0; i < pool.uints.size(); ++i)
        m_uints.try_emplace(pool.uints[i], index(i));
    for (size_t i = 0; i < pool.doubles.size(); ++i)
        m_doubles.try_emplace(canonicalDoubleBits(pool.doubles[i]), index(i));
    for (size_t i = 0; i < pool.strings.size(); ++i)
        m_strings.try_emplace(pool.strings[i], index(i));
    for (size_t i = 0; i < pool.namespaces.size(); ++i)
        m_namespaces.try_emplace(namespaceKey(pool.namespaces[i]), index(i));
    for (size_t i = 0; i < pool.namespaceSets.size(); ++i)
        m_namespaceSets.try_emplace(pool.namespaceSets[i], index(i));
    for (size_t i = 0; i < pool.multinames.size(); ++i)
        m_multinames.try_emplace(multinameKey(pool.multinames[i]), index(i));
}

uint32_t PoolBuilder::internInt(int32_t value) { return intern(m_ints, value, m_pool.ints, value); }

uint32_t PoolBuilder::internUInt(uint32_t value) { return intern(m_uints, value, m_pool.uints, value); }

uint32_t PoolBuilder::internDouble(double value)
{
    return intern(m_doubles, canonicalDoubleBits(value), m_pool.doubles, value);
}

uint32_t PoolBuilder::internString(std::string_view value)
{
    std::string key(value);
    return intern(m_strings, key, m_pool.strings, key);
}

uint32_t PoolBuilder::internNamespace(TvxNamespaceKind kind, std::string_view uri)
{
    return internNamespace(Namespace {kind, internString(uri)});
}

uint32_t PoolBuilder::internNamespace(const Namespace& ns)
{
    return intern(m_namespaces, namespaceKey(ns), m_pool.namespaces, ns);
}

uint32_t PoolBuilder::appendNamespace(const Namespace& ns)
{
    m_pool.namespaces.push_back(ns);
    auto index = static_cast<uint32_t>(m_pool.namespaces.size());
    m_namespaces.try_emplace(namespaceKey(ns), index);
    return index;
}

uint32_t PoolBuilder::internNamespaceSet(const NamespaceSet& set)
{
    return intern(m_namespaceSets, set, m_pool.namespaceSets, set);
}

uint32_t PoolBuilder::internMultiname(const Multiname& mn)
{
    return intern(m_multinames, multinameKey(mn), m_pool.multinames, mn);
}

uint32_t PoolBuilder::internQName(uint32_t ns, std::string_view name)
{
    Multiname mn;
    mn.kind = MultinameKind::QName;
    mn.ns = ns;
    mn.name = internString(name);
    return internMultiname(mn);
}

uint32_t PoolBuilder::internPackageQName(std::string_view package, std::string_view name)
{
    return internQName(internNamespace(TvxNamespaceKind::Package, package), name);
}

} // namespace qorex::tvx
