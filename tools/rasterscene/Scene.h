#pragma once
// A scene for the rasteriser, in pixels: a target, a background, and shapes
// (paths with a fill rule and a paint) and groups (a blend mode over the
// items inside), back to front. Read from JSON by readScene; painted by
// ScenePainter; the tests also hand scenes to their oracle.

#include <cstdint>
#include <string>
#include <vector>

namespace render { class SBitmapCore; }

namespace rasterscene {

struct Segment {
    enum class Kind : uint8_t { Move, Line, Quad, Close };
    Kind kind = Kind::Move;
    double x = 0, y = 0;     // the end point
    double cx = 0, cy = 0;   // the control point of Quad
};

struct GradientStop {
    int32_t ratio = 0;       // 0..255
    uint32_t color = 0;      // 0xAARRGGBB, not premultiplied
};

struct Paint {
    enum class Kind : uint8_t { Solid, Linear, Radial, Bitmap };
    Kind kind = Kind::Solid;
    uint32_t color = 0xff000000;   // Solid: 0xAARRGGBB, not premultiplied
    // Linear: x0, y0, x1, y1 (the gradient runs from the first point to the
    // second); Radial: cx, cy, r.
    double geometry[4] = {};
    double focal = 0;              // Radial: -1..1 along +x of the circle
    std::vector<GradientStop> stops;
    uint8_t spread = 0;            // 0 pad, 4 reflect, 8 repeat
    bool linearRGB = false;
    // Bitmap (made by programs only, not read from JSON): a 32-bit bitmap
    // the caller keeps alive, placed by 'matrix' (bitmap pixels to target
    // pixels: a, b, c, d, tx, ty), repeated or clipped, smoothed or not.
    render::SBitmapCore* bitmap = nullptr;
    double matrix[6] = { 1, 0, 0, 1, 0, 0 };
    bool repeat = true;
    bool smooth = true;
};

// A stroke along a shape's path, drawn after its fill.
struct Stroke {
    // Bits of the line-style word: both caps at once, joins, and the rest.
    static constexpr uint16_t kCapsNone = 0x140, kCapsSquare = 0x280, kEndCapMask = 0x300;
    static constexpr uint16_t kEndCapNone = 0x100, kEndCapSquare = 0x200;
    static constexpr uint16_t kJoinBevel = 0x10, kJoinMiter = 0x20, kJoinMask = 0x30;
    static constexpr uint16_t kPixelHinting = 0x1, kNoClose = 0x400;

    double width = 1;                // pixels
    uint32_t color = 0xff000000;     // 0xAARRGGBB, not premultiplied
    uint16_t flags = 0;              // the line-style word: caps, joins, pixel hinting, no close
    double miterLimit = 3;           // 1..255
};

struct Item {
    bool isGroup = false;
    uint8_t blend = 1;               // blend mode number, 1..15
    // Shape
    std::vector<Segment> path;
    uint8_t rule = 2;                // 1 even-odd, 2 non-zero
    bool filled = true;              // false for a stroke without "fill"
    Paint paint;
    bool stroked = false;
    Stroke stroke;
    // Group
    std::vector<Item> children;
};

struct Scene {
    static constexpr int32_t kMaxSide = 8192;
    static constexpr int32_t kMaxDepth = 20;

    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 2;              // 0 16-bit, 1 opaque 32-bit, 2 32-bit with alpha
    int32_t antialias = 4;           // 1, 2, 4, 8 or 16
    int32_t workers = 0;             // 0: this thread only
    int32_t contentVersion = 14;     // above 12: float stepping
    bool hasBackground = false;      // else the target is cleared to transparent
    uint32_t background = 0xffffffff;
    std::vector<Item> items;
};

// False with 'error' set when the text is not a valid scene. Limits: sides
// 1..kMaxSide, groups at most kMaxDepth deep, finite coordinates within
// +-100000 pixels, at most 16 stops.
[[nodiscard]] bool readScene(const std::string& text, Scene& scene, std::string& error);

} // namespace rasterscene
