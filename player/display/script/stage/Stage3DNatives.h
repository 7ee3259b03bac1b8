#pragma once
// The native class of zolvo.display::Stage3D, for the generated bindings
// (which name it inside namespace qorex).

#include "player/display/script/stage/Stage3DObject.h"

namespace qorex {
using coreplayer::Stage3DObject;
} // namespace qorex
