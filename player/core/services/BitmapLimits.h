#pragma once
// The size limits of bitmaps by content version.

#include <cstdint>

namespace coreplayer {

inline constexpr int32_t kLargeBitmapSide = 107374182;

// The largest width (and height) for content of version 'v'.
int32_t maxBitmapSideForVersion(int v);
// Whether a width × height bitmap may be made by content of version 'v'.
bool bitmapSizeValidForVersion(int v, int64_t width, int64_t height);

} // namespace coreplayer
