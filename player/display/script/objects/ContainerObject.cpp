/*
 * Implements child access and editing directly on the bound node's child list, with ofNode mapping
 * nodes back to display objects, so no second list has to be kept in step. Edits validate their
 * arguments first, then go through removeNode, moveChild or addToParentAt, and raiseTreeEdit
 * receives the result code. Lookups by position need a current child array; childCount rebuilds a
 * stale one, which is why checkIndex or childCount runs before childAt.
 */
#include "player/display/script/objects/ContainerObject.h"

#include "gc/roots/GCRoot.h"
#include "player/display/list/DisplayList.h"
#include "player/display/character/SCharacter.h"
#include "player/display/list/SObject.h"
#include "player/display/text/TextSnapshot.h"
#include "player/display/script/objects/MovieClipObject.h"
#include "player/display/script/text/TextSnapshotNatives.h"
#include "player/display/timeline/NodeTimeline.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace coreplayer {

using namespace qorex;

ContainerObject* ContainerObject::castContainer(EventDispatcherObject* object)
{
    // The static cast is valid only after isDisplayObject has answered true; a null or other
    // object becomes null here, and the dynamic cast passes null through.
    DisplayObject* display = object && object->isDisplayObject() ? static_cast<DisplayObject*>(object) : nullptr;
    return dynamic_cast<ContainerObject*>(display);
}

int32_t ContainerObject::childCount()
{
    SObject* n = node();
    if (!n)
        return 0;
    if (!n->childArrayValid())
        n->buildChildArray();
    return n->childCount();
}

void ContainerObject::checkIndex(int32_t index, bool appending)
{
    // Asking for the count also refreshes the child array, so callers may use childAt right after
    // this check. With 3 children, indices 0 to 2 pass, and 3 passes only when appending.
    const int32_t count = childCount();
    if (index < 0 || index > count || (!appending && index == count))
        top()->throwRangeError(kIndexOutOfBounds);
}

int32_t ContainerObject::indexOfNode(const SObject* child) const
{
    int32_t i = 0;
    // Follows the sibling links instead of the child array, so the answer is right even while that
    // array is stale. The cost grows with the number of children.
    for (SObject* c = node() ? node()->firstChild() : nullptr; c; c = c->nextSibling(), ++i) {
        if (c == child)
            return i;
    }
    return -1;
}

int32_t ContainerObject::requireChildIndex(DisplayObject* child)
{
    requireArgument(child, "child");
    // A child that has no node cannot be in the list, so it raises the same error as a stranger.
    const int32_t index = child->node() ? indexOfNode(child->node()) : -1;
    if (index < 0)
        top()->throwArgumentError(kNotAChild);
    return index;
}

void ContainerObject::removeNode(SObject* child)
{
    raiseTreeEdit(int32_t(DisplayList::removeChildNode(child->player(), child, true)));
    child->freeCacheTree(true);
}

void ContainerObject::moveChild(SObject* child, int32_t index) { raiseTreeEdit(int32_t(child->addToParentAt(node(), index, false))); }

// ---- Adding ----

DisplayObject* ContainerObject::addChild(DisplayObject* child)
{
    if (!node())
        return nullptr;
    requireArgument(child, "child");
    // The count includes the child itself when it is already held: re-adding A to A, B, C passes
    // index 3.
    return addChildAt(child, childCount());
}

DisplayObject* ContainerObject::addChildAt(DisplayObject* child, int32_t index)
{
    if (!node())
        return nullptr;
    requireArgument(child, "child");
    if (child->isStage())
        top()->throwArgumentError(kChildIsStage);
    if (child == this)
        top()->throwArgumentError(kChildIsSelf);
    // Index 0 is in range even for an empty container, so it needs no check.
    if (index != 0)
        checkIndex(index, true);
    SObject* own = node();
    SObject* childNode = child->node();
    if (!own || !childNode)
        return child;
    // Making an ancestor a child of its own descendant would close a loop in the tree. The walk
    // can start at the parent because the container itself was refused above.
    for (SObject* a = own->parent(); a; a = a->parent()) {
        if (a == childNode)
            top()->throwArgumentError(int32_t(TreeEdit::kChildOfOwnSubtree));
    }
    // Re-adding a held child only moves it.
    const bool moving = childNode->parent() == own && !(childNode->flags() & SObject::kDetached);
    // The last argument is true for a real addition and false for a move, as in moveChild, so a
    // child that is merely reordered is not announced as added. A node flagged kDetached counts as
    // a new addition even if its parent link still points here.
    raiseTreeEdit(int32_t(childNode->addToParentAt(own, index, !moving)));
    return child;
}

