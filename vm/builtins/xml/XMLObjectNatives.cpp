// The natives of the script class XML that read and change children.

#include "vm/builtins/e4x/E4XSerializer.h"
#include "vm/builtins/e4x/E4XValueNodes.h"
#include "vm/builtins/e4x/ElementE4XNode.h"
#include "vm/builtins/xml/XMLClass.h"
#include "vm/builtins/xml/XMLListObject.h"
#include "vm/builtins/xml/XMLNames.h"
#include "vm/builtins/xml/XMLNotifications.h"
#include "vm/builtins/xml/XMLObject.h"
#include "vm/builtins/xml/QNameClass.h"
#include "vm/builtins/xml/QNameObject.h"
#include "vm/builtins/xml/XMLValues.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex {

namespace {

Multiname anyName(bool attribute)
{
    // The multiname is left as constructed, without a name or a namespace, and in that state it
    // matches anything. The flag alone decides whether getName looks at attributes or at children.
    Multiname m;
    m.setAttribute(attribute);
    return m;
}

bool isIndexText(OxmCore* core, Atom value, uint32_t* index)
{
    // The test is made on the text, so the number 3 and the string "3" are both taken as index 3.
    // Callers read the index only after a true result.
    return String::parseIndex(xmlValueToString(core, value), *index);
}

} // namespace

XMLObject* XMLObject::appendChild(Atom child)
{
    // The argument is prepared before the child count is read, so the index below reflects the
    // tree as it is at the moment of the write.
    Atom value = prepareChild(child);
    XMLListObject* list = children();
    // The index is one past the last child: with two children the value goes to index 2, which
    // makes the assignment an append.
    list->setUintProperty(m_node->childCount(), value);
    return this;
}

XMLListObject* XMLObject::attribute(Atom name)
{
    Multiname m;
    toAttributeName(core(), name, m);
    return getName(m);
}

XMLListObject* XMLObject::attributes() { return getName(anyName(true)); }

XMLListObject* XMLObject::child(Atom name)
{
    uint32_t index;
    if (isIndexText(core(), name, &index)) {
        // An index past the end gives an empty list rather than null, so script code can go on
        // chaining calls.
        XMLListObject* list = newList(kNullObjectAtom, nullptr);
        if (E4XNode* c = m_node->childAt(index))
            list->appendNode(c);
        return list;
    }
    Multiname m;
    toXMLName(core(), name, m);
    return getName(m);
}

int32_t XMLObject::childIndex() { return m_node->childIndex(); }

XMLListObject* XMLObject::children() { return getName(anyName(false)); }

// Filters the children by kind and, if a name is given, by name as well. keepTargetName makes the
// list remember the name it was selected with; elements asks for that, the other callers don't.
XMLListObject* XMLObject::childrenOfKind(uint32_t kind, const Multiname* name, bool keepTargetName)
{
    XMLListObject* list = newList(atom(), keepTargetName ? name : nullptr);
    // Attributes are not among a node's children, so an attribute name can't match here and the
    // list is returned empty.
    if (name && name->isAttribute())
        return list;
    for (uint32_t i = 0, n = m_node->childCount(); i < n; ++i) {
        E4XNode* c = m_node->childAt(i);
        if (!c->isKind(kind))
            continue;
        if (name) {
            Multiname q;
            // Children without a name are dropped when a name is asked for, even if that name
            // would match anything.
            if (!c->fetchName(q, m_publicNamespace) || !xmlNameMatches(*name, q))
                continue;
        }
        list->appendNode(c);
    }
    return list;
}

XMLListObject* XMLObject::comments() { return childrenOfKind(E4XNode::kComment, nullptr, false); }

bool XMLObject::contains(Atom value)
{
    // The same object is a quick yes; otherwise the two trees are compared in depth. A value that
    // is not an XML object gives false.
    if (value == atom())
        return true;
    XMLObject* x = fromAtom(value);
    return x && m_node->deepEquals(core(), x->node());
}

XMLObject* XMLObject::copy() { return deepCopyObject(); }

XMLListObject* XMLObject::descendants(Atom name)
{
    Multiname m;
    toXMLName(core(), name, m);
    return descendantsOf(m);
}

XMLListObject* XMLObject::elements(Atom name)
{
    Multiname m;
    toXMLName(core(), name, m);
    return childrenOfKind(E4XNode::kElement, &m, true);
}

bool XMLObject::hasOwnProperty(Atom name) { return hasAtomProperty(name); }

