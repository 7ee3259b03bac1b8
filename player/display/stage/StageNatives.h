#pragma once
// The native classes of zolvo.display::Stage, for the generated bindings
// (which name them inside namespace qorex).

#include "player/display/objects/DisplayObjectNatives.h"
#include "player/display/stage/StageObject.h"

namespace qorex {
using coreplayer::StageClass;
using coreplayer::StageObject;
} // namespace qorex
