// A start tag's declarations and attributes become the element's.

#include "vm/builtins/e4x/E4XNamespaces.h"
#include "vm/builtins/e4x/E4XNodeLists.h"
#include "vm/builtins/e4x/E4XPrefixScope.h"
#include "vm/builtins/e4x/E4XToken.h"
#include "vm/builtins/e4x/E4XValueNodes.h"
#include "vm/builtins/e4x/ElementE4XNode.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

namespace qorex {

using KKgc::GC;

namespace {

enum class AttributeRole { Attribute, DefaultDeclaration, PrefixDeclaration };

AttributeRole roleOf(String* name)
{
    if (!String::matchesAtIgnoringCase(name, "XMLNS", 5, 0))
        return AttributeRole::Attribute;
    if (name->length() == 5)
        return AttributeRole::DefaultDeclaration;
    return name->codeUnitAt(5) == ':' ? AttributeRole::PrefixDeclaration : AttributeRole::Attribute;
}

} // namespace

void ElementE4XNode::readTagAttributes(OxmCore* core, const E4XToken& token, Namespace* publicNamespace,
                                       E4XPrefixScope& scope)
{
    clearAttributes();
    clearNamespaces();
    // Namespace declarations first; the other attributes are counted.
    uint32_t count = 0;
    uint32_t index = 0;
    String* name;
    String* value;
    while (token.nextAttribute(index, name, value)) {
        switch (roleOf(name)) {
        case AttributeRole::DefaultDeclaration:
            addInScopeNamespace(core, newE4XNamespace(core, core->strings().emptyString()->toAtom(), value), publicNamespace);
            break;
        case AttributeRole::PrefixDeclaration: {
            if (name->length() == 6)
                core->errors().throwErrorV(BuiltinClassId::TypeError, kNotQName, name);
            String* prefix = core->strings().internSubstring(name, 6, name->length());
            addInScopeNamespace(core, newE4XNamespace(core, prefix->toAtom(), value), publicNamespace);
            break;
        }
        case AttributeRole::Attribute:
            ++count;
            break;
        }
    }
    scope.enter(this);
    // Then the attributes, their names resolved against those declarations.
    if (count == 0)
        return;
    GC::writeBarrier(gc(), this, &m_attributes, E4XNodeList::create(gc(), count));
    index = 0;
    while (token.nextAttribute(index, name, value)) {
        if (roleOf(name) != AttributeRole::Attribute)
            continue;
        // The duplicate check is quadratic in a tag's attributes.
        core->pollInterrupts();
        AttributeE4XNode* attribute = AttributeE4XNode::create(core, this, value);
        String* local = name;
        Namespace* ns = scope.resolve(core, &local, true);
        attribute->storeName(core, local, ns ? ns : publicNamespace);
        Multiname added;
        attribute->fetchName(added, publicNamespace);
        for (uint32_t i = 0, n = attributeCount(); i < n; ++i) {
            Multiname existing;
            if (attributeAt(i)->fetchName(existing, publicNamespace) && existing.matches(&added))
                core->errors().throwErrorV(BuiltinClassId::TypeError, kDuplicateAttributeError, attribute->localName(),
                                  token.text);
        }
        addAttribute(attribute);
    }
}

} // namespace qorex
