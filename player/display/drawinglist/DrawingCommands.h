#pragma once
// The word layout of drawing commands. Every command starts with a header
// word: byte 0 the kind, byte 1 the length in words (header included),
// bytes 2 and 3 kind-specific. Operands are read and written by byte
// offset within the command, the words taken as little-endian images.
// Owned records (matrices, gradients, bitmaps, shaders) are 32-bit indices
// into the list's record table (0 none), never pointers.

#include <cstdint>

namespace coreplayer::drawing {

enum Kind : uint8_t {
    kSolidFill = 0,
    kGradientFill = 1,
    kMove = 2,
    kLine = 3,
    kCurve = 4,
    kCubic = 5,
    kLineStyle = 6,
    kEndFill = 7,
    kBitmapFill = 8,
    kShaderFill = 9,
    kPath = 10,
    kTriangles = 11,
    kMarker = 12,
    kKindCount = 13,
};

inline constexpr uint8_t kWords[kKindCount] = { 3, 5, 3, 3, 5, 7, 4, 1, 4, 5, 7, 8, 1 };
inline constexpr int32_t kMaxWords = 8;

inline bool isFill(uint8_t kind)
{
    return kind == kSolidFill || kind == kGradientFill || kind == kBitmapFill || kind == kShaderFill;
}

// Line-style word.
namespace Style {
constexpr uint16_t kPixelHinting = 0x1;
constexpr uint16_t kScaleMask = 0x6;
constexpr uint16_t kScaleNormal = 0;
constexpr uint16_t kScaleVertical = 2;
constexpr uint16_t kScaleHorizontal = 4;
constexpr uint16_t kScaleNone = 6;
constexpr uint16_t kJoinBevel = 0x10;
constexpr uint16_t kJoinMiter = 0x20;
constexpr uint16_t kCapsNone = 0x140;
constexpr uint16_t kCapsSquare = 0x280;
}

// Gradient options word.
namespace GradientOptions {
constexpr uint32_t kFocalMask = 0x1ff;
constexpr uint32_t kLinearRgb = 0x200;
constexpr uint32_t kReflect = 0x800;
constexpr uint32_t kRepeat = 0x1000;
// The 9-bit field as a signed value.
inline int32_t focal(uint32_t options)
{
    const int32_t v = int32_t(options & kFocalMask);
    return v >= 0x100 ? v - 0x200 : v;
}
}

// Byte offsets of the operands.
namespace Offset {
// Fills (kinds 0, 1, 8, 9).
constexpr int kNoFill = 4;
constexpr int kLineFill = 5;
constexpr int kSolidAlpha = 6;       // half, alpha x 255
constexpr int kSolidColor = 8;
constexpr int kGradientKind = 6;     // half, 1 linear, 0 radial
constexpr int kFillMatrix = 8;       // kinds 1, 8, 9
constexpr int kGradientRecord = 12;
constexpr int kGradientOptions = 16;
constexpr int kBitmapClamp = 6;
constexpr int kBitmapSmooth = 7;
constexpr int kBitmapRef = 12;
constexpr int kShader = 12;
constexpr int kShaderData = 16;
// Move, line, curve, cubic.
constexpr int kHidden = 2;
constexpr int kPenAdvance = 3;
constexpr int kX = 4;
constexpr int kY = 8;
// Line style.
constexpr int kNoLine = 2;
constexpr int kMiter = 4;
constexpr int kStyleFlags = 6;
constexpr int kWidth = 8;
constexpr int kLineAlpha = 10;
constexpr int kLineColor = 12;
}

// A command image being built or read.
struct Command {
    uint32_t w[kMaxWords] = {};

    uint8_t kind() const { return uint8_t(w[0]); }
    uint8_t length() const { return uint8_t(w[0] >> 8); }
    uint8_t byte(int offset) const { return uint8_t(w[offset >> 2] >> ((offset & 3) * 8)); }
    uint16_t half(int offset) const { return uint16_t(w[offset >> 2] >> ((offset & 3) * 8)); }
    uint32_t word(int offset) const { return w[offset >> 2]; }
    int32_t coordinate(int offset) const { return int32_t(w[offset >> 2]); }

    void setByte(int offset, uint8_t v)
    {
        const int shift = (offset & 3) * 8;
        w[offset >> 2] = (w[offset >> 2] & ~(0xffu << shift)) | (uint32_t(v) << shift);
    }
    void setHalf(int offset, uint16_t v)
    {
        const int shift = (offset & 3) * 8;
        w[offset >> 2] = (w[offset >> 2] & ~(0xffffu << shift)) | (uint32_t(v) << shift);
    }
    void setWord(int offset, uint32_t v) { w[offset >> 2] = v; }

    static Command of(uint8_t kind)
    {
        Command c;
        c.w[0] = kind | (uint32_t(kind < kKindCount ? kWords[kind] : 1) << 8);
        return c;
    }
};

} // namespace coreplayer::drawing
