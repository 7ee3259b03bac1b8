#pragma once
// What a renderer program is made from: the key words of the program
// cache for each kind of program, the flag bits of a shape fill, the
// attribute locations and sampler units every builder binds, and the
// choices of the GL context that change the text.

#include "render/gpu/renderer/GpuProgramCache.h"

#include <cstdint>

namespace render::gpu {

// Program kinds (the key's first word).
namespace GpuProgramKinds {
constexpr uint32_t kBitmapCopy = 1u << 24;
constexpr uint32_t kPositionedBitmapCopy = (1u << 24) + 1;
constexpr uint32_t kVertexColor = 2u << 24;
// Shape fills: (fill kind + 1) << 16, fill kinds 0 solid, 1 bitmap, 2 gradient.
constexpr uint32_t shapeFill(int32_t fillKind) { return uint32_t(fillKind + 1) << 16; }
} // namespace GpuProgramKinds

enum class GpuFillKind : int32_t { Solid = 0,
    Bitmap = 1,
    Gradient = 2 };

// The flag set of a key (its low 16 bits).
namespace GpuProgramFlags {
constexpr uint16_t kColorTransform = 0x1;
constexpr uint16_t kNineSlice = 0x2;
constexpr uint16_t kProjective = 0x4;
constexpr uint16_t kRepeat = 0x8;
constexpr uint16_t kRedBlueSwapped = 0x10;
constexpr uint16_t kNineSliceMapping = 0x20;
constexpr uint16_t kYuv = 0x40;
constexpr uint16_t kYuvAlpha = 0x80;
constexpr uint16_t kFullRangeYuv = 0x100;
constexpr uint16_t kPerVertexUvt = 0x1000;
// Always with kColorTransform: the transform scales alpha only.
constexpr uint16_t kAlphaOnly = 0x2000;
constexpr uint16_t kAlphaOnlyTransform = kAlphaOnly | kColorTransform;
} // namespace GpuProgramFlags

// Stroke types (the high nibble of the key's type byte).
namespace GpuStrokeTypes {
constexpr int32_t kFill = 0;
constexpr int32_t kHairline = 2; // drawn with a GL line width
constexpr int32_t kExtruded = 3; // along the vertex normals
constexpr int32_t kMiter = 4;
constexpr int32_t kRound = 5;
constexpr int32_t kSquare = 6;
constexpr int32_t kCount = 7;
} // namespace GpuStrokeTypes

// Gradient types (the low nibble of the type byte).
namespace GpuGradientTypes {
constexpr int32_t kLinear = 0;
constexpr int32_t kRadial = 1;
constexpr int32_t kFocal = 2;
} // namespace GpuGradientTypes

namespace GpuAttributes {
constexpr int32_t kPosition = 0;
constexpr int32_t kNormal = 1;
constexpr int32_t kTexCoord = 2; // "a_texCoord" or "a_uvt"
constexpr int32_t kColor = 3;
constexpr int32_t kAngle = 4;
constexpr int32_t kStrokeId = 5; // "a_miterid", "a_roundid" or "a_squareid"
constexpr int32_t kCount = 6;
} // namespace GpuAttributes

// How blended colours reach the framebuffer: the GL blend unit, or the
// shader reading the destination through one of the fetch extensions.
enum class FramebufferFetch : uint8_t { None,
    Nv,
    Ext };

// The context's answers that change program text.
struct GpuProgramTextOptions {
    FramebufferFetch fetch = FramebufferFetch::None;
    // texture2DProj may be used for projective bitmaps that do not repeat.
    bool projectiveLookup = true;
};

// The parts of the key word 'variant': flags, blend byte, type byte.
struct GpuProgramVariant {
    uint16_t flags = 0;
    uint8_t blend = 0;
    int32_t strokeType = 0;
    int32_t gradientType = 0;

    uint32_t word() const
    {
        return uint32_t(flags) | uint32_t(blend) << 16 | uint32_t((strokeType & 15) << 4 | (gradientType & 15)) << 24;
    }
    static GpuProgramVariant from(uint32_t word)
    {
        return {uint16_t(word), uint8_t(word >> 16), int32_t(word >> 28), int32_t((word >> 24) & 15)};
    }
};

} // namespace render::gpu