bool XMLObject::hasComplexContent() { return m_node->hasComplexContent(); }

bool XMLObject::hasSimpleContent() { return m_node->hasSimpleContent(); }

// Shared by insertChildAfter and insertChildBefore, which differ only in the flag. The result is
// this object on success, and undefined if this is no element or child1 is not one of its
// children.
Atom XMLObject::insertChildAt(Atom child1, Atom child2, bool after)
{
    ElementE4XNode* e = element();
    if (!e)
        return kUndefinedAtom;
    Atom value = prepareChild(child2);
    uint32_t index;
    if (isNullAtom(child1)) {
        // Without a reference child, "after nothing" means the front and "before nothing" means
        // the end.
        index = after ? 0 : e->childCount();
    } else {
        E4XNode* reference = nullptr;
        if (XMLObject* x = fromAtom(child1))
            reference = x->node();
        else if (XMLListObject* list = XMLListObject::fromAtom(child1); list && list->count() == 1)
            reference = list->nodeAt(0);
        int32_t position = -1;
        // Children are compared by identity, so an equal but separate node is no match. For a
        // reference at position 2, after gives index 3 and before gives index 2.
        for (uint32_t i = 0, n = e->childCount(); reference && i < n && position < 0; ++i) {
            if (e->childAt(i) == reference)
                position = int32_t(i);
        }
        if (position < 0)
            return kUndefinedAtom;
        index = uint32_t(position) + (after ? 1 : 0);
    }
    insertValue(index, value);
    sendChildNotification(this, e, ConstantString::NodeAdded, value, nullptr);
    return atom();
}

Atom XMLObject::insertChildAfter(Atom child1, Atom child2) { return insertChildAt(child1, child2, true); }

Atom XMLObject::insertChildBefore(Atom child1, Atom child2) { return insertChildAt(child1, child2, false); }

String* XMLObject::nodeKind() { return m_node->kindName(core()); }

// Merges runs of neighbouring text, drops blank text and recurses into child elements. The index
// moves on only when the child at i stays, since a removal brings the next child to the same
// place.
void XMLObject::normalizeChildren(bool notifying)
{
    OxmCore* c = core();
    // One level of recursion is used per level of the tree, hence the check on entry.
    c->stackOverflowCheck();
    E4XNode* e = m_node;
    for (uint32_t i = 0; i < e->childCount();) {
        E4XNode* child = e->childAt(i);
        if (child->getKind() == E4XNode::kElement) {
            wrap(child)->normalizeChildren(notifying);
            ++i;
            continue;
        }
        if (!child->isKind(E4XNode::kTextOrCDATA)) {
            ++i;
            continue;
        }
        String* old = child->getValue();
        String* text = old;
        // The count is read again each time because every merge shortens the list. Children "a",
        // "b", "c" become one child: "b" and "c" are detached in turn from i + 1 while text grows
        // to "abc".
        while (i + 1 < e->childCount() && e->childAt(i + 1)->isKind(E4XNode::kTextOrCDATA)) {
            E4XNode* absorbed = e->childAt(i + 1);
            text = c->strings().concatStrings(text, absorbed->getValue());
            e->detachChildAt(i + 1);
            if (notifying)
                sendChildNotification(this, e, ConstantString::NodeRemoved, wrapAtom(absorbed), nullptr);
        }
        // The test follows the merge, so a blank piece between two words survives as part of the
        // joined text; only a run that is blank as a whole is removed.
        if (text->isEmpty() || String::isXmlWhitespace(text)) {
            e->detachChildAt(i);
            if (notifying)
                sendChildNotification(this, e, ConstantString::NodeRemoved, wrapAtom(child), nullptr);
            continue;
        }
        // text can differ from old only after a merge, so text that stood alone is neither
        // rewritten nor reported.
        if (text != old) {
            child->setValue(text);
            if (notifying)
                sendNotification(this, child, ConstantString::TextSet, text->toAtom(),
                                 old ? old->toAtom() : kUndefinedAtom);
        }
        ++i;
    }
}

XMLObject* XMLObject::normalize()
{
    // Whether anyone listens is determined once, here, and the answer holds for the whole subtree.
    normalizeChildren(isNotifying(m_node));
    return this;
}

Atom XMLObject::parent()
{
    E4XNode* p = m_node->getParent();
    // A root gives undefined, not null.
    return p ? wrapAtom(p) : kUndefinedAtom;
}

