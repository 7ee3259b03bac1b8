/*
 * Sorts the detected sample modes into a table with one mode per kind and level. sampleModeLevel
 * picks the level, replaces settles which of two modes keeps a slot, and fillEmptyAbove gives
 * unclaimed slots a copy from below. Copies are not marked as entered, so a later mode can still
 * claim their slot.
 */
#include "render/gpu/context/SampleModes.h"

namespace render {

const SampleMode& SampleModeTable::at(int32_t kind, int32_t level) const
{
    static const SampleMode kPlain;
    // A kind or level outside the table gets a plain mode, so the reference is valid for any
    // input.
    if ((kind != kSampleOffscreen && kind != kSampleScreen) || level < 0 || level >= kSampleLevels)
        return kPlain;
    return modes[kind][level];
}

int32_t sampleModeLevel(int32_t s, int32_t c)
{
    if (c < 2 && s < 2)
        return 0;
    // For example, 4 colour and 4 coverage samples give level 2, as do 2 and 8, while 8 and 8 give
    // 3.
    if (c <= 4)
        return s <= 2 ? 1 : (s <= 4 ? 2 : 3);
    if (c <= 8)
        return s <= 4 ? 2 : 3;
    return 3;
}

namespace {

// Whether 'candidate' takes the occupied slot holding 'held' at 'level'.
bool replaces(const SampleMode& held, const SampleMode& candidate, int32_t level)
{
    const int32_t s = candidate.colorSamples;
    const int32_t c = candidate.coverageSamples;
    const int32_t heldS = held.colorSamples;
    const int32_t heldC = held.coverageSamples;
    if (heldS != s && heldS < 2 && heldS < s)
        return true;
    if (s < 2 && s < heldS)
        return false;
    if (heldC != c)
        return c > heldC;
    // With equal coverage of 8, 2 colour samples displace 4; with no coverage at level 2, 4
    // displace 3.
    if (heldS != s)
        return (level == 1 || s <= c) ? s < heldS : s > heldS;
    return false;
}

void fillEmptyAbove(SampleModeTable& table, int32_t kind, int32_t highestLevel, bool supersampling)
{
    for (int32_t level = 1; level < kSampleLevels; ++level) {
        if (table.entered[kind][level])
            continue;
        SampleMode copy = table.modes[kind][level - 1];
        // With only level 1 entered and highestLevel 2, level 2 becomes a factor 4 copy; level 3
        // copies that unchanged, its factor being set already.
        if (supersampling && copy.supersampleFactor == 0 && level <= highestLevel) {
            copy.supersampleFactor = 4;
            copy.level += 1;
        }
        table.modes[kind][level] = copy;
    }
}

} // namespace

SampleModeTable buildSampleModeTable(std::vector<SampleMode>& detected, const SamplePermissions permissions[2],
                                     int32_t highestLevel, bool supersampling)
{
    SampleModeTable table;
    for (SampleMode& mode : detected) {
        // The level is at most 3, so the slot index stays in range whatever highestLevel is.
        mode.level = sampleModeLevel(mode.colorSamples, mode.coverageSamples);
        if (mode.level == 0 || mode.level > highestLevel)
            continue;
        for (int32_t kind = kSampleOffscreen; kind <= kSampleScreen; ++kind) {
            const SamplePermissions& allowed = permissions[kind];
            if ((mode.colorSamples >= 2 && !allowed.multisampling) || (mode.coverageSamples >= 2 && !allowed.coverage))
                continue;
            SampleMode& slot = table.modes[kind][mode.level];
            bool& entered = table.entered[kind][mode.level];
            const bool equal = entered && slot.colorSamples == mode.colorSamples
                && slot.coverageSamples == mode.coverageSamples && slot.coverageBuffer == mode.coverageBuffer;
            if (!entered || (!equal && replaces(slot, mode, mode.level))) {
                slot = mode;
                entered = true;
            } else if (!equal) {
                continue;
            }
            fillEmptyAbove(table, kind, highestLevel, supersampling);
        }
    }
    return table;
}

} // namespace render
