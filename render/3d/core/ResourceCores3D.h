#pragma once
// The core parts of every resource kind a 3D context makes: the textures,
// the program and the two buffer kinds.

#include "render/3d/core/BufferCores3D.h"
#include "render/3d/core/ProgramCore3D.h"
#include "render/3d/core/TextureCores3D.h"
