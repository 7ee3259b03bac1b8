#include "vm/builtins/e4x/ElementE4XNode.h"

#include "gc/collector/GC.h"
#include "vm/builtins/e4x/E4XNameRecord.h"
#include "vm/builtins/e4x/E4XNodeAllocation.h"
#include "vm/builtins/e4x/E4XNodeLists.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace qorex {

using KKgc::GC;

ElementE4XNode* ElementE4XNode::create(OxmCore* core, E4XNode* parent)
{
    return new (core->gc(), kE4XNodeAllocFlags) ElementE4XNode(parent);
}

bool ElementE4XNode::gcTrace(GC* gc, size_t cursor)
{
    E4XNode::gcTrace(gc, cursor);
    gc->markPointer(m_attributes);
    gc->markPointer(m_namespaces);
    gc->markPointer(reinterpret_cast<const void*>(m_children & ~kInlineChildTag));
    return false;
}

// ---- Attributes and declarations. ----

uint32_t ElementE4XNode::attributeCount() const
{
    return m_attributes ? m_attributes->items().length() : 0;
}

E4XNode* ElementE4XNode::attributeAt(uint32_t index) const
{
    return index < attributeCount() ? m_attributes->items().get(index) : nullptr;
}

void ElementE4XNode::addAttribute(E4XNode* attribute)
{
    if (!m_attributes)
        GC::writeBarrier(gc(), this, &m_attributes, E4XNodeList::create(gc(), 1));
    m_attributes->items().add(attribute);
}

void ElementE4XNode::removeAttributeAt(uint32_t index) { m_attributes->items().removeAt(index); }

void ElementE4XNode::clearAttributes()
{
    GC::writeBarrier(gc(), this, &m_attributes, nullptr);
}

uint32_t ElementE4XNode::namespaceCount() const
{
    return m_namespaces ? m_namespaces->items().length() : 0;
}

Namespace* ElementE4XNode::namespaceAt(uint32_t index) const
{
    return index < namespaceCount() ? m_namespaces->items().get(index) : nullptr;
}

void ElementE4XNode::addNamespace(Namespace* ns)
{
    if (!m_namespaces)
        GC::writeBarrier(gc(), this, &m_namespaces, E4XNamespaceList::create(gc(), 1));
    m_namespaces->items().add(ns);
}

void ElementE4XNode::removeNamespaceAt(uint32_t index)
{
    if (index < namespaceCount())
        m_namespaces->items().removeAt(index);
}

void ElementE4XNode::clearNamespaces()
{
    GC::writeBarrier(gc(), this, &m_namespaces, nullptr);
}

// ---- Children. ----

E4XNodeList* ElementE4XNode::childList() const
{
    return (m_children & kInlineChildTag) ? nullptr : reinterpret_cast<E4XNodeList*>(m_children);
}

E4XNode* ElementE4XNode::inlineChild() const
{
    return (m_children & kInlineChildTag) ? reinterpret_cast<E4XNode*>(m_children & ~kInlineChildTag) : nullptr;
}

void ElementE4XNode::setChildrenWord(uintptr_t word)
{
    GC::writeBarrier(gc(), this, &m_children, reinterpret_cast<const void*>(word));
}

uint32_t ElementE4XNode::childCount() const
{
    if (m_children & kInlineChildTag)
        return 1;
    E4XNodeList* list = childList();
    return list ? list->items().length() : 0;
}

E4XNode* ElementE4XNode::childAt(uint32_t index) const
{
    if (E4XNode* child = inlineChild())
        return index == 0 ? child : nullptr;
    E4XNodeList* list = childList();
    return list && index < list->items().length() ? list->items().get(index) : nullptr;
}

void ElementE4XNode::clearChildren()
{
    setChildrenWord(0);
}

void ElementE4XNode::makeChildList()
{
    if (m_children && !(m_children & kInlineChildTag))
        return;
    E4XNode* child = inlineChild();
    E4XNodeList* list = E4XNodeList::create(gc(), child ? 2 : 1);
    if (child)
        list->items().add(child);
    setChildrenWord(reinterpret_cast<uintptr_t>(list));
}

void ElementE4XNode::setChildAt(uint32_t index, E4XNode* node)
{
    if (index == 0 && (m_children & kInlineChildTag)) {
        setChildrenWord(reinterpret_cast<uintptr_t>(node) | kInlineChildTag);
        return;
    }
    makeChildList();
    childList()->items().set(index, node);
}

void ElementE4XNode::insertChildAt(uint32_t index, E4XNode* node)
{
    makeChildList();
    childList()->items().insert(index, node);
}

void ElementE4XNode::removeChildAt(uint32_t index)
{
    makeChildList();
    KKgc::GCList<E4XNode>& items = childList()->items();
    if (index < items.length())
        items.removeAt(index);
}

void ElementE4XNode::appendNode(E4XNode* child)
{
    child->setParent(this);
    if (!m_children) {
        setChildrenWord(reinterpret_cast<uintptr_t>(child) | kInlineChildTag);
        return;
    }
    makeChildList();
    childList()->items().add(child);
}

// ---- Notification. ----

void ElementE4XNode::setNotification(OxmCore* core, Atom function, Namespace* publicNamespace)
{
    E4XNameRecord* record = nameRecord();
    if (!record) {
        Namespace* ns = nameNamespace();
        record = E4XNameRecord::create(gc(), localName(), ns ? ns : publicNamespace);
        attachNameRecord(record);
    }
    record->setNotification(core->gc(), function);
}

Atom ElementE4XNode::getNotification() const
{
    E4XNameRecord* record = nameRecord();
    return record ? record->notification() : kNullObjectAtom;
}

} // namespace qorex
