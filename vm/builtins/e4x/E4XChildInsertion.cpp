// Insertion and replacement of an element's children. Every check that can
// raise runs before the children change, so a refused call leaves them as
// they were.

#include "vm/builtins/e4x/E4XNodeLists.h"
#include "vm/builtins/e4x/E4XValueNodes.h"
#include "vm/builtins/e4x/ElementE4XNode.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"

#include <algorithm>

namespace qorex {

// Walks from this element up to the root and throws when it meets the node, so an element can go
// neither into itself nor into its own descendants. Other kinds have no children and cannot close
// a cycle; null passes.
void ElementE4XNode::checkCycle(OxmCore* core, const E4XNode* node) const
{
    if (!node || node->getKind() != kElement)
        return;
    for (const E4XNode* e = this; e; e = e->getParent()) {
        if (e == node)
            CoreErrors::of(core).throwErrorV(BuiltinClassId::TypeError, kCyclicalLoopError);
    }
}

void ElementE4XNode::insertChildren(OxmCore* core, uint32_t index, E4XNode* const* items, uint32_t count)
{
    if (count == 0)
        return;
    // All items are checked before the first is linked: a cycle in the third item must not leave
    // the first two inserted.
    for (uint32_t i = 0; i < count; ++i)
        checkCycle(core, items[i]);
    makeChildList();
    childList()->items().ensureCapacity(childCount(), count);
    // An index past the end appends: with 2 children, index 9 becomes 2 and the items land at 2, 3
    // and so on.
    index = std::min(index, childCount());
    for (uint32_t i = 0; i < count; ++i) {
        items[i]->setParent(this);
        insertChildAt(index + i, items[i]);
    }
}

void ElementE4XNode::insertChild(OxmCore* core, uint32_t index, E4XNode* node)
{
    // This check must come before the empty slot is opened. If only the one in replaceChild ran,
    // its throw would leave a null child behind.
    checkCycle(core, node);
    index = std::min(index, childCount());
    insertChildAt(index, nullptr);
    replaceChild(core, index, node);
}

void ElementE4XNode::insertText(OxmCore* core, uint32_t index, String* text)
{
    index = std::min(index, childCount());
    insertChildAt(index, nullptr);
    replaceChildWithText(core, index, text);
}

// Returns a position that setChildAt can fill. With 2 children, index 1 stays 1, while index 7
// appends a null slot and gives 2.
uint32_t ElementE4XNode::positionForReplace(uint32_t index)
{
    uint32_t count = childCount();
    if (index < count)
        return index;
    makeChildList();
    childList()->items().add(nullptr);
    return count;
}

E4XNode* ElementE4XNode::storeReplacement(uint32_t index, bool inRange, E4XNode* node)
{
    E4XNode* old = inRange ? childAt(index) : nullptr;
    // The old child loses its parent before the new one gets it. When a child replaces itself,
    // this order leaves it linked to this element.
    if (old)
        old->setParent(nullptr);
    node->setParent(this);
    setChildAt(index, node);
    return old;
}

E4XNode* ElementE4XNode::replaceChild(OxmCore* core, uint32_t index, E4XNode* node)
{
    // An attribute cannot be a child, so its value goes in as a new text node and the attribute
    // stays with its own element.
    if (node->getKind() == kAttribute)
        return replaceChildWithText(core, index, node->getValue());
    checkCycle(core, node);
    bool inRange = index < childCount();
    return storeReplacement(positionForReplace(index), inRange, node);
}

E4XNode* ElementE4XNode::replaceChildWithText(OxmCore* core, uint32_t index, String* text)
{
    bool inRange = index < childCount();
    uint32_t position = positionForReplace(index);
    return storeReplacement(position, inRange, TextE4XNode::create(core, this, text ? text : CoreStrings::of(core).emptyString()));
}

void ElementE4XNode::replaceChildWithList(OxmCore* core, uint32_t index, E4XNode* const* items, uint32_t count)
{
    // insertChildren checks again, but by then the old child is detached; checking here keeps it
    // in place when an item is refused.
    for (uint32_t i = 0; i < count; ++i)
        checkCycle(core, items[i]);
    uint32_t position = std::min(index, childCount());
    // At the end of the list there is nothing to detach and the items are appended. For children
    // a, b, c, index 1 and items x, y the result is a, x, y, c; with no items b is just removed.
    detachChildAt(position);
    insertChildren(core, position, items, count);
}

} // namespace qorex
