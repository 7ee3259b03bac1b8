#pragma once
// Where a View finds the StageVideo records of its window: the Stage of its
// display list keeps the script objects (so the collector sees them) and
// answers their records in list order. The View owns none of them.

#include "player/video/stagevideo/StageVideoPlanes.h"

#include <cstdint>
#include <memory>

namespace coreplayer {

class VideoPlane;

class StageVideoSource {
public:
    virtual ~StageVideoSource() = default;
    virtual int32_t stageVideoCount() = 0;
    // Entry 'n' of the list, or null past its end.
    virtual StageVideoEntry* stageVideoEntry(int32_t n) = 0;
    // Drops every StageVideo and makes 'count' new ones, each put at the
    // head of the list (the last made is entry 0).
    virtual void remakeStageVideos(int32_t count) = 0;
    // Gives entry 'n' its plane, which the StageVideo keeps.
    virtual void adoptStageVideoPlane(int32_t n, std::unique_ptr<VideoPlane> plane) = 0;
    // Sends a "stageVideoAvailability" event asked for since the last one.
    virtual void sendPendingStageVideoAvailability() = 0;
};

} // namespace coreplayer
