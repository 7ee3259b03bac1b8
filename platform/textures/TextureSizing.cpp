/*
 * Adjusts texture sizes and surface points in place, in the caller's own variables.
 */
#include "platform/textures/TextureSizing.h"

#include <algorithm>

namespace platform {

uint32_t adjustCompressedTextureSize(uint32_t format, int32_t& blockBytes, int32_t& width, int32_t& height)
{
    using namespace glformat;
    // A 1 x 8 PVRTC texture becomes 2 x 8; zero or negative sides are raised too.
    const int32_t least = (format == kPvrtcRgb4 || format == kPvrtcRgba4) ? 2 : 1;
    width = std::max(width, least);
    height = std::max(height, least);
    if (format == kDxt5 || format == kEtc2EacRgba8 || format == kEtc2EacSrgba8) {
        blockBytes = int32_t(kBlockBytes);
        return kBlockBytes;
    }
    return format;
}

SurfaceRenderRecord& offsetRecordPoints(SurfaceRenderRecord& record, int32_t dx, int32_t dy)
{
    // Only the first two floats move; the other two stay.
    for (uint8_t i = 0; i < record.count; ++i) {
        record.entries[i][0] += float(dx);
        record.entries[i][1] += float(dy);
    }
    return record;
}

} // namespace platform
