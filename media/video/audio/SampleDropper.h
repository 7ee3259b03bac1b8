#pragma once
// The plain shortener: every frame whose index is a multiple of the
// interval (frame 0 included) is removed.

#include "media/video/audio/SampleAdjuster.h"

namespace media {

class SampleDropper final : public SampleAdjuster {
public:
    int32_t adjust(int16_t* samples, int32_t frames, int32_t interval, int32_t capacityBytes, uint32_t formatWord) override;
    int32_t takeRemainder(int16_t*, int32_t) override { return 0; }
};

} // namespace media
