#pragma once
// The numeric legacy display properties of a node read by index, in the
// legacy units: pixels, percent, degrees.

#include <cstdint>

namespace coreplayer {

class SObject;

// The TV1/TV2 action context running while a property is read: while one
// runs, scale and rotation come from the matrix itself.
struct LegacyActionContext {
    int32_t version = 0;
    // The context's movie has an ancestor movie of version 8 or later.
    bool version8Ancestor = false;
};

// 0, 1 position; 2, 3 scales; 6 alpha; 7 visible (1 or 0); 8, 9 width and
// height in the parent's space; 10 rotation in -180..180; 20, 21 the last
// pointer position in the node's space; 22 to 25 read 0, anything else 1.
double getDisplayProperty(SObject* node, int32_t index, const LegacyActionContext* running = nullptr);

} // namespace coreplayer
