#pragma once
// The native half of zolvo.display::DisplayObjectContainer: a list view of
// the children of its node. Indices are positions in the node's child list
// (through the node's child array, rebuilt when the list changed); adding,
// moving and removing go through the node operations, which send "added",
// "addedToStage", "removed" and "removedFromStage".

#include "player/display/script/objects/InteractiveObject.h"

#include <cstdint>
#include <vector>

namespace coreplayer {

class TextSnapshotObject;

class ContainerObject : public InteractiveObject {
public:
    using InteractiveObject::InteractiveObject;

    // 'object' when it is a container, else null.
    static ContainerObject* castContainer(EventDispatcherObject* object);

    // ---- Natives ----
    DisplayObject* addChild(DisplayObject* child);
    DisplayObject* addChildAt(DisplayObject* child, int32_t index);
    DisplayObject* removeChild(DisplayObject* child);
    DisplayObject* removeChildAt(int32_t index);
    void removeChildren(int32_t beginIndex, int32_t endIndex);
    DisplayObject* getChildAt(int32_t index);
    int32_t getChildIndex(DisplayObject* child);
    void setChildIndex(DisplayObject* child, int32_t index);
    DisplayObject* getChildByName(qorex::String* name);
    int32_t get_numChildren();
    bool contains(DisplayObject* child);
    void swapChildrenAt(int32_t index1, int32_t index2);
    void swapChildren(DisplayObject* child1, DisplayObject* child2);
    // Stops every clip of the subtree, the container included, children
    // before their parents; subtrees the running code may not access are skipped.
    void stopAllMovieClips();
    // Sends the container, when it is a MovieClip, and then every container
    // of its subtree, parents before children, to frame "1" and stops it: a
    // button's state object starts over each time the button shows it.
    void rewindMovieClips();
    bool get_tabChildren();
    // "tabChildrenChange" (bubbling) when the value changes.
    void set_tabChildren(bool value);
    void set_mouseChildren(bool value) { setPointerFlag(kMouseChildren, value); }
    // A new snapshot of the static text of the container's timeline clip,
    // anchored at the root of its display list; null when none can be made.
    TextSnapshotObject* get_textSnapshot();
    // The display objects whose own shapes lie under the stage point
    // (truncated to whole pixels) in the container's subtree, in drawing
    // order; those the running code may not access are left out, or make
    // the second answer true (ContainerHits.cpp).
    qorex::OxmObject* getObjectsUnderPoint(qorex::OxmObject* point);
    bool areInaccessibleObjectsUnderPoint(qorex::OxmObject* point);

private:
    // The display objects under 'point' (see getObjectsUnderPoint), all of them.
    std::vector<DisplayObject*> objectsUnderPoint(qorex::OxmObject* point);
    // The child count, the child array rebuilt first when stale; 0 without a node.
    int32_t childCount();
    // RangeError 2006 unless 0 <= index < count (<= count with 'appending').
    void checkIndex(int32_t index, bool appending);
    // The position of 'node' in the child list, -1 when it is not a child.
    int32_t indexOfNode(const SObject* node) const;
    // ArgumentError 2025 when 'child' is not a child; its position otherwise.
    int32_t requireChildIndex(DisplayObject* child);
    // Takes the child out with its events and drops the subtree's caches.
    void removeNode(SObject* node);
    // Moves a child of this container to 'index' without events.
    void moveChild(SObject* node, int32_t index);
};

} // namespace coreplayer
