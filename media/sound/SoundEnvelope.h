#pragma once
// A sound envelope, the read-only volume curve a channel plays under: as
// stored, a u32 point count and then that many points. Positions count 44k
// frames from the start of the sound; levels run from 0 to kUnity.

#include <cstdint>

namespace media {

struct SoundEnvelopePoint {
    int32_t position = 0;
    uint16_t leftLevel = 0;
    uint16_t rightLevel = 0;
};

struct SoundEnvelope {
    static constexpr uint32_t kUnity = 32768;

    uint32_t pointCount = 0;
    const SoundEnvelopePoint* points = nullptr;
};

} // namespace media
