#pragma once
// The native classes of the zolvo.display object classes, for the generated
// bindings (which name them inside namespace qorex).

#include "player/display/script/objects/ContainerObject.h"
#include "player/display/script/objects/DisplayObject.h"
#include "player/display/script/objects/InteractiveObject.h"
#include "player/display/script/objects/MovieClipObject.h"
#include "player/display/script/objects/SimpleButtonObject.h"
#include "player/display/script/objects/SpriteObject.h"
#include "player/display/script/objects/TransformObject.h"
#include "player/geom/script/ColorTransformNatives.h"
#include "player/geom/script/Matrix3DNatives.h"
#include "player/display/script/text/TextSnapshotNatives.h"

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
