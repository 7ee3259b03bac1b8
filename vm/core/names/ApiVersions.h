#pragma once
// API versions: a version index (0-54) maps to an API version through the
// table of the core's series. A versioned name in a bytecode block ends
// with one marker unit U+E294 + index.

#include <cstdint>

namespace qorex {

constexpr int32_t kApiVersionCount = 55;
constexpr int32_t kApiSeriesCount = 2;
constexpr int32_t kMaxApiVersion = 54;
constexpr char16_t kVersionMarkerFirst = 0xE294;
constexpr char16_t kVersionMarkerLast = kVersionMarkerFirst + kApiVersionCount - 1;   // U+E2CA

// The API version of 'versionIndex' in 'series'; indexes outside 0-54 are clamped.
int32_t apiVersionFor(int32_t series, int32_t versionIndex);

constexpr bool isVersionMarker(char16_t unit) { return unit >= kVersionMarkerFirst && unit <= kVersionMarkerLast; }

} // namespace qorex
