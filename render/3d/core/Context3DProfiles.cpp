/*
 * Translates profile codes to names and limit tiers through two parallel tables indexed by the
 * code, so both must keep the same order and length.
 */
#include "render/3d/core/Context3DProfiles.h"

namespace render {

namespace {

constexpr const char* kProfileNames[] = { "baselineConstrained", "baseline", "baselineExtended",
                                          "standardConstrained", "standard", "standardExtended" };
constexpr int32_t kTiers[] = { 0, 1, 1, 2, 3, 4 };

} // namespace

const char* contextProfileName(int32_t profile) { return profile >= 0 && profile <= 5 ? kProfileNames[profile] : nullptr; }

// The match is exact, case included: "standard" gives 4, "Standard" gives nothing.
std::optional<int32_t> contextProfileCode(std::string_view name)
{
    for (int32_t i = 0; i < 6; ++i)
        if (name == kProfileNames[i])
            return i;
    return std::nullopt;
}

int32_t contextProfileTier(int32_t profile) { return profile >= 0 && profile <= 5 ? kTiers[profile] : 1; }

} // namespace render
