#pragma once
// What a drawing list asks of the display node that shows it: the version
// of the node's movie (its bounds rules), the collector its path buffer
// allocates in, the node its bitmap fills are bound to, and a mark that the
// drawing changed. The display node is the one owner: it derives from this
// empty class and defines its members (player/display/list/DrawingListOwner.cpp),
// so the node carries no second vtable pointer. A list without an owner
// follows the rules of a node without a timeline.

#include <cstdint>

namespace KKgc {
class GC;
}

namespace coreplayer {

class SObject;

class DrawingListOwner {
public:
    // The version of an owner without a timeline, and of a list without an owner.
    static constexpr int32_t kNoTimelineVersion = 32;

    int32_t movieVersion() const;
    KKgc::GC* collector() const;
    // The node itself, for the bitmap references of copied fills.
    SObject* ownerNode();
    // The list's commands changed: the owner is redrawn and its caches refilled.
    void drawingChanged();

protected:
    DrawingListOwner() = default;
    ~DrawingListOwner() = default;
};

} // namespace coreplayer
