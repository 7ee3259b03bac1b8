#pragma once
// The native class of zolvo.display::Graphics, for the generated bindings
// (which name it inside namespace qorex).

#include "player/display/script/graphics/GraphicsObject.h"

namespace qorex {
using coreplayer::GraphicsObject;
} // namespace qorex
