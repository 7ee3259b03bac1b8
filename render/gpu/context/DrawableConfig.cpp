/*
 * Builds a fixed table of 32 drawable configurations and picks the best match from any such list.
 * The chooser first drops entries that break a hard requirement or don't suit the antialiasing
 * level. It then compares each survivor with the best so far: retained backing decides first, then
 * samples, then the colour, alpha, stencil and depth differences in that order. An equal entry
 * doesn't replace an earlier one, so list order settles ties.
 */
#include "render/gpu/context/DrawableConfig.h"

#include <array>

namespace render {

namespace {

constexpr std::array<DrawableConfig, 32> makeStageConfigs()
{
    std::array<DrawableConfig, 32> list {};
    // Six entries per colour and depth group: samples 2, 1, 0, unretained then retained.
    struct Group {
        int32_t r, g, b, a, bits, depth, stencil;
    };
    constexpr Group kGroups[] = { { 8, 8, 8, 8, 32, 24, 8 }, { 5, 6, 5, 0, 16, 24, 8 }, { 8, 8, 8, 8, 32, 0, 0 }, { 5, 6, 5, 0, 16, 0, 0 } };
    constexpr int32_t kSamples[] = { 2, 1, 0 };
    int32_t index = 0;
    for (const Group& group : kGroups) {
        for (int32_t retained = 0; retained < 2; ++retained) {
            for (int32_t samples : kSamples)
                list[index++] = { group.r, group.g, group.b, group.a, group.bits, group.depth, group.stencil, samples, 0, retained, 0 };
        }
    }
    // Four-sample entries: depth and stencil on, off, on, off; the last two retained.
    constexpr Group kFour[] = { { 8, 8, 8, 8, 32, 0, 0 }, { 5, 6, 5, 0, 32, 0, 0 } };
    for (const Group& group : kFour) {
        for (int32_t k = 0; k < 4; ++k) {
            const bool withDepth = k % 2 == 0;
            list[index++] = { group.r, group.g, group.b, group.a, group.bits, withDepth ? 24 : 0, withDepth ? 8 : 0, 4, 0, k / 2, 0 };
        }
    }
    for (int32_t i = 0; i < 32; ++i)
        list[i].number = i;
    return list;
}

// Evaluated at compile time, so a group too many would fail the build instead of writing past the
// array.
constexpr std::array<DrawableConfig, 32> kStageConfigs = makeStageConfigs();

struct Score {
    int32_t samples = 0;
    int32_t sizeFactor = 0;
    bool retained = false;
    // Colour shortfall, colour excess, alpha, stencil, depth (shortfall, excess each).
    int32_t keys[8] = { 9999, 9999, 9999, 9999, 9999, 9999, 9999, 9999 };
};

void difference(int32_t have, int32_t want, int32_t& shortfall, int32_t& excess)
{
    // Adds to the totals, so the three colour channels share one pair of keys: 5/6/5 against a
    // wanted 8/8/8 is short by 3 + 2 + 3 = 8.
    shortfall += want > have ? want - have : 0;
    excess += have > want ? have - want : 0;
}

bool acceptedAtLevel(const DrawableConfig& entry, int32_t level)
{
    switch (level) {
    case 2:
        // Real samples or a size factor can satisfy a level. Four samples qualify at levels 1 and
        // 2; two samples with a size factor of 8 qualify at both as well, at level 2 through the
        // factor.
        return (entry.samples >= 4 && entry.samples <= 16) || (entry.samples < 4 && entry.sizeFactor >= 6 && entry.sizeFactor <= 16);
    case 1:
        return (entry.samples >= 2 && entry.samples <= 4) || (entry.samples < 2 && entry.sizeFactor >= 2 && entry.sizeFactor <= 5);
    case 0:
        return entry.samples == 0 && entry.sizeFactor == 0;
    default:
        return true;
    }
}

// -1 the entry loses, 1 it wins, 0 the sample keys leave it open.
int32_t compareSamples(const Score& best, const Score& entry, int32_t level)
{
    if (level != 1 && level != 2)
        return 0;
    // More samples win until the best has 4; from there an entry with fewer than 4 loses, and the
    // size factor is looked at next.
    if (best.samples < 4 && entry.samples > best.samples)
        return 1;
    if (entry.samples < 4 && entry.samples < best.samples)
        return -1;
    if (entry.sizeFactor != best.sizeFactor)
        return entry.sizeFactor > best.sizeFactor ? 1 : -1;
    if (entry.samples != best.samples && entry.samples >= 4 && best.samples >= 4) {
        // At level 2 with no size factor, 8 samples beat 4. If both entries have a size factor of
        // 8, the 4-sample one is preferred.
        const bool smallerWins = level == 1 || entry.sizeFactor >= entry.samples;
        return (entry.samples < best.samples) == smallerWins ? 1 : -1;
    }
    return 0;
}

} // namespace

std::span<const DrawableConfig> stageDrawableConfigs() { return kStageConfigs; }

int32_t chooseDrawableConfig(std::span<const DrawableConfig> list, int32_t level, bool finalPass, const ConfigWants& wants)
{
    // The final pass drops the stencil and depth wish of GPU mode, but depthAndStencil below
    // overrides that for any pass.
    int32_t wantedStencil = wants.gpuMode && !finalPass ? 8 : 0;
    int32_t wantedDepth = wantedStencil;
    if (wants.depthAndStencil) {
        wantedDepth = 24;
        wantedStencil = 8;
    }
    Score best;
    int32_t bestIndex = -1;
    for (size_t index = 0; index < list.size(); ++index) {
        const DrawableConfig& entry = list[index];
        Score score;
        score.samples = entry.samples;
        score.sizeFactor = entry.sizeFactor;
        score.retained = (entry.retainedBacking & 0xff) == 1;
        for (int32_t& key : score.keys)
            key = 0;
        difference(entry.red, wants.red, score.keys[0], score.keys[1]);
        difference(entry.green, wants.green, score.keys[0], score.keys[1]);
        difference(entry.blue, wants.blue, score.keys[0], score.keys[1]);
        difference(entry.alpha, wants.alpha, score.keys[2], score.keys[3]);
        difference(entry.stencil, wantedStencil, score.keys[4], score.keys[5]);
        difference(entry.depth, wantedDepth, score.keys[6], score.keys[7]);
        if (wants.exactColor && (score.keys[0] || score.keys[1]))
            continue;
        if (wants.exactAlpha && (score.keys[2] || score.keys[3]))
            continue;
        // Presence has to match both ways: an entry with depth or stencil is refused when none is
        // wanted, not just ranked lower. The sizes themselves only count in the keys.
        if ((entry.stencil != 0) != (wantedStencil != 0) || (entry.depth != 0) != (wantedDepth != 0))
            continue;
        if ((entry.samples != 0 && !wants.multisampling) || (entry.sizeFactor != 0 && !wants.sizeFactor)
            || (score.retained && !wants.retainedBacking))
            continue;
        if (!acceptedAtLevel(entry, level))
            continue;
        int32_t verdict = 0;
        // Retained entries get this far only if wanted, and then beat unretained ones whatever
        // their samples or colour.
        if (score.retained != best.retained) {
            if (best.retained)
                continue;
            verdict = 1;
        }
        if (verdict == 0)
            verdict = compareSamples(best, score, level);
        // The first differing key decides. At level 0 in GPU mode, wanting 8/8/8/8 unretained,
        // table entry 2 stays ahead of entry 8, whose colour is 8 bits short.
        for (int32_t k = 0; verdict == 0 && k < 8; ++k) {
            if (score.keys[k] != best.keys[k])
                verdict = score.keys[k] < best.keys[k] ? 1 : -1;
        }
        if (verdict > 0) {
            best = score;
            bestIndex = int32_t(index);
        }
    }
    // A position in the given list, not the entry's number; -1 if nothing was accepted or the list
    // is empty.
    return bestIndex;
}

} // namespace render