XMLListObject* XMLObject::processingInstructions(Atom name)
{
    Multiname m;
    toXMLName(core(), name, m);
    return childrenOfKind(E4XNode::kProcessingInstruction, &m, false);
}

XMLObject* XMLObject::prependChild(Atom value)
{
    Atom prepared = prepareChild(value);
    insertValue(0, prepared);
    sendChildNotification(this, m_node, ConstantString::NodeAdded, prepared, nullptr);
    return this;
}

bool XMLObject::propertyIsEnumerable(Atom name)
{
    // An XML value acts as a list of one item, so "0" is its only enumerable name; "1" and "00"
    // give false.
    String* text = xmlValueToString(core(), name);
    return text->length() == 1 && text->codeUnitAt(0) == '0';
}

XMLObject* XMLObject::replace(Atom propertyName, Atom value)
{
    ElementE4XNode* e = element();
    if (!e)
        return this;
    OxmCore* c = core();
    // XML and lists are copied, so the source of the value isn't moved out of its own tree. Other
    // values become text, and the compatibility flag decides whether that text is used as it is or
    // turned into XML by toXML.
    Atom replacement;
    if (XMLObject* x = fromAtom(value))
        replacement = x->deepCopyObject()->atom();
    else if (XMLListObject* list = XMLListObject::fromAtom(value))
        replacement = list->deepCopyList()->atom();
    else if (c->currentCompatibilityFlags().has(0x1))
        replacement = xmlValueToString(c, value)->toAtom();
    else
        replacement = xmlClass()->toXML(xmlValueToString(c, value)->toAtom())->atom();
    bool notifying = isNotifying(e);
    uint32_t index;
    if (isIndexText(c, propertyName, &index)) {
        // The former child is kept because the notification reports it together with its
        // replacement.
        E4XNode* old = replaceValue(index, replacement, kUndefinedAtom);
        if (notifying)
            sendChildNotification(this, e, ConstantString::NodeChanged, replacement, old);
        return this;
    }
    QNameObject* q = QNameObject::createFromValue(QNameClass::of(toplevel()), propertyName, false);
    const Multiname& name = q->name();
    int32_t matched = -1;
    // Going backwards leaves the first match in place. With matches at 1 and 3, matched is first
    // 3; on reaching 1, child 3 is detached and matched becomes 1. Only positions behind the
    // current one shift, so the loop index stays valid.
    for (uint32_t k = e->childCount(); k > 0; --k) {
        E4XNode* child = e->childAt(k - 1);
        Multiname childName;
        if (child->getKind() != E4XNode::kElement || !child->fetchName(childName, m_publicNamespace)
            || !xmlNameMatches(name, childName))
            continue;
        if (matched >= 0) {
            E4XNode* removed = e->childAt(uint32_t(matched));
            e->detachChildAt(uint32_t(matched));
            if (notifying)
                sendChildNotification(this, e, ConstantString::NodeRemoved, wrapAtom(removed), nullptr);
        }
        matched = int32_t(k - 1);
    }
    // Without a matching child element nothing is inserted, unlike an assignment through putName,
    // which adds a child.
    if (matched < 0)
        return this;
    E4XNode* old = replaceValue(uint32_t(matched), replacement, kUndefinedAtom);
    if (notifying)
        sendChildNotification(this, e, old ? ConstantString::NodeChanged : ConstantString::NodeAdded, replacement, old);
    return this;
}

XMLObject* XMLObject::setChildren(Atom value)
{
    // The any-name matches every child, so putElement removes all but the first and then puts the
    // value in its place.
    putName(anyName(false), value);
    return this;
}

XMLListObject* XMLObject::text() { return childrenOfKind(E4XNode::kTextOrCDATA, nullptr, false); }

String* XMLObject::toXMLString() { return e4xToXMLString(core(), m_node, xmlClass()->settings(), m_publicNamespace); }

Atom XMLObject::notification() { return m_node->getNotification(); }

Atom XMLObject::setNotification(Atom f)
{
    OxmCore* c = core();
    // Null is accepted and clears the callback; any other value must have the type "function", or
    // an ArgumentError is thrown before the node is changed.
    if (!isNullAtom(f) && c->typeOf(f) != c->strings().constants().function)
        c->errors().throwErrorV(BuiltinClassId::ArgumentError, kInvalidArgument, c->strings().internConstantString("f"));
    m_node->setNotification(c, isNullAtom(f) ? kNullObjectAtom : f, m_publicNamespace);
    return kUndefinedAtom;
}

} // namespace qorex
