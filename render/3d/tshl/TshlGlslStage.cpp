/*
 * Derives the settings of one stage's translation from the program summary, the GLSL level and the
 * GPU strings, for the declaration and statement writers to follow.
 */
#include "render/3d/tshl/TshlGlslStage.h"

#include <cstring>

namespace render {

namespace {

constexpr const char* kTegraVendor = "NVIDIA Corporation";

// A null text matches nothing, so an unknown GPU gets none of the special cases.
bool same(const char* text, const char* expected) { return text && std::strcmp(text, expected) == 0; }

} // namespace

TshlGlslStage TshlGlslStage::choose(int stage, const TshlProgramInfo& summary, const GlslTarget& target, bool& ht)
{
    TshlGlslStage chosen;
    chosen.stage = stage;
    chosen.version = summary.version;
    chosen.es3 = target.level == 3 && summary.version >= 2;
    const bool nvidia = same(target.vendor, kTegraVendor);
    chosen.tegra = nvidia && (same(target.renderer, "NVIDIA Tegra") || same(target.renderer, "NVIDIA Tegra 3"));
    chosen.discardWorkaround = nvidia && same(target.renderer, "NVIDIA Tegra") && summary.version < 2 && summary.killCount > 0;
    // Without a renderer string, ht keeps the value an earlier translation left in it, and that
    // value still decides normaliseThroughHt below.
    if (target.renderer)
        ht = stage == 1 && (same(target.renderer, "Adreno (TM) 330") || same(target.renderer, "Adreno (TM) 320"));
    chosen.normaliseThroughHt = ht;
    if (summary.version >= 2)
        for (int output = 1; output < TshlRegisterBounds::kColourOutputs; ++output)
            chosen.multipleTargets |= summary.outputMasks[output] != 0;
    chosen.prefix = chosen.tegra || stage == 0 ? "highp " : "mediump ";
    return chosen;
}

} // namespace render
