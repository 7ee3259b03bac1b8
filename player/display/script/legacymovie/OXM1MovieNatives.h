#pragma once
// The native class of OXM1Movie, for the generated bindings (which name it
// inside namespace qorex).

#include "player/display/script/legacymovie/OXM1MovieObject.h"

namespace qorex {
using coreplayer::OXM1MovieObject;
} // namespace qorex
