#pragma once
// Every program key the renderer's builders can make: the bitmap copies
// and the vertex-colour mesh under each blend mode 0 to 15, and the shape
// fill of each fill kind under each stroke type, gradient type, blend mode
// and the flag sets its set-up can give.

#include "render/gpu/renderer/GpuProgramKeys.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace render::gpu::testing {

struct ProgramKeyCase {
    uint32_t kind;
    uint32_t variant;

    std::string name() const
    {
        char text[40];
        std::snprintf(text, sizeof text, "%08x:%08x", kind, variant);
        return text;
    }
};

inline std::vector<ProgramKeyCase> everyProgramKey()
{
    using namespace GpuProgramFlags;
    std::vector<ProgramKeyCase> keys;
    const uint16_t transforms[] = {0, kColorTransform, kAlphaOnlyTransform};
    const uint16_t nineSlices[] = {0, kNineSlice, kNineSlice | kNineSliceMapping, kNineSliceMapping};
    const uint16_t yuvs[] = {0, kYuv, kYuvAlpha};
    for (uint8_t blend = 0; blend < 16; ++blend) {
        for (uint16_t transform : transforms) {
            const uint32_t variant = GpuProgramVariant {transform, blend}.word();
            keys.push_back({GpuProgramKinds::kBitmapCopy, variant});
            keys.push_back({GpuProgramKinds::kPositionedBitmapCopy, variant});
        }
        keys.push_back({GpuProgramKinds::kVertexColor, GpuProgramVariant {0, blend}.word()});
        for (int32_t stroke = 0; stroke < GpuStrokeTypes::kCount; ++stroke) {
            for (uint16_t nine : nineSlices) {
                keys.push_back({GpuProgramKinds::shapeFill(0), GpuProgramVariant {nine, blend, stroke}.word()});
                for (int32_t gradient = 0; gradient < 3; ++gradient)
                    keys.push_back(
                        {GpuProgramKinds::shapeFill(2), GpuProgramVariant {nine, blend, stroke, gradient}.word()});
                for (uint16_t transform : transforms)
                    for (uint16_t yuv : yuvs)
                        for (uint16_t bits = 0; bits < 32; ++bits) {
                            // Projective, per-vertex uvt, repeat, red/blue, full range.
                            const uint16_t flags = uint16_t(nine | transform | yuv | (bits & 1 ? kProjective : 0)
                                | (bits & 2 ? kPerVertexUvt : 0) | (bits & 4 ? kRepeat : 0)
                                | (bits & 8 ? kRedBlueSwapped : 0)
                                | (bits & 16 ? kFullRangeYuv : 0));
                            keys.push_back({GpuProgramKinds::shapeFill(1), GpuProgramVariant {flags, blend, stroke}.word()});
                        }
            }
        }
    }
    return keys;
}

} // namespace render::gpu::testing
