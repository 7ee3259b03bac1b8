// A drawing list's owner is always a display node: its questions are the node's.

#include "player/display/drawinglist/DrawingListOwner.h"

#include "player/display/list/SObject.h"

#include <type_traits>

namespace coreplayer {

// A virtual member here would give every node a second vtable pointer.
static_assert(std::is_empty_v<DrawingListOwner>);

int32_t DrawingListOwner::movieVersion() const { return static_cast<const SObject*>(this)->movieVersion(); }

KKgc::GC* DrawingListOwner::collector() const { return static_cast<const SObject*>(this)->collector(); }

SObject* DrawingListOwner::ownerNode() { return static_cast<SObject*>(this); }

void DrawingListOwner::drawingChanged() { static_cast<SObject*>(this)->drawingChanged(); }

} // namespace coreplayer
