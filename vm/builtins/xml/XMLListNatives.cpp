// The natives of the script class XMLList.

#include "vm/builtins/e4x/E4XNode.h"
#include "vm/builtins/xml/XMLValues.h"
#include "vm/builtins/xml/XMLListObject.h"
#include "vm/builtins/xml/XMLNames.h"
#include "vm/builtins/xml/XMLObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

namespace qorex {

// Calls 'each' on the element items in order and joins the non-empty results; text, comments and
// other kinds are skipped. The result starts out targeting this list and 'targetProperty', which
// an empty result keeps, so a later assignment can create the missing node. Appending a found list
// replaces that target with the found list's own, so the last non-empty one decides.
template<class Each>
XMLListObject* XMLListObject::collect(const Multiname* targetProperty, Each each)
{
    XMLListObject* result = newList(true, targetProperty);
    for (uint32_t i = 0; i < count(); ++i) {
        if (nodeAt(i)->getKind() != E4XNode::kElement)
            continue;
        XMLListObject* found = each(_getAt(i));
        if (found && found->count() > 0)
            result->append(found->atom());
    }
    return result;
}

XMLListObject* XMLListObject::getName(const Multiname& name)
{
    return collect(&name, [&](XMLObject* item) { return item->getName(name); });
}

// An empty list is refused just as a list of two is, so callers use the result without a null
// test.
XMLObject* XMLListObject::onlyItem(const char* method)
{
    if (count() != 1)
        core()->errors().throwErrorV(BuiltinClassId::TypeError, kOneItemMethodError, core()->strings().internConstantString(method));
    return _getAt(0);
}

XMLListObject* XMLListObject::attribute(Atom name)
{
    Multiname m;
    toAttributeName(core(), name, m);
    return getName(m);
}

XMLListObject* XMLListObject::attributes()
{
    // With no name set and the attribute flag on, this name matches whatever attributes an item
    // has.
    Multiname m;
    m.setAttribute(true);
    return getName(m);
}

// Unlike collect, this asks items of every kind and hands the name over unconverted, leaving its
// meaning to the item's own child. The result has no target property.
XMLListObject* XMLListObject::child(Atom name)
{
    XMLListObject* result = newList(true, nullptr);
    for (uint32_t i = 0; i < count(); ++i) {
        XMLListObject* found = _getAt(i)->child(name);
        if (found->count() > 0)
            result->append(found->atom());
    }
    return result;
}

XMLListObject* XMLListObject::children()
{
    Multiname m;
    return getName(m);
}

XMLListObject* XMLListObject::comments()
{
    return collect(nullptr, [](XMLObject* item) { return item->comments(); });
}

XMLListObject* XMLListObject::processingInstructions(Atom name)
{
    return collect(nullptr, [&](XMLObject* item) { return item->processingInstructions(name); });
}

XMLListObject* XMLListObject::text()
{
    return collect(nullptr, [](XMLObject* item) { return item->text(); });
}

XMLListObject* XMLListObject::elements(Atom name)
{
    // The converted name serves as the result's target property; the items get the raw atom and do
    // their own conversion.
    Multiname m;
    toXMLName(core(), name, m);
    return collect(&m, [&](XMLObject* item) { return item->elements(name); });
}

// Matches by E4X equality rather than identity, so a separate element with the same simple text
// counts as contained.
bool XMLListObject::contains(Atom value)
{
    for (uint32_t i = 0; i < count(); ++i) {
        if (xmlEquals(core(), _getAt(i)->atom(), value))
            return true;
    }
    return false;
}

XMLListObject* XMLListObject::copy() { return deepCopyList(); }

XMLListObject* XMLListObject::descendants(Atom name)
{
    Multiname m;
    toXMLName(core(), name, m);
    return descendantsOf(m);
}

bool XMLListObject::hasOwnProperty(Atom name) { return hasAtomProperty(name); }

// A single item answers for itself. Otherwise one element among the items makes the content
// complex, so an empty list is not complex.
bool XMLListObject::hasComplexContent()
{
    if (count() == 1)
        return nodeAt(0)->hasComplexContent();
    for (uint32_t i = 0; i < count(); ++i) {
        if (nodeAt(i)->getKind() == E4XNode::kElement)
            return true;
    }
    return false;
}

// With zero or several items this is the exact opposite of hasComplexContent; an empty list is
// simple.
bool XMLListObject::hasSimpleContent()
{
    if (count() == 1)
        return nodeAt(0)->hasSimpleContent();
    for (uint32_t i = 0; i < count(); ++i) {
        if (nodeAt(i)->getKind() == E4XNode::kElement)
            return false;
    }
    return true;
}

// Joins runs of adjacent text items, drops empty text and normalizes the element items in place.
// Items "a", "b", element become "ab", element: at index 0 the "b" is merged and deleted, then
// index 1 is the element.
XMLListObject* XMLListObject::normalize()
{
    OxmCore* c = core();
    for (uint32_t i = 0; i < count();) {
        E4XNode* node = nodeAt(i);
        if (node->getKind() == E4XNode::kElement) {
            _getAt(i)->normalize();
            ++i;
            continue;
        }
        if (!node->isKind(E4XNode::kTextOrCDATA)) {
            ++i;
            continue;
        }
        String* text = node->getValue();
        while (i + 1 < count() && nodeAt(i + 1)->isKind(E4XNode::kTextOrCDATA)) {
            text = c->strings().concatStrings(text, nodeAt(i + 1)->getValue());
            // Deleting through deleteIndex also detaches the merged node from its parent, if it
            // has one, so its text does not stay in the tree twice. The following item slides into
            // i + 1, which the loop tests next.
            deleteIndex(i + 1);
        }
        node->setValue(text);
        if (text->isEmpty()) {
            // The index stays put because the next item has moved into this position.
            deleteIndex(i);
            continue;
        }
        ++i;
    }
    return this;
}

// Gives undefined for an empty list, for items whose parents differ and for items without a
// parent. Parents are compared as nodes, so no wrapper is made until the answer is known.
Atom XMLListObject::parent()
{
    if (count() == 0)
        return kUndefinedAtom;
    E4XNode* p = nodeAt(0)->getParent();
    for (uint32_t i = 1; i < count(); ++i) {
        if (nodeAt(i)->getParent() != p)
            return kUndefinedAtom;
    }
    return p ? _getAt(0)->wrapAtom(p) : kUndefinedAtom;
}

bool XMLListObject::propertyIsEnumerable(Atom name)
{
    // With three items the names "0" to "2" pass and "3" does not. A name that is no number
    // becomes NaN, which fails the first comparison.
    double n = core()->atomToNumber(name);
    return n >= 0 && n < double(count());
}

// ---- One-item natives. ----

XMLObject* XMLListObject::addNamespace(Atom ns) { return onlyItem("addNamespace")->addNamespace(ns); }
// These forwarders return what the item's native returns, so a chained call after appendChild
// continues on an XML value and not on this list.
XMLObject* XMLListObject::appendChild(Atom child) { return onlyItem("appendChild")->appendChild(child); }
int32_t XMLListObject::childIndex() { return onlyItem("childIndex")->childIndex(); }
ArrayObject* XMLListObject::inScopeNamespaces() { return onlyItem("inScopeNamespaces")->inScopeNamespaces(); }
Atom XMLListObject::insertChildAfter(Atom child1, Atom child2)
{
    return onlyItem("insertChildAfter")->insertChildAfter(child1, child2);
}
Atom XMLListObject::insertChildBefore(Atom child1, Atom child2)
{
    return onlyItem("insertChildBefore")->insertChildBefore(child1, child2);
}
Atom XMLListObject::name() { return onlyItem("name")->name(); }
Atom XMLListObject::_namespace(Atom prefix, bool hasPrefix) { return onlyItem("namespace")->_namespace(prefix, hasPrefix); }
Atom XMLListObject::localName() { return onlyItem("localName")->localName(); }
ArrayObject* XMLListObject::namespaceDeclarations() { return onlyItem("namespaceDeclarations")->namespaceDeclarations(); }
String* XMLListObject::nodeKind() { return onlyItem("nodeKind")->nodeKind(); }
XMLObject* XMLListObject::prependChild(Atom value) { return onlyItem("prependChild")->prependChild(value); }
XMLObject* XMLListObject::removeNamespace(Atom ns) { return onlyItem("removeNamespace")->removeNamespace(ns); }
XMLObject* XMLListObject::replace(Atom propertyName, Atom value)
{
    return onlyItem("replace")->replace(propertyName, value);
}
XMLObject* XMLListObject::setChildren(Atom value) { return onlyItem("setChildren")->setChildren(value); }
void XMLListObject::setLocalName(Atom name) { onlyItem("setLocalName")->setLocalName(name); }
void XMLListObject::setName(Atom name) { onlyItem("setName")->setName(name); }
void XMLListObject::setNamespace(Atom ns) { onlyItem("setNamespace")->setNamespace(ns); }

} // namespace qorex
