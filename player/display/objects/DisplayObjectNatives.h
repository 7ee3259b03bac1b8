#pragma once
// The native classes of the zolvo.display object classes, for the generated
// bindings (which name them inside namespace qorex).

#include "player/display/objects/ContainerObject.h"
#include "player/display/objects/DisplayObject.h"
#include "player/display/objects/InteractiveObject.h"
#include "player/display/objects/SpriteObject.h"
#include "player/display/text/TextSnapshotNatives.h"

namespace qorex {
using coreplayer::ContainerObject;
using coreplayer::DisplayObject;
using coreplayer::InteractiveObject;
using coreplayer::ShapeObject;
using coreplayer::SpriteObject;
} // namespace qorex
