#pragma once
// API versions: a version index (0-54, with its marker unit in the block
// format's header) maps to an API version through the table of the core's
// series.

#include "vm/core/tvx/TvxFormat.h"

#include <cstdint>

namespace qorex {

constexpr int32_t kApiSeriesCount = 2;

// The API version of 'versionIndex' in 'series'; indexes outside 0-54 are clamped.
int32_t apiVersionFor(int32_t series, int32_t versionIndex);

} // namespace qorex