// ---- Removing ----

DisplayObject* ContainerObject::removeChild(DisplayObject* child)
{
    if (!node())
        return nullptr;
    // Called for its errors only: null and objects that are not direct children are refused before
    // anything is removed.
    requireChildIndex(child);
    removeNode(child->node());
    return child;
}

DisplayObject* ContainerObject::removeChildAt(int32_t index)
{
    if (!node())
        return nullptr;
    checkIndex(index, false);
    SObject* child = node()->childAt(index);
    DisplayObject* object = ofNode(child);
    if (!object)
        return nullptr;
    // Checked before the removal, so an error raised here leaves the child in place.
    requireAccessTo(*object, "removeChildAt");
    removeNode(child);
    return object;
}

void ContainerObject::removeChildren(int32_t beginIndex, int32_t endIndex)
{
    const int32_t count = childCount();
    // INT_MAX as the end means through the last child and is exempt from the upper bound. With 3
    // children, 0 to 2 is accepted, 0 to 3 raises the error, and 5 to INT_MAX passes but selects
    // nothing.
    if (beginIndex < 0 || endIndex < 0 || endIndex < beginIndex || (endIndex != INT_MAX && endIndex >= count))
        top()->throwRangeError(kIndexOutOfBounds);
    // The nodes to remove are fixed before the first removal's listeners run.
    std::vector<SObject*> taken;
    int32_t i = 0;
    for (SObject* c = node() ? node()->firstChild() : nullptr; c && i <= endIndex; c = c->nextSibling(), ++i) {
        if (i >= beginIndex)
            taken.push_back(c);
    }
    if (taken.empty())
        return;
    // The vector's buffer is ordinary heap memory, so it is registered as a root to keep the nodes
    // alive while removals run script. The root covers this exact address and size, so the vector
    // must not grow from here on.
    KKgc::GCRoot root(gc(), taken.data(), taken.size() * sizeof(SObject*));
    for (SObject* child : taken) {
        // A listener of an earlier removal may already have taken this node out, so its state is
        // tested again just before use.
        if (child->parent() && !(child->flags() & SObject::kDetached))
            removeNode(child);
    }
}

// ---- Finding ----

DisplayObject* ContainerObject::getChildAt(int32_t index)
{
    if (!node())
        return nullptr;
    checkIndex(index, false);
    DisplayObject* object = ofNode(node()->childAt(index));
    if (object)
        requireAccessTo(*object, "getChildAt");
    return object;
}

int32_t ContainerObject::getChildIndex(DisplayObject* child) { return node() ? requireChildIndex(child) : 0; }

DisplayObject* ContainerObject::getChildByName(String* name)
{
    requireArgument(name, "name");
    StringUtf8Copy text(name);
    // Built with the explicit length, so a name containing a zero character is compared whole.
    const std::string wanted(text.data(), size_t(text.length()));
    for (SObject* c = node() ? node()->firstChild() : nullptr; c; c = c->nextSibling()) {
        if (c->name() != wanted)
            continue;
        // The first node with the name decides: if it has no display object the answer is null,
        // and later nodes of the same name are not tried.
        DisplayObject* object = ofNode(c);
        if (object)
            requireAccessTo(*object, "getChildByName");
        return object;
    }
    return nullptr;
}

int32_t ContainerObject::get_numChildren() { return childCount(); }

bool ContainerObject::contains(DisplayObject* child)
{
    requireArgument(child, "child");
    SObject* own = node();
    return own && child->node() && child->node()->isDescendantOf(own);
}

// ---- Reordering ----

void ContainerObject::setChildIndex(DisplayObject* child, int32_t index)
{
    if (!node())
        return;
    requireArgument(child, "child");
    // The range is checked before membership, so a bad index is reported first when the object is
    // also not a child.
    checkIndex(index, false);
    const int32_t now = requireChildIndex(child);
    if (now != index)
        moveChild(child->node(), index);
}

