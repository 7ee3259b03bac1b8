#pragma once
// The native classes of zolvo.display::Stage, for the generated bindings
// (which name them inside namespace qorex).

#include "player/display/script/objects/DisplayObjectNatives.h"
#include "player/display/script/stage/StageObject.h"

namespace qorex {
using coreplayer::StageClass;
using coreplayer::StageObject;
} // namespace qorex
