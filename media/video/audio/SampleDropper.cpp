/*
 * Packs the surviving frames toward the front of the same buffer, the write index never passing
 * the read index: with interval 4, 8 frames lose indices 0 and 4 and 6 remain.
 */
#include "media/video/audio/SampleDropper.h"

namespace media {

int32_t SampleDropper::adjust(int16_t* samples, int32_t frames, int32_t interval, int32_t, uint32_t formatWord)
{
    if (interval <= 0 || frames <= 0)
        return frames;
    const int32_t channels = adjuster_format::isStereo(formatWord) ? 2 : 1;
    int32_t kept = 0;
    for (int32_t i = 0; i < frames; ++i) {
        if (i % interval == 0)
            continue;
        for (int32_t c = 0; c < channels; ++c)
            samples[kept * channels + c] = samples[i * channels + c];
        ++kept;
    }
    return kept;
}

} // namespace media
