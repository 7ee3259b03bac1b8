#pragma once
// Two stateless routines the platform offers to the renderers: the size a
// compressed texture is uploaded at (and the block size of the formats that
// need one), and the re-basing of a cached surface's stored points.

#include <cstdint>

namespace platform {

namespace glformat {
constexpr uint32_t kPvrtcRgb4 = 0x8C00;
constexpr uint32_t kPvrtcRgba4 = 0x8C02;
constexpr uint32_t kDxt5 = 0x83F3;
constexpr uint32_t kEtc2EacRgba8 = 0x9278;
constexpr uint32_t kEtc2EacSrgba8 = 0x9279;
constexpr uint32_t kBlockBytes = 16;
} // namespace glformat

// Raises the size to at least 2 x 2 for the 4-bit PVRTC formats and to at
// least 1 x 1 for every other. DXT5 and the ETC2 EAC RGBA8 formats write 16
// to 'blockBytes' and return 16; the others leave it and return 'format'.
uint32_t adjustCompressedTextureSize(uint32_t format, int32_t& blockBytes, int32_t& width, int32_t& height);

// A cached surface's render record: 'count' entries of four floats, the
// first two a point.
struct SurfaceRenderRecord {
    uint8_t count = 0;
    float (*entries)[4] = nullptr;
};

// Adds (dx, dy) to the point of each of the record's entries; returns it.
SurfaceRenderRecord& offsetRecordPoints(SurfaceRenderRecord& record, int32_t dx, int32_t dy);

} // namespace platform
