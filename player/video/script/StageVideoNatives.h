#pragma once
// The native classes of zolvo.media::StageVideo, for the generated bindings
// (which name them inside namespace qorex).

#include "player/video/script/StageVideoObject.h"

namespace qorex {
using coreplayer::StageVideoObject;
} // namespace qorex
