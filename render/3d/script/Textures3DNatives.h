#pragma once
// The native classes of zolvo.display3D.textures' TextureBase, Texture,
// CubeTexture and RectangleTexture, for the generated bindings (which name
// them inside namespace qorex).

#include "render/3d/script/Texture3DObjects.h"

namespace qorex {
using coreplayer::Texture3DClass;
using coreplayer::Texture3DObject;
using coreplayer::TextureBase3DClass;
using coreplayer::TextureBase3DObject;
using coreplayer::TextureCube3DClass;
using coreplayer::TextureCube3DObject;
using coreplayer::TextureRectangle3DClass;
using coreplayer::TextureRectangle3DObject;
} // namespace qorex
