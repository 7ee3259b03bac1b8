#pragma once
// The native classes of zolvo.display3D::IndexBuffer3D and VertexBuffer3D,
// for the generated bindings (which name them inside namespace qorex).

#include "render/3d/script/Buffer3DObjects.h"

namespace qorex {
using coreplayer::IndexBuffer3DClass;
using coreplayer::IndexBuffer3DObject;
using coreplayer::VertexBuffer3DClass;
using coreplayer::VertexBuffer3DObject;
} // namespace qorex
