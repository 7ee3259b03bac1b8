/*
 * Compares namespaces by content and maintains the declarations of an element. addInScopeNamespace
 * adds a declaration and adjusts the names that conflict with it, while declaredNamespaceIndex and
 * collectInScopeNamespaces only read. The code relies on the difference between an undefined
 * prefix, meaning that none is known, and the empty string, which is the default namespace's
 * prefix. A null URI counts as an empty one throughout.
 */
#include "vm/builtins/e4x/E4XNamespaces.h"

#include "vm/builtins/e4x/ElementE4XNode.h"
#include "vm/builtins/e4x/E4XNodeLists.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

namespace qorex {

Namespace* newE4XNamespace(OxmCore* core, Atom prefix, String* uri)
{
    if (!uri)
        uri = core->strings().emptyString();
    // A prefix cannot be bound to no namespace: "p" with an empty URI gives null, while an empty
    // or undefined prefix with an empty URI goes on.
    if (uri->isEmpty() && isStringAtom(prefix) && !atomPointer<String>(prefix)->isEmpty())
        return nullptr;
    if (isStringAtom(prefix)) {
        String* p = atomPointer<String>(prefix);
        if (!p->isInterned())
            prefix = core->strings().internString(p)->toAtom();
    }
    return Namespace::create(core->gc(), prefix, core->strings().internString(uri), NamespaceKind::Public,
                             core->namespaces().getPublicNamespace(0)->apiVersion());
}

bool prefixesEqual(Atom a, Atom b)
{
    if (isStringAtom(a) && isStringAtom(b))
        return String::equals(atomPointer<String>(a), atomPointer<String>(b));
    // At least one side is not a string, so undefined matches undefined but not the empty string.
    return a == b;
}

bool isEmptyPrefix(Atom prefix)
{
    return isStringAtom(prefix) && atomPointer<String>(prefix)->isEmpty();
}

bool hasEmptyURI(const Namespace* ns)
{
    String* uri = ns->uri();
    return !uri || uri->isEmpty();
}

bool urisEqual(const Namespace* a, const Namespace* b)
{
    // Settles null and empty URIs first, so that the comparison below gets two strings.
    if (hasEmptyURI(a) || hasEmptyURI(b))
        return hasEmptyURI(a) && hasEmptyURI(b);
    return String::equals(a->uri(), b->uri());
}

String* xmlNamespaceURI(OxmCore* core)
{
    return core->strings().internConstantString("http://www.w3.org/XML/1998/namespace");
}

// ---- The element's namespace operations. ----

void ElementE4XNode::addInScopeNamespace(OxmCore* core, Namespace* ns, Namespace* publicNamespace)
{
    // A namespace without a prefix declares nothing.
    if (!ns || ns->prefix() == kUndefinedAtom)
        return;
    // The empty prefix stays off an element whose own name has no namespace.
    Multiname name;
    // The name is filled in only when this is true, so each later use of it is guarded by the
    // flag.
    bool named = fetchName(name, publicNamespace);
    if (isEmptyPrefix(ns->prefix()) && named && hasEmptyURI(name.getNamespace(0)))
        return;
    // A declaration of the same prefix for another URI gives way.
    for (uint32_t i = namespaceCount(); i > 0; --i) {
        Namespace* declared = namespaceAt(i - 1);
        if (prefixesEqual(declared->prefix(), ns->prefix())) {
            // If p is declared for "u1" and comes in for "u2", the old declaration goes; with an
            // equal URI it stays. The loop ends at the first match, so the removal disturbs no
            // index still to be visited.
            if (!urisEqual(declared, ns))
                removeNamespaceAt(i - 1);
            break;
        }
    }
    addNamespace(ns);
    // The element's name and its attributes' names with that prefix lose it.
    if (named && prefixesEqual(name.getNamespace(0)->prefix(), ns->prefix()))
        storeName(core, name.name(), newE4XNamespace(core, kUndefinedAtom, name.getNamespace(0)->uri()));
    // A renamed attribute keeps its local name and URI and only its prefix becomes undefined.
    // Attributes without a name are passed over.
    for (uint32_t i = 0, n = attributeCount(); i < n; ++i) {
        E4XNode* attribute = attributeAt(i);
        Multiname attributeName;
        if (attribute->fetchName(attributeName, publicNamespace)
            && prefixesEqual(attributeName.getNamespace(0)->prefix(), ns->prefix()))
            attribute->storeName(core, attributeName.name(),
                                 newE4XNamespace(core, kUndefinedAtom, attributeName.getNamespace(0)->uri()));
    }
}

// Finds a declaration with the same URI. An undefined prefix accepts the first one, whatever its
// prefix; any other has to match by content, and a declaration of that URI with the empty prefix
// ends the search. The result is -1 when nothing matches.
int32_t ElementE4XNode::declaredNamespaceIndex(const Namespace* ns) const
{
    for (uint32_t i = 0, n = namespaceCount(); i < n; ++i) {
        Namespace* declared = namespaceAt(i);
        if (!urisEqual(declared, ns))
            continue;
        if (ns->prefix() == kUndefinedAtom)
            return int32_t(i);
        if (isEmptyPrefix(declared->prefix()))
            return -1;
        if (prefixesEqual(declared->prefix(), ns->prefix()))
            return int32_t(i);
    }
    return -1;
}

void ElementE4XNode::collectInScopeNamespaces(E4XNamespaceList* list, bool includeAncestors) const
{
    KKgc::RCList<Namespace>& items = list->items();
    // Going outwards from this element lets inner declarations hide outer ones. If the element
    // binds p to "u2" and its parent binds p to "u1" and q to "u3", the list gets p for "u2" and q
    // for "u3".
    for (const E4XNode* e = this; e; e = includeAncestors ? e->getParent() : nullptr) {
        // The cast holds for parents because only elements have children or attributes.
        const auto* element = static_cast<const ElementE4XNode*>(e);
        for (uint32_t i = 0, n = element->namespaceCount(); i < n; ++i) {
            Namespace* declared = element->namespaceAt(i);
            // A declaration without a prefix adds only its URI, so any entry with that URI covers
            // it. The others are covered by an entry with the same prefix, even for a different
            // URI. Entries already in the list on entry count too.
            bool byURI = declared->prefix() == kUndefinedAtom;
            bool covered = false;
            for (uint32_t j = 0, m = items.length(); j < m && !covered; ++j) {
                Namespace* entry = items.get(j);
                covered = byURI ? urisEqual(entry, declared) : prefixesEqual(entry->prefix(), declared->prefix());
            }
            if (!covered)
                items.add(declared);
        }
    }
}

} // namespace qorex
