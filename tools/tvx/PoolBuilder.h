#pragma once
// Adds entries to a ConstantPool and returns their pool indices, giving back
// the index of an equal entry already present (entries found in the pool when
// the builder is made count too). Doubles are equal when their written bits
// are (so 0 and -0 differ, every NaN is one entry). The VM gives each private
// namespace entry its own identity: internNamespace merges equal private
// entries, appendNamespace makes a distinct one.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tools/tvx/TvxBlock.h"

namespace qorex::tvx {

class PoolBuilder {
public:
    explicit PoolBuilder(ConstantPool& pool);

    uint32_t internInt(int32_t value);
    uint32_t internUInt(uint32_t value);
    uint32_t internDouble(double value);
    // The empty string gets an entry of its own: index 0 means "none".
    uint32_t internString(std::string_view value);
    uint32_t internNamespace(TvxNamespaceKind kind, std::string_view uri);
    uint32_t internNamespace(const Namespace& ns);
    uint32_t appendNamespace(const Namespace& ns);
    uint32_t internNamespaceSet(const NamespaceSet& set);
    uint32_t internMultiname(const Multiname& mn);

    // QName of 'name' in namespace index 'ns'.
    uint32_t internQName(uint32_t ns, std::string_view name);
    // QName in the package namespace of 'package' ("" = the public package).
    uint32_t internPackageQName(std::string_view package, std::string_view name);

    ConstantPool& pool() { return m_pool; }

private:
    static uint64_t namespaceKey(const Namespace& ns) { return uint64_t(ns.kind) << 32 | ns.name; }

    ConstantPool& m_pool;
    std::unordered_map<int32_t, uint32_t> m_ints;
    std::unordered_map<uint32_t, uint32_t> m_uints;
    std::unordered_map<uint64_t, uint32_t> m_doubles;
    std::unordered_map<std::string, uint32_t> m_strings;
    std::unordered_map<uint64_t, uint32_t> m_namespaces;
    std::map<NamespaceSet, uint32_t> m_namespaceSets;
    std::map<std::vector<uint32_t>, uint32_t> m_multinames;
};

} // namespace qorex::tvx
