// Assigning to an index of an XMLList (the E4X list [[Put]] by index, with
// notifications): past the end a node is made at the target first.

#include "vm/builtins/e4x/E4XValueNodes.h"
#include "vm/builtins/e4x/ElementE4XNode.h"
#include "vm/builtins/xml/XMLClass.h"
#include "vm/builtins/xml/XMLListObject.h"
#include "vm/builtins/xml/XMLNames.h"
#include "vm/builtins/xml/XMLNotifications.h"
#include "vm/builtins/xml/XMLObject.h"
#include "vm/builtins/xml/XMLValues.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex {

namespace {

bool isAttributeOrText(const E4XNode* node) { return node && node->isKind(E4XNode::kAttributeOrText); }

Atom bareAtom(E4XNode* node) { return Atom(node) | XMLListObject::kBareNodeTag; }

} // namespace

// Step 2: a new node at the target for an index at or past the end; null when nothing is to happen.
E4XNode* XMLListObject::appendCreatedItem(Atom target, Atom value)
{
    OxmCore* c = core();
    // A list target stands for its only item.
    if (XMLListObject* list = fromAtom(target)) {
        if (list->count() != 1)
            return nullptr;
        target = list->_getAt(0)->atom();
    }
    XMLObject* r = XMLObject::fromAtom(target);
    if (r && r->node()->getKind() != E4XNode::kElement)
        return nullptr;
    ElementE4XNode* parent = r ? static_cast<ElementE4XNode*>(r->node()) : nullptr;
    XMLObject* v = XMLObject::fromAtom(value);
    E4XNode* y;
    if (m_hasTargetProperty && m_targetProperty.isAttribute()) {
        if (!parent || r->hasName(m_targetProperty))
            return nullptr;
        y = AttributeE4XNode::create(c, parent, CoreStrings::of(c).emptyString());
        y->storeNameFrom(c, m_targetProperty);
        sendNotification(r, parent, ConstantString::AttributeAdded, m_targetProperty.name()->toAtom(), kUndefinedAtom);
    } else if (!m_hasTargetProperty || m_targetProperty.isAnyName() || (v && isAttributeOrText(v->node()))) {
        y = TextE4XNode::create(c, parent, CoreStrings::of(c).emptyString());
    } else {
        y = ElementE4XNode::create(c, parent);
        y->storeNameFrom(c, m_targetProperty);
    }
    if (y->getKind() != E4XNode::kAttribute) {
        if (parent) {
            uint32_t position = parent->childCount();
            if (E4XNode* last = count() > 0 ? nodeAt(count() - 1) : nullptr) {
                for (uint32_t j = 0, n = parent->childCount(); j < n; ++j) {
                    if (parent->childAt(j) == last) {
                        position = j + 1;
                        break;
                    }
                }
            }
            parent->insertChildAt(position, y);
        }
        Multiname name;
        if (v && v->node()->fetchName(name, v->publicNamespace()))
            y->storeNameFrom(c, name);
        else if (XMLListObject* list = fromAtom(value); list && list->m_hasTargetProperty && list->m_targetProperty.name())
            y->storeNameFrom(c, list->m_targetProperty);
    }
    appendNode(y);
    return y;
}

void XMLListObject::putIndex(uint32_t index, Atom value)
{
    OxmCore* c = core();
    // A list whose target resolves to null takes nothing.
    settleTarget();
    bool hasTarget;
    Atom target = resolvedTarget(&hasTarget);
    if (hasTarget && isNullAtom(target))
        return;
    // An index past the end appends a new item made for the target.
    if (index >= count()) {
        if (!appendCreatedItem(target, value))
            return;
        index = count() - 1;
    }
    // Attributes, text and non-XML values are assigned as strings.
    XMLObject* v = XMLObject::fromAtom(value);
    XMLListObject* vList = fromAtom(value);
    if ((vList && vList->count() == 1 && isAttributeOrText(vList->nodeAt(0))) || (!v && !vList)
        || (v && isAttributeOrText(v->node()))) {
        value = xmlValueToString(c, value)->toAtom();
        v = nullptr;
        vList = nullptr;
    }
    XMLObject* item = _getAt(index);
    E4XNode* node = item->node();
    E4XNode* parent = node->getParent();
    // An attribute item takes the value as its text.
    if (node->getKind() == E4XNode::kAttribute) {
        Multiname name;
        node->fetchName(name, item->publicNamespace());
        if (!parent) {
            node->setValue(xmlValueToString(c, value));
            return;
        }
        XMLObject* parentObject = item->parentObject();
        parentObject->putName(name, value);
        XMLListObject* found = parentObject->getName(name);
        if (found->count() > 0)
            m_items.set(index, bareAtom(found->nodeAt(0)));
        return;
    }
    // A list value replaces the item (and its node in the parent) by its items.
    if (vList) {
        XMLListObject* items = create(listClass(), kNullObjectAtom, nullptr, vList->count());
        for (uint32_t k = 0; k < vList->count(); ++k)
            items->m_items.append(vList->m_items.get(k));
        uint32_t n = items->count();
        if (parent) {
            int32_t j = node->childIndex();
            XMLObject* parentObject = item->parentObject();
            parentObject->replaceValue(uint32_t(j), items->atom(), kUndefinedAtom);
            bool notifying = isNotifying(parent);
            for (uint32_t k = 0; k < n; ++k) {
                E4XNode* placed = parent->childAt(uint32_t(j) + k);
                items->m_items.set(k, bareAtom(placed));
                if (!notifying)
                    continue;
                if (k > 0)
                    sendChildNotification(parentObject, parent, ConstantString::NodeAdded, item->wrapAtom(placed), nullptr);
                else if (placed != node)
                    sendChildNotification(parentObject, parent, ConstantString::NodeChanged, item->wrapAtom(placed), node);
            }
        }
        removeItem(index);
        for (uint32_t k = 0; k < n; ++k)
            insertItem(index + k, items->m_items.get(k));
        return;
    }
    // An XML value, or any value over a text-like item, replaces the item.
    if (v || node->isKind(E4XNode::kCharacterData)) {
        if (parent) {
            int32_t j = node->childIndex();
            XMLObject* parentObject = item->parentObject();
            parentObject->replaceValue(uint32_t(j), value, kUndefinedAtom);
            value = item->wrapAtom(parent->childAt(uint32_t(j)));
            sendChildNotification(parentObject, parent, ConstantString::NodeAdded, value, nullptr);
        }
        if (!XMLObject::fromAtom(value))
            value = XMLClass::of(toplevel())->toXML(value)->atom();
        m_items.set(index, value);
        return;
    }
    // Otherwise the value replaces the element's children.
    Multiname any;
    item->putName(any, value);
}

} // namespace qorex
