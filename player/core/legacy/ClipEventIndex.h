#pragma once
// The clip events an event-handler member of the older engine ("onPress",
// "onEnterFrame", ...) may stand for: the name's index in the engine's table
// of handler names is kept only when it passes this test, and is -1
// otherwise.

#include <cstdint>

namespace coreplayer {

// Indices 0 to 16 and 18; 17 and everything above 18 are no clip events.
constexpr bool isClipEventIndex(uint32_t index) { return index <= 16 || index == 18; }

} // namespace coreplayer
