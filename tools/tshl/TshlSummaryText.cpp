/*
 * Writes a program summary out as lines of a label and its values, in a fixed order, appended to
 * one string. Counts and flags get a line even when 0, while masks and samplers get one where
 * there is something to show. The info is read and not changed, so it has to be built beforehand.
 */
#include "tools/tshl/TshlSummaryText.h"

#include <cstdio>

namespace tshltool {

namespace {

// Bit 0 stands for x and bit 3 for w, so mask 5 gives "xz"; higher bits are ignored.
std::string maskText(uint8_t mask)
{
    std::string text;
    for (int i = 0; i < 4; ++i)
        if (mask & (1u << i))
            text += "xyzw"[i];
    return text;
}

// The length comes from the array's type, so a register file of another size needs no change here.
// Mask 3 at index 2 under "varying" gives "varying 2 xy".
template <size_t N>
void masksText(std::string& out, const char* label, const uint8_t (&masks)[N])
{
    for (size_t i = 0; i < N; ++i)
        if (masks[i])
            out += std::string(label) + " " + std::to_string(i) + " " + maskText(masks[i]) + "\n";
}

void flag(std::string& out, const char* label, uint32_t value)
{
    out += std::string(label) + " " + std::to_string(value) + "\n";
}

} // namespace

std::string summaryText(const render::TshlProgramInfo& info)
{
    std::string out;
    out += std::string("shader ") + (info.shaderType == 1 ? "fragment" : "vertex") + "\n";
    flag(out, "version", info.version);
    flag(out, "tokens", info.tokenCount);
    flag(out, "varyings", info.varyingCount);
    masksText(out, "attribute", info.attributeMasks);
    masksText(out, "varying", info.varyingMasks);
    masksText(out, "conditional-varying", info.conditionalVaryingMasks);
    masksText(out, "output", info.outputMasks);
    masksText(out, "temporary", info.temporaryMasks);
    masksText(out, "literal", info.literalMasks);
    masksText(out, "internal-temporary", info.internalTemporaryMasks);
    if (info.depthMask)
        out += "depth " + maskText(info.depthMask) + "\n";
    if (info.addressMask)
        out += "address " + maskText(info.addressMask) + "\n";
    for (int s = 0; s < render::TshlRegisterBounds::kSamplers; ++s) {
        const uint8_t* b = info.samplerOperands[s];
        // 5 is the type number the prefix table gives "fs"; an entry with another value in this
        // byte gets no line.
        if (b[4] != 5)
            continue;
        char hex[40];
        std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x%02x%02x%02x%02x", b[0], b[1], b[2], b[3], b[4], b[5], b[6],
                      b[7]);
        out += "sampler " + std::to_string(s) + " " + hex + "\n";
    }
    flag(out, "indirect", info.indirectUsed);
    flag(out, "trigonometry", info.trigonometryUsed);
    flag(out, "discard-or-comparison", info.discardOrComparisonUsed);
    flag(out, "derivatives", info.derivativesUsed);
    flag(out, "textures", info.textureCount);
    flag(out, "kills", info.killCount);
    // The pairs follow on the same line as first and count: "constant-ranges 2 {0,4} {8,1}".
    out += "constant-ranges " + std::to_string(info.constantRangeCount);
    for (uint32_t r = 0; r < info.constantRangeCount; ++r)
        out += " {" + std::to_string(info.constantRanges[r].first) + "," + std::to_string(info.constantRanges[r].count)
            + "}";
    out += "\n";
    return out;
}

} // namespace tshltool
