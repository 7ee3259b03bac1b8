#pragma once
// GPU detection of the GL back end of the 3D context: from one GlInfo
// record it chooses (or checks) the profile, derives the back-buffer and
// cube limits, the compressed encodings the GPU takes, the driver quirks
// the textures, buffers and draws obey, and the GL upload format of each
// texture format.

#include "render/3d/gl/GlInfo.h"

#include <array>
#include <cstdint>
#include <optional>

namespace render {

// Bits of a compressed-encoding mask; the low nibble holds the colour-only
// encodings, the high one those with alpha. A texture's chosen encoding
// uses the same values.
namespace CompressedEncoding {
constexpr uint32_t kDxt1 = 0x01;
constexpr uint32_t kPvrtcColour = 0x04;
constexpr uint32_t kEtc2Colour = 0x08;
constexpr uint32_t kDxt5 = 0x10;
constexpr uint32_t kPvrtcAlpha = 0x40;
constexpr uint32_t kEtc2Alpha = 0x80;
} // namespace CompressedEncoding

struct GpuQuirks {
    // Empty copy before a cube face leaves a framebuffer.
    bool cubeDetachCopy = false;
    // CPU copies of small buffers, uploaded at draw time.
    bool bufferShadow = false;
    // Cube samplers never mipmap.
    bool cubeMip = false;
    // Render to texture through a framebuffer copy.
    bool copyRenderTarget = false;
    // Client-memory vertex and index data, attributes re-specified per program change.
    bool adreno = false;
};

// A texture format's GL upload: all zero when the format has none here.
struct GlFormatRow {
    int32_t formatCode = 0;
    int32_t internalFormat = 0;
    int32_t format = 0;
    int32_t type = 0;
};

constexpr int32_t kGlFormatRows = 17;

struct GpuCapabilities {
    int32_t profile = -1;
    int32_t maxSurfaceSize = 0;
    int32_t maxCubeTextureSize = 0;
    uint32_t compressedFormatMask = 0;
    GpuQuirks quirks;
    bool useBufferObjects = false;
    std::array<GlFormatRow, kGlFormatRows> formatTable {};
};

// The capabilities for a requested profile (-1: choose one), or nothing
// when the device cannot run it: a texture limit below 2048 (automatic) or
// below the profile's, an ES 2 device asked for "standard" or above,
// "standardConstrained" without its uniform, half-float and derivative
// support, "standardExtended" without 16 attributes and 200 fragment
// uniform vectors, or a back-buffer limit below 2048.
std::optional<GpuCapabilities> detectGpu(const GlInfo& info, int32_t requestedProfile);

// The GL internal format of the first encoding of 'encodings' a texture
// can take (DXT1 before PVRTC colour, DXT5 before PVRTC alpha, then ETC2
// colour and ETC2 with EAC alpha, those two with sRGB variants); 0 for none.
int32_t compressedGlFormat(uint32_t encodings, bool srgb);

// A texture's GL formats from the table, the compressed formats taking
// the internal format of their chosen encoding ('compressedKind' as a mask
// value). False when the format has no GL upload on this device.
bool resolveTextureGlFormat(const GpuCapabilities& capabilities, int32_t formatCode, uint32_t compressedKind,
                            GlFormatRow& out);

} // namespace render
