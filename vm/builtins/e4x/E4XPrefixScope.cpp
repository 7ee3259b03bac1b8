#include "vm/builtins/e4x/E4XPrefixScope.h"

#include "vm/builtins/e4x/E4XNamespaces.h"
#include "vm/builtins/e4x/ElementE4XNode.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/strings/String.h"

namespace qorex {

const String* E4XPrefixScope::keyOf(const Namespace* ns)
{
    return ns->hasPrefix() ? atomPointer<String>(ns->prefix()) : nullptr;
}

void E4XPrefixScope::enter(const ElementE4XNode* element)
{
    m_elementStarts.push_back(uint32_t(m_entered.size()));
    // Last to first: the element's first declaration of a prefix ends on top.
    for (uint32_t i = element->namespaceCount(); i > 0; --i) {
        Namespace* ns = element->namespaceAt(i - 1);
        const String* key = keyOf(ns);
        m_declared[key].push_back(ns);
        m_entered.push_back(key);
    }
}

void E4XPrefixScope::leave()
{
    uint32_t start = m_elementStarts.back();
    m_elementStarts.pop_back();
    while (m_entered.size() > start) {
        auto found = m_declared.find(m_entered.back());
        found->second.pop_back();
        if (found->second.empty())
            m_declared.erase(found);
        m_entered.pop_back();
    }
}

Namespace* E4XPrefixScope::resolve(OxmCore* core, String** name, bool attributeMode) const
{
    // The prefix before the colon (none: the empty one); a leading colon is no QName.
    String* text = *name;
    int32_t colon = String::indexOfCharCode(text, u':', 0, text->length());
    if (colon == 0)
        CoreErrors::of(core).throwErrorV(BuiltinClassId::TypeError, kNotQName, text);
    String* prefix = nullptr;
    if (colon > 0) {
        prefix = CoreStrings::of(core).internSubstring(text, 0, colon);
        *name = CoreStrings::of(core).internSubstring(text, colon + 1, text->length());
    }
    // An unprefixed attribute is in no namespace.
    if (attributeMode && !prefix)
        return nullptr;
    // The innermost declaration in force.
    auto found = m_declared.find(prefix);
    if (found != m_declared.end())
        return found->second.back();
    // Undeclared: no namespace for the empty prefix, the built-in one for
    // "xml", TypeError for any other.
    if (!prefix)
        return nullptr;
    if (String::equalsLatin1(prefix, "xml", 3))
        return newE4XNamespace(core, CoreStrings::of(core).emptyString()->toAtom(), xmlNamespaceURI(core));
    CoreErrors::of(core).throwErrorV(BuiltinClassId::TypeError, kUnboundPrefixError, prefix, *name);
}

} // namespace qorex
