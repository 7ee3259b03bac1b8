// Assigning to a name of an XML value (the E4X [[Put]] with notifications).

#include "vm/builtins/e4x/E4XValueNodes.h"
#include "vm/builtins/e4x/ElementE4XNode.h"
#include "vm/builtins/xml/XMLListObject.h"
#include "vm/builtins/xml/XMLNames.h"
#include "vm/builtins/xml/XMLNotifications.h"
#include "vm/builtins/xml/XMLObject.h"
#include "vm/builtins/xml/XMLValues.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/coreservices/CoreXmlText.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/strings/String.h"

namespace qorex {

namespace {

bool isAttributeOrText(const E4XNode* node) { return node && node->isKind(E4XNode::kAttributeOrText); }

// The namespace a name puts a new node in: its own, the default XML
// namespace for a set of several, 'fallback' for none.
Namespace* namespaceForNewNode(OxmCore* core, const Multiname& name, Namespace* fallback)
{
    if (name.hasNamespaceSet())
        return name.namespaceCount() == 1 ? name.getNamespace(0) : CoreNamespaces::of(core).defaultXmlNamespace();
    Namespace* ns = name.singleNamespace();
    return ns ? ns : fallback;
}

} // namespace

void XMLObject::putName(const Multiname& name, Atom value)
{
    // Only elements have attributes and children to assign to, so for other kinds of node the
    // assignment is ignored.
    if (!element())
        return;
    OxmCore* c = core();
    // Attributes, text and non-XML values are stored as strings, XML as copies.
    Atom converted;
    XMLObject* x = fromAtom(value);
    XMLListObject* list = XMLListObject::fromAtom(value);
    // A list whose only item is text or an attribute counts as that item's string. Assigning a
    // list that holds just the text "5" therefore takes the same path in putElement as assigning
    // "5" itself.
    if ((list && list->count() == 1 && isAttributeOrText(list->nodeAt(0))) || (!x && !list)
        || (x && isAttributeOrText(x->node())))
        converted = xmlValueToString(c, value)->toAtom();
    else if (x)
        converted = x->deepCopyObject()->atom();
    else
        converted = list->deepCopyList()->atom();
    // The value is already a string or a private copy here, so neither function has to protect the
    // source.
    if (name.isAttribute())
        putAttribute(name, converted);
    else
        putElement(name, converted);
}

void XMLObject::putAttribute(const Multiname& name, Atom value)
{
    ElementE4XNode* e = element();
    OxmCore* c = core();
    // An any-name for attributes has no name to store under, so nothing is written.
    if (!name.name())
        return;
    String* text;
    if (XMLListObject* list = XMLListObject::fromAtom(value)) {
        // The items are joined with single spaces: a list of "a" and "b" gives "a b", and an empty
        // list gives the empty string.
        text = CoreStrings::of(c).emptyString();
        for (uint32_t i = 0; i < list->count(); ++i) {
            if (i > 0)
                text = CoreStrings::of(c).concatStrings(text, CoreStrings::of(c).oneCharString(' '));
            text = CoreStrings::of(c).concatStrings(text, list->_getAt(i)->toString());
        }
    } else {
        text = xmlValueToString(c, value);
    }
    // One matching attribute keeps the value; later matches go.
    E4XNode* kept = nullptr;
    // The index advances only past attributes that stay, because a removal moves the next one to
    // position i.
    for (uint32_t i = 0; i < e->attributeCount();) {
        E4XNode* attribute = e->attributeAt(i);
        Multiname q;
        if (!attribute->fetchName(q, publicNamespace()) || !xmlNameMatches(name, q)) {
            ++i;
            continue;
        }
        if (kept) {
            e->removeAttributeAt(i);
            // The detached attribute may still be held by a script, so its link to the element is
            // cut as well.
            attribute->setParent(nullptr);
            continue;
        }
        kept = attribute;
        ++i;
    }
    Atom localName = name.name()->toAtom();
    if (kept) {
        // The former value is read before it is overwritten, since the notification carries it.
        String* old = kept->getValue();
        kept->setValue(text);
        sendNotification(this, e, ConstantString::AttributeChanged, localName, old ? old->toAtom() : kUndefinedAtom);
        return;
    }
    AttributeE4XNode* attribute = AttributeE4XNode::create(c, e, text);
    // A set of no or several namespaces names none in particular, so the attribute gets no
    // namespace. The check comes first because namespaceForNewNode would choose the default XML
    // namespace for such a set.
    Namespace* ns = name.hasNamespaceSet() && name.namespaceCount() != 1 ? nullptr : namespaceForNewNode(c, name, nullptr);
    attribute->storeName(c, name.name(), ns);
    e->addAttribute(attribute);
    sendNotification(this, e, ConstantString::AttributeAdded, localName, text->toAtom());
}

// Clears away surplus matches, makes sure that a primitive value has an element to go into, and
// then either fills that element with text or puts the XML value at the matched position.
void XMLObject::putElement(const Multiname& name, Atom value)
{
    ElementE4XNode* e = element();
    OxmCore* c = core();
    // A name that is no XML name stores nothing.
    bool anyName = name.isAnyName();
    // The any-name test has to come first, because such a name has no text that could be checked.
    if (!anyName && !CoreXmlText::of(c).isXMLName(name.name()->toAtom()))
        return;
    // Under the any-name a string isn't treated as primitive: it goes to replaceValue as a child
    // of e, since there is no name for a new element.
    bool primitive = !anyName && !fromAtom(value) && !XMLListObject::fromAtom(value);
    bool notifying = isNotifying(e);
    // Of the matching children the first stays (as 'matched'); the others go.
    uint32_t count = e->childCount();
    // A value equal to count means that nothing has matched yet, as real positions are smaller.
    uint32_t matched = count;
    // Runs from the end so that detaching a later match doesn't move the children still to be
    // visited. For a, b, a, a and the name a, matched goes 3, 2, 0; children 3 and 2 are detached,
    // and a, b remain.
    for (uint32_t k = count; k > 0; --k) {
        E4XNode* child = e->childAt(k - 1);
        bool matches;
        if (child->getKind() == E4XNode::kElement) {
            Multiname q;
            child->fetchName(q, publicNamespace());
            matches = xmlNameMatches(name, q);
        } else {
            // Text, comments and the like have no element name to compare, so only the any-name
            // takes them in.
            matches = anyName;
        }
        if (!matches)
            continue;
        if (matched < count) {
            E4XNode* removed = e->childAt(matched);
            e->detachChildAt(matched);
            if (notifying && removed->getKind() == E4XNode::kElement)
                sendChildNotification(this, e, ConstantString::NodeRemoved, wrapAtom(removed), nullptr);
        }
        matched = k - 1;
    }
    // No match and a primitive value: a new element of the name at the end.
    uint32_t i = matched < e->childCount() ? matched : e->childCount();
    // Nothing was detached in this case, so i equals the child count and the new element lands at
    // the end.
    if (matched >= count && primitive) {
        Namespace* ns = namespaceForNewNode(c, name, publicNamespace());
        ElementE4XNode* created = ElementE4XNode::create(c, nullptr);
        created->storeName(c, name.name(), ns);
        e->replaceChild(c, i, created);
        // The namespace is declared only after the element has been linked into the tree, where
        // the declarations of its ancestors are within reach.
        created->addInScopeNamespace(c, ns, publicNamespace());
    }
    // A primitive value becomes the element's only text child.
    if (primitive) {
        // Either the matched element or the one just created; both branches above leave it at
        // position i.
        E4XNode* target = e->childAt(i);
        E4XNode* firstOld = target->childAt(0);
        // The first old child is wrapped before the loop detaches it, so that it can be passed on
        // as the past value.
        Atom pastValue = wrapAtom(firstOld);
        bool targetNotifying = isNotifying(target);
        for (uint32_t k = target->childCount(); k > 0; --k) {
            E4XNode* removed = target->childAt(k - 1);
            target->detachChildAt(k - 1);
            if (targetNotifying && removed->getKind() == E4XNode::kElement)
                sendChildNotification(this, target, ConstantString::NodeRemoved, wrapAtom(removed), nullptr);
        }
        String* text = xmlValueToString(c, value);
        // The empty string adds no text child, so assigning "" leaves the element empty.
        if (!text->isEmpty())
            wrap(target)->replaceValue(0, text->toAtom(), firstOld ? pastValue : kUndefinedAtom);
        return;
    }
    // Otherwise the value replaces the matched child (or is added).
    E4XNode* old = replaceValue(i, value, kUndefinedAtom);
    // The replacement may leave no child at i, and then there is nothing to report.
    if (notifying && i < e->childCount()) {
        if (old)
            sendChildNotification(this, e, ConstantString::NodeChanged, value, old);
        else
            sendChildNotification(this, e, ConstantString::NodeAdded, value, nullptr);
    }
}

} // namespace qorex