void ContainerObject::swapChildrenAt(int32_t index1, int32_t index2)
{
    if (!node())
        return;
    checkIndex(index1, false);
    checkIndex(index2, false);
    // Both nodes are fetched before either moves, because the first move shifts positions.
    // Swapping 0 and 2 in A, B, C, D moves A to 2, giving B, C, A, D, then C to 0, giving C, B, A,
    // D.
    SObject* first = node()->childAt(index1);
    SObject* second = node()->childAt(index2);
    if (!first || !second || first == second)
        return;
    moveChild(first, index2);
    moveChild(second, index1);
}

void ContainerObject::swapChildren(DisplayObject* child1, DisplayObject* child2)
{
    if (!node())
        return;
    const int32_t index1 = requireChildIndex(child1);
    const int32_t index2 = requireChildIndex(child2);
    if (index1 == index2)
        return;
    // Both indices were taken before this move and stay the right targets, in whichever order the
    // two children stood.
    moveChild(child1->node(), index2);
    moveChild(child2->node(), index1);
}

// ---- Clips ----

void ContainerObject::rewindMovieClips()
{
    if (auto* clip = dynamic_cast<MovieClipObject*>(this))
        clip->gotoAndStop(core()->strings().internStringLatin1("1")->toAtom(), nullptr);
    // By index over the live list: a frame script may change it.
    for (int32_t i = 0; node() && i < childCount(); ++i) {
        // The childCount call in the loop condition has just refreshed the array, so childAt reads
        // the current list. Nodes without a container object are passed over.
        if (auto* child = dynamic_cast<ContainerObject*>(ofNode(node()->childAt(i))))
            child->rewindMovieClips();
    }
}

void ContainerObject::stopAllMovieClips()
{
    SObject* start = node();
    if (!start)
        return;
    PlayerCodeContext* running = top()->currentCodeContext();
    // Depth first with an explicit stack of child indices.
    std::vector<int32_t> stack {0};
    // The stack holds one entry for each level from the start node down to current: the index of
    // the next child to visit there.
    SObject* current = start;
    while (!stack.empty()) {
        const int32_t index = stack.back();
        stack.pop_back();
        if (!current->childArrayValid())
            current->buildChildArray();
        if (index >= current->childCount()) {
            // All children of current are done, so it is stopped after them. Its own entry was
            // popped above and not pushed back, which leaves the parent's next index on top.
            if (DisplayObject* object = ofNode(current))
                object->stopClip();
            if (current == start)
                break;
            current = current->parent();
            continue;
        }
        // The resume position is saved before descending. For a leaf followed by an empty
        // container, the stack goes from 0 to 1, then to 2 with 0 above it, and back to 2, where
        // the start node itself is stopped.
        stack.push_back(index + 1);
        SObject* child = current->childAt(index);
        DisplayObject* object = ofNode(child);
        if (!object || !mayAccess(running, object->origin()))
            continue;
        if (castContainer(object)) {
            stack.push_back(0);
            current = child;
        } else {
            object->stopClip();
        }
    }
}

// ---- tabChildren ----

bool ContainerObject::get_tabChildren() { return node() && clipBoolean("tabChildren", true); }

void ContainerObject::set_tabChildren(bool value)
{
    // Read before the store, since afterwards the old value is gone and an unchanged setting could
    // not be told from a change.
    const bool before = get_tabChildren();
    legacyMembers().tabChildren = value ? 1 : 0;
    if (before != value)
        dispatchChange("tabChildrenChange");
}

TextSnapshotObject* ContainerObject::get_textSnapshot()
{
    SObject* node = this->node();
    if (!node || node->characterType() == kCharTextLine)
        return nullptr;
    // Prefers the display node of the node's timeline and falls back to the node itself when there
    // is no timeline or it has no display node.
    SObject* clip = node->timeline() && node->timeline()->displayNode() ? node->timeline()->displayNode() : node;
    TextSnapshot* record = TextSnapshot::create(node->player(), clip, TextSnapshot::Mode::Tv3, TextSnapshot::anchorFor(clip));
    return record ? TextSnapshotObject::create(top(), record) : nullptr;
}

} // namespace coreplayer
