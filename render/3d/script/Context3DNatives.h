#pragma once
// The native classes of zolvo.display3D::Context3D, for the generated
// bindings (which name them inside namespace qorex).

#include "render/3d/script/Context3DObject.h"

namespace qorex {
using coreplayer::Context3DObject;
using coreplayer::Context3DClass;
} // namespace qorex
