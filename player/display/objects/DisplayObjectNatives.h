#pragma once
// The native classes of the zolvo.display object classes, for the generated
// bindings (which name them inside namespace qorex).

#include "player/display/objects/ContainerObject.h"
#include "player/display/objects/DisplayObject.h"
#include "player/display/objects/InteractiveObject.h"
#include "player/display/objects/MovieClipObject.h"
#include "player/display/objects/SimpleButtonObject.h"
#include "player/display/objects/SpriteObject.h"
#include "player/display/objects/TransformObject.h"
#include "render/raster/geom/ColorTransformNatives.h"
#include "render/raster/geom/Matrix3DNatives.h"
#include "player/display/text/TextSnapshotNatives.h"

namespace qorex {
using coreplayer::ContainerObject;
using coreplayer::DisplayObject;
using coreplayer::FrameLabelObject;
using coreplayer::InteractiveObject;
using coreplayer::MorphShapeObject;
using coreplayer::MovieClipObject;
using coreplayer::ShapeObject;
using coreplayer::SimpleButtonObject;
using coreplayer::SpriteObject;
using coreplayer::StaticTextObject;
using coreplayer::TimelineOnlyClass;
using coreplayer::TransformObject;
} // namespace qorex
