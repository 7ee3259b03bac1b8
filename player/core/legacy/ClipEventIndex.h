#pragma once
// The clip events an event-handler member of the older engine ("onPress",
// "onEnterFrame", ...) may stand for: the name's index in the engine's table
// of handler names is kept only when it passes this test, and is -1
// otherwise.

#include "legacy/objects/ClipEventNames.h"

namespace coreplayer {

using legacy::isClipEventIndex;

} // namespace coreplayer
