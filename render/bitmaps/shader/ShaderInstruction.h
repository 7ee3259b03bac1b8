#pragma once
// The pixel-shader program format: fixed 20-byte records over single colour
// channels, the image descriptors and the register map of an instance.

#include <cstdint>

namespace render {

enum class ShaderOp : uint8_t {
    Mov = 0, Add = 1, Sub = 2, Mul = 3, Div = 4, Min = 5, Max = 6, Mod = 7, Pow = 8, Step = 9, Atan2 = 10,
    Abs = 11, Rcp = 12, Sin = 13, Cos = 14, Tan = 15, Asin = 16, Acos = 17, Atan = 18, Sign = 19, Sqrt = 20,
    Rsqrt = 21, Exp = 22, Exp2 = 23, Log = 24, Log2 = 25, Floor = 26, Ceil = 27, Fract = 28, Feq = 29,
    Fne = 30, Flt = 31, Fle = 32, Ftoi = 33,
    Iadd = 48, Isub = 49, Imul = 50, Idiv = 51, Inot = 52, Ior = 53, Iand = 54, Ixor = 55, Ieq = 56,
    Ine = 57, Ilt = 58, Ile = 59, Itof = 60, Clearz = 61,
    Header = 129, Advance = 130, Const = 131, Sample = 132, CoordX = 133, CoordY = 134, Write = 135,
    Select = 136, If = 137, Else = 138, Endif = 139,
};

// One record. For `header`: dst = record count (itself included), src1 =
// output channels, src2 = program registers. `sample`/`write` use mask
// (bit 3 = channel 0 ... bit 0 = channel 3) and registers dst..dst+3.
struct ShaderInstruction {
    uint8_t op = 0;
    uint8_t filter = 0;   // `sample`: bit 0 bilinear
    uint8_t mask = 0;
    uint8_t image = 0;    // 0-15
    uint32_t dst = 0;
    uint32_t src1 = 0;
    uint32_t src2 = 0;
    uint32_t src3 = 0;    // `select`: value when false; `const`: the word
};
static_assert(sizeof(ShaderInstruction) == 20);

constexpr int32_t kShaderImages = 16;

// Pixel kinds of ShaderImageDesc::format bits 0-3.
enum ShaderPixelKind : uint32_t { kShaderPixels8 = 0, kShaderPixels16 = 1, kShaderPixelsFloat = 2 };

// An image of a program. format: bits 0-3 pixel kind, 4-7 channel count
// (signed), 8-31 row stride in bytes (signed). Descriptor 0 is the output.
struct ShaderImageDesc {
    int16_t width = 0;
    int16_t height = 0;
    uint32_t format = 0;
    uint8_t* pixels = nullptr;

    uint32_t kind() const { return format & 15; }
    int32_t channels() const { return int32_t(format << 24) >> 28; }
    int32_t stride() const { return int32_t(format) >> 8; }
    int32_t bytesPerChannel() const { return kind() == kShaderPixels16 ? 2 : kind() == kShaderPixelsFloat ? 4 : 1; }

    static uint32_t makeFormat(uint32_t kind, int32_t channels, int32_t stride)
    {
        return (kind & 15) | (uint32_t(channels & 15) << 4) | (uint32_t(stride) << 8);
    }
};

// A register: one channel of four neighbouring pixels.
union alignas(16) ShaderCell {
    uint32_t u[4];
    int32_t i[4];
    float f[4];
};
static_assert(sizeof(ShaderCell) == 16);

// Register map past the n program registers: a guard cell, the 16 image
// slots of 7 cells, 8 constant cells and the descriptor cells.
struct ShaderRegisterMap {
    static constexpr uint32_t kSlotCells = 7;
    static constexpr uint32_t kConstantCells = 8;
    static constexpr uint32_t kDescriptorCells = 12;
    static constexpr uint32_t kFixedCells = 1 + kShaderImages * kSlotCells + kConstantCells + kDescriptorCells;

    static constexpr uint32_t slot(uint32_t n, uint32_t image) { return n + 1 + kSlotCells * image; }
    static constexpr uint32_t constants(uint32_t n) { return n + 1 + kShaderImages * kSlotCells; }
    static constexpr uint32_t total(uint32_t n) { return n + kFixedCells; }
};

// Slot flags.
enum ShaderSlotFlags : uint32_t {
    kSlotReadsCoordinates = 1,
    kSlotStreamed = 2,
    kSlotCursorFixed = 4,
    kSlotStreamRead = 8,
};

} // namespace render
