#pragma once
// The profiles of a 3D context: codes 0 to 5 in the order of their names,
// and the tier of limits each code uses (the program checks' limits record).

#include <cstdint>
#include <optional>
#include <string_view>

namespace render {

// "baselineConstrained", "baseline", "baselineExtended",
// "standardConstrained", "standard", "standardExtended" for 0 to 5; null
// for any other code.
const char* contextProfileName(int32_t profile);

// The code of a profile name, or nothing for an unknown name.
std::optional<int32_t> contextProfileCode(std::string_view name);

// Tiers 0, 1, 1, 2, 3, 4 for codes 0 to 5; any other code, the disposed
// placeholder's -1 included, uses tier 1.
int32_t contextProfileTier(int32_t profile);

// The largest texture edge a profile allows: 2048 below "baselineExtended"
// (the automatic choice -1 included), else 4096.
constexpr uint32_t contextProfileMaxTextureSize(int32_t profile) { return profile < 2 ? 2048 : 4096; }

} // namespace render
