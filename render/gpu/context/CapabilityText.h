#pragma once
// The capability report of a platform context (the fields, the detected
// modes, both sample-mode tables, the configuration chosen per level) and
// the text form of a capability override.

#include "render/gpu/context/GlPlatformContext.h"

#include <string>
#include <string_view>

namespace render {

// "key=value" pairs separated by commas: version=M.N, mask=PART+PART...,
// add=NAME+NAME..., max=SIZE, pow2=0|1, stencilclip=0|1, supersampling=0|1,
// offscreenms=0|1. False
// with 'error' set on an unknown key or a bad value.
bool parseCapabilityOverride(std::string_view text, CapabilityOverride& out, std::string& error);

// One "name value" line per capability field, then the modes, the two
// tables and the chosen configurations (render mode "gpu").
std::string describeCapabilities(GlPlatformContext& platform);

} // namespace render
