#pragma once
// The native classes of zolvo.display3D::Program3D, for the generated
// bindings (which name them inside namespace qorex).

#include "render/3d/script/Program3DObject.h"

namespace qorex {
using coreplayer::Program3DObject;
using coreplayer::Program3DClass;
} // namespace qorex
