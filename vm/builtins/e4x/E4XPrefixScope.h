#pragma once
// The namespace declarations in scope while a tree is parsed, by prefix, so
// that resolving a prefix costs the same at every depth. An element enters
// the scope once its declarations are read and leaves it at its end tag; the
// innermost element declaring a prefix wins, and within one element the
// first declaration of it. The namespaces stay reachable through the
// elements of the tree being built.

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace qorex {

class ElementE4XNode;
class Namespace;
class OxmCore;
class String;

class E4XPrefixScope {
public:
    void enter(const ElementE4XNode* element);
    // Drops the declarations of the element entered last.
    void leave();

    // Resolves the prefix of '*name' (stripped from it). Null for no
    // namespace; raises TypeError 1084 for a name starting with ':' and 1083
    // for an unbound prefix. An attribute without a prefix has no namespace.
    Namespace* resolve(OxmCore* core, String** name, bool attributeMode) const;

private:
    // Key of a declared prefix: the interned prefix string, null for none.
    static const String* keyOf(const Namespace* ns);

    std::unordered_map<const String*, std::vector<Namespace*>> m_declared;
    std::vector<const String*> m_entered;    // the keys pushed, in order
    std::vector<uint32_t> m_elementStarts;   // per entered element, its first key in m_entered
};

} // namespace qorex
