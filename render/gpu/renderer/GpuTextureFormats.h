#pragma once
// The renderer's texture format table: for each of the sixteen pixel
// formats (PixelRowAccessor.h) the GL internal format, format and type it
// is stored with, the format it is uploaded as, its bits per pixel and
// whether its texels reach the shaders with red and blue exchanged.

#include <array>
#include <cstdint>

namespace render {

struct GpuTextureFormat {
    uint32_t internalFormat = 0;
    uint32_t format = 0;
    uint32_t type = 0;
    int32_t uploadAs = 0;
    int32_t bitsPerPixel = 0;
    bool needsConversion = false;
};

// The index of the end entry, and of "no format".
inline constexpr int32_t kTextureFormatNone = 16;
using GpuTextureFormatTable = std::array<GpuTextureFormat, kTextureFormatNone + 1>;

GpuTextureFormatTable builtInTextureFormats();

// Adapts the table to the platform, in this order: 16-bit preference
// (palettes and 32-bit formats upload as 4444), BGRA textures (the 32-bit
// RGBA entries that convert become BGRA and stop converting), then every
// entry uploaded as another takes that one's conversion flag.
void adaptTextureFormats(GpuTextureFormatTable& table, bool prefer16Bit, bool bgraTextures);

} // namespace render
