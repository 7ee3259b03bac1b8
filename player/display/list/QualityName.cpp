#include "player/display/list/QualityName.h"

#include "player/core/player/CorePlayer.h"
#include "player/core/clock/FramePacing.h"

namespace coreplayer {

const char* qualityName(int level, bool best)
{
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
