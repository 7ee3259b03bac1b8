/*
 * Translates between quality names and the player's state. A name becomes a settings byte through
 * the table, and applyQualitySettings spreads that byte over the frame pacing and the stage state,
 * from which qualityName reads the level and best flag back.
 */
#include "player/display/list/QualityName.h"

#include "player/core/player/CorePlayer.h"
#include "player/core/clock/FramePacing.h"
#include "base/text/strings/CStringUtils.h"

namespace coreplayer {

namespace {

struct QualityRow {
    const char* name;
    uint8_t settings;
};
// The level and the flags share no bits: "BEST" is 2 | 0x10 = 0x12 and "16X16LINEAR" is 4 | 0x10 |
// 0x20 = 0x34.
constexpr QualityRow kQualities[] = {
    {"LOW", 0}, {"MEDIUM", 1}, {"HIGH", 2}, {"AUTOLOW", 0 | kQualityAutomatic}, {"AUTOMEDIUM", 1 | kQualityAutomatic},
    {"AUTOHIGH", 2 | kQualityAutomatic}, {"BEST", 2 | kQualityBest}, {"8X8", 3 | kQualityBest}, {"16X16", 4 | kQualityBest},
    {"8X8LINEAR", 3 | kQualityBest | kQualityLinear}, {"16X16LINEAR", 4 | kQualityBest | kQualityLinear},
};

}

const char* qualityName(int level, bool best)
{
    // The best flag matters at level 2 alone, and linear smoothing never shows in the name.
    switch (level) {
    case 0:
        return "LOW";
    case 1:
        return "MEDIUM";
    case 2:
        return best ? "BEST" : "HIGH";
    case 3:
        return "8X8";
    case 4:
        return "16X16";
    default:
        return nullptr;
    }
}

const char* qualityName(const CorePlayer& player) { return qualityName(player.framePacing().renderQuality(), player.stageState().bestQuality); }

} // namespace coreplayer

namespace coreplayer {

std::optional<uint8_t> qualitySettingsOfName(std::string_view name)
{
    for (const QualityRow& row : kQualities)
        if (base::equalsNoCaseASCII(name, row.name))
            return row.settings;
    return std::nullopt;
}

void applyQualitySettings(CorePlayer& player, uint8_t settings)
{
    // All the settings are written each time, so "LOW" also clears the best and linear flags an
    // earlier "16X16LINEAR" set.
    player.framePacing().setRenderQuality(settings & 0x7, (settings & kQualityAutomatic) != 0);
    player.stageState().bestQuality = (settings & kQualityBest) != 0;
    player.stageState().linearQuality = (settings & kQualityLinear) != 0;
}

} // namespace coreplayer
