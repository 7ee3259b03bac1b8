#pragma once
// What the display code hands the scaler and gets back besides outlines:
// the 2x3 glyph transform and the bitmap record.

#include <cstdint>

namespace fontengine {

// 16.16 values. x' = a x + c y + tx, y' = b x + d y + ty, with font space
// scaled to one unit per em. Device y grows downwards, so the display code
// passes b and d negated.
struct ScalerMatrix {
    int32_t a = 0, b = 0, c = 0, d = 0;
    int32_t tx = 0, ty = 0;
};

// A coverage image; the caller owns the pixel buffer and reuses it, the
// scaler grows it through the output allocator when a glyph needs more.
struct GlyphBitmap {
    int32_t width = 0;   // pixels (LCD: whole pixels, a third of the subpixels)
    int32_t height = 0;  // rows, running downwards
    int32_t left = 0;    // device x of the first column
    int32_t top = 0;     // device y of the first row
    int32_t penX = 0, penY = 0;  // 16.16, after the glyph
    int32_t pitch = 0;   // bytes per row
    uint32_t capacity = 0;
    uint8_t* pixels = nullptr;
};

enum class RenderMode : uint8_t { Monochrome = 0, Gray = 1, Lcd = 2 };

namespace scaleroptions {
constexpr uint32_t kHinting = 1;
constexpr uint32_t kDarkening = 2;
constexpr uint32_t kNoLcdFilter = 4;
constexpr uint32_t kLightLcdFilter = 8;
constexpr uint32_t kAll = 15;
} // namespace scaleroptions

} // namespace fontengine
