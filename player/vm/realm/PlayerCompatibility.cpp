#include "player/vm/realm/PlayerCompatibility.h"

#include <cstddef>

namespace coreplayer {

namespace {

// From this level on, player flags 0 to lastFlag are on.
struct LevelStep {
    int32_t level;
    int32_t lastFlag;
};

constexpr LevelStep kSteps[] = {
    {2, 5}, {3, 6}, {4, 18}, {5, 26}, {6, 32}, {7, 36}, {8, 38}, {9, 39}, {10, 41}, {11, 42}, {13, 43}, {17, 44},
};

} // namespace

int32_t PlayerCompatibilityFlags::playerFlagCountForLevel(int32_t level)
{
    int32_t count = 0;
    for (const LevelStep& step : kSteps)
        if (level >= step.level)
            count = step.lastFlag + 1;
    return count;
}

PlayerCompatibilityFlags PlayerCompatibilityFlags::forLevel(int32_t level)
{
    PlayerCompatibilityFlags flags;
    flags.vm = qorex::CompatibilityRecord::forContentVersion(level);
    int32_t count = playerFlagCountForLevel(level);
    flags.player = count ? (~uint64_t(0) >> (64 - count)) : 0;
    return flags;
}

std::array<uint8_t, 9> PlayerCompatibilityFlags::bytes() const
{
    uint32_t v = vm.flags();
    std::array<uint8_t, 9> out {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)};
    for (int i = 0; i < 6; ++i)
        out[size_t(3 + i)] = uint8_t(player >> (8 * i));
    return out;
}

} // namespace coreplayer
