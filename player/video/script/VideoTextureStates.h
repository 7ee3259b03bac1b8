#pragma once
// The texts a video texture's "renderState" event carries: the status of
// the render kind the video pipeline reports, and the name of its colour
// space by index.

#include <cstdint>

namespace coreplayer {

// "software" for kind 1, "accelerated" for kind 2, "unavailable" otherwise.
const char* videoTextureRenderStatus(int32_t kind);
// "BT.601", "BT.709", ... "Custom full range" for indices 2 to 22 that name
// one; "Unknown" for every other index.
const char* videoTextureColourSpace(uint32_t index);

} // namespace coreplayer
