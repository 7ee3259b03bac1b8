// Whole-subtree operations: copy, comparison, disposal and sizes. Each
// recursion step checks the native stack (Error 1023 past the limit).

#include "gc/collector/GCPageHeader.h"
#include "vm/builtins/e4x/E4XNameRecord.h"
#include "vm/builtins/e4x/E4XNamespaces.h"
#include "vm/builtins/e4x/E4XValueNodes.h"
#include "vm/builtins/e4x/ElementE4XNode.h"
#include "vm/builtins/e4x/XMLSettings.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

namespace qorex {

E4XNode* E4XNode::deepCopy(OxmCore* core, const XMLSettings& settings) const
{
    // A value node copies its value; an element its name first.
    core->stackOverflowCheck();
    uint32_t kind = getKind();
    if (kind != kElement) {
        E4XNode* copy = newE4XValueNode(core, kind, nullptr, getValue());
        if (String* name = localName())
            copy->storeName(core, name, nameNamespace());
        return copy;
    }
    ElementE4XNode* copy = ElementE4XNode::create(core, nullptr);
    if (String* name = localName())
        copy->storeName(core, name, nameNamespace());
    // Then its namespaces, attributes and children (less the comments and
    // processing instructions the settings ignore).
    for (uint32_t i = 0, n = namespaceCount(); i < n; ++i)
        copy->addNamespace(static_cast<const ElementE4XNode*>(this)->namespaceAt(i));
    for (uint32_t i = 0, n = attributeCount(); i < n; ++i) {
        E4XNode* attribute = attributeAt(i)->deepCopy(core, settings);
        attribute->setParent(copy);
        copy->addAttribute(attribute);
    }
    for (uint32_t i = 0, n = childCount(); i < n; ++i) {
        E4XNode* child = childAt(i);
        if ((settings.ignoreComments && child->getKind() == kComment)
            || (settings.ignoreProcessingInstructions && child->getKind() == kProcessingInstruction))
            continue;
        copy->appendNode(child->deepCopy(core, settings));
    }
    return copy;
}

static bool sameQualifiedName(const E4XNode* a, const E4XNode* b)
{
    if (!String::equalsNullable(a->localName(), b->localName()))
        return false;
    Namespace* na = a->nameNamespace();
    Namespace* nb = b->nameNamespace();
    if (!na || !nb)
        return (!na || hasEmptyURI(na)) && (!nb || hasEmptyURI(nb));
    return urisEqual(na, nb);
}

bool E4XNode::deepEquals(OxmCore* core, const E4XNode* other) const
{
    core->stackOverflowCheck();
    // Kind, name, counts and value must agree.
    if (this == other)
        return true;
    if (!other || getKind() != other->getKind() || !sameQualifiedName(this, other))
        return false;
    uint32_t attributes = attributeCount();
    uint32_t children = childCount();
    if (attributes != other->attributeCount() || children != other->childCount())
        return false;
    if (!String::equalsNullable(getValue(), other->getValue()))
        return false;
    // Attributes in any order,
    for (uint32_t i = 0; i < attributes; ++i) {
        bool found = false;
        for (uint32_t j = 0; j < attributes && !found; ++j)
            found = attributeAt(i)->deepEquals(core, other->attributeAt(j));
        if (!found)
            return false;
    }
    // children in order.
    for (uint32_t i = 0; i < children; ++i) {
        if (!childAt(i)->deepEquals(core, other->childAt(i)))
            return false;
    }
    return true;
}

void E4XNode::dispose(OxmCore*) { }

void ElementE4XNode::dispose(OxmCore* core)
{
    core->stackOverflowCheck();
    for (uint32_t i = 0, n = attributeCount(); i < n; ++i)
        attributeAt(i)->dispose(core);
    for (uint32_t n = childCount(); n > 0; --n) {
        E4XNode* child = childAt(n - 1);
        child->dispose(core);
        detachChildAt(n - 1);
    }
    clearChildren();
}

size_t E4XNode::bytesUsed(OxmCore*) const
{
    size_t bytes = KKgc::pageHeaderOf(this)->itemSize;
    if (E4XNameRecord* record = nameRecord())
        bytes += record->bytesUsed();
    else if (String* name = localName())
        bytes += name->bytesUsed();
    return bytes;
}

size_t E4XNode::treeBytesUsed(OxmCore* core) const
{
    const E4XNode* root = this;
    while (root->getParent())
        root = root->getParent();
    return root->bytesUsed(core);
}

size_t ElementE4XNode::bytesUsed(OxmCore* core) const
{
    core->stackOverflowCheck();
    size_t bytes = E4XNode::bytesUsed(core);
    for (uint32_t i = 0, n = namespaceCount(); i < n; ++i)
        bytes += namespaceAt(i)->bytesUsed();
    for (uint32_t i = 0, n = attributeCount(); i < n; ++i)
        bytes += attributeAt(i)->bytesUsed(core);
    for (uint32_t i = 0, n = childCount(); i < n; ++i)
        bytes += childAt(i)->bytesUsed(core);
    return bytes;
}

} // namespace qorex
