#pragma once
// What a drawing list asks of the display node that shows it: the version
// of the node's movie (its bounds rules), the collector its path buffer
// allocates in, the node its bitmap fills are bound to, and a mark that the
// drawing changed. The display node implements it; a list without an owner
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

    virtual ~DrawingListOwner() = default;
    virtual int32_t movieVersion() const = 0;
    virtual KKgc::GC* collector() const = 0;
    // The node itself, for the bitmap references of copied fills.
    virtual SObject* ownerNode() = 0;
    // The list's commands changed: the owner is redrawn and its caches refilled.
    virtual void drawingChanged() = 0;
};

} // namespace coreplayer
