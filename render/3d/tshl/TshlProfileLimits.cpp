/*
 * Holds the limits table, proves at compile time that it fits the fixed per-register tables, and
 * hands out records by number.
 */
#include "render/3d/tshl/TshlProfileLimits.h"

namespace render {

namespace {

// Values follow the field order of TshlLimits; records 0 and 1 differ only in temporaries, 7
// against 8.
constexpr TshlProfileLimits kLimits = { {
    {8, 128, 28, 7, 8, 8, 1, 0, 200, 0},
    {8, 128, 28, 8, 8, 8, 1, 0, 200, 0},
    {8, 250, 64, 26, 8, 8, 1, 0, 1024, 4},
    {8, 250, 64, 26, 10, 16, 4, 1, 1024, 4},
    {16, 250, 200, 26, 10, 16, 4, 1, 2048, 4},
} };

constexpr bool withinBounds()
{
    // Raising an entry past its bound stops the build until the bound grows too; depthOutputs and
    // maxTokens are not compared.
    for (const TshlLimits& l : kLimits)
        if (l.attributes > TshlRegisterBounds::kAttributes || l.vertexConstants > TshlRegisterBounds::kConstants
            || l.fragmentConstants > TshlRegisterBounds::kConstants || l.temporaries > TshlRegisterBounds::kTemporaries
            || l.varyings > TshlRegisterBounds::kVaryings || l.samplers > TshlRegisterBounds::kSamplers
            || l.colourOutputs > TshlRegisterBounds::kColourOutputs || l.maxNesting > TshlRegisterBounds::kNesting)
            return false;
    return true;
}
static_assert(withinBounds(), "the per-register tables hold every record's registers");

} // namespace

const TshlProfileLimits& tshlProfileLimits() { return kLimits; }

const TshlLimits& tshlLimits(int32_t record) { return kLimits[record >= 0 && record <= 4 ? record : 1]; }

} // namespace render
