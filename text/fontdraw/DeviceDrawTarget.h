#pragma once
// Where device-font text is drawn: a locked 32-bit premultiplied ARGB pixel
// store with an origin and a stack of clip rectangles. Rectangles, one-pixel
// lines and glyph runs are composited source-over; glyphs are FreeType's
// unhinted outlines rendered grey at fractional pens (the outline is moved,
// not the bitmap) straight into the clip, so a huge glyph never becomes a
// whole bitmap. Rectangles convert their edges as x = int(left - origin x),
// y = int(top - origin y).

#include "render/raster/primitives/SRect.h"

#include <cstdint>
#include <vector>

struct FT_FaceRec_;
struct FT_LibraryRec_;
struct FT_Outline_;

namespace render { class LockablePixelStore; }

namespace platform::fontdraw {

class DeviceDrawTarget {
public:
    // The store must stay locked while the target draws into it.
    explicit DeviceDrawTarget(render::LockablePixelStore& store, int32_t originX = 0, int32_t originY = 0);

    void pushClip(const render::SRECT& rect);
    void popClip();
    // The current clip in store pixels.
    const render::SRECT& clip() const { return m_clips.back(); }
    void fillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t argb);
    void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t argb);
    // Glyphs of 'face' (set to its pixel size) with their pens on the
    // baseline y, in target coordinates.
    // 'scale' enlarges the face's outlines (for sizes above what the face is
    // set to).
    void drawGlyphs(FT_FaceRec_* face, double scale, const uint32_t* glyphs, const double* penX, int32_t count,
        double baselineY, uint32_t argb);

    // A run of 'face''s glyphs from their unscaled outlines (font units, y
    // up), each mapped by 'unitsToTarget' (to target pixels, y down) and
    // placed at its own origin in target coordinates: the run may be turned,
    // slanted or stretched as a whole. No hinting.
    struct GlyphTransform {
        double xx = 1, xy = 0, yx = 0, yy = -1;   // X = xx u + xy v, Y = yx u + yy v
    };
    void drawGlyphRun(FT_FaceRec_* face, const GlyphTransform& unitsToTarget, const uint32_t* glyphs,
        const double* originX, const double* originY, int32_t count, uint32_t argb);

    // The widest and tallest area any one glyph was rendered into (a check
    // that rendering stays inside the clip).
    int32_t largestRenderWidth() const { return m_largestWidth; }
    int32_t largestRenderHeight() const { return m_largestHeight; }

    // Composites one pixel run of coverage 0-255.
    void blendSpan(int32_t x, int32_t y, int32_t length, uint8_t coverage, uint32_t argb);

private:
    // Renders an outline placed in target pixels (font orientation, y up:
    // target row r is outline row -r - 1) inside the clip.
    void renderOutline(FT_LibraryRec_* library, FT_Outline_& outline, uint32_t argb);

    render::LockablePixelStore& m_store;
    int32_t m_originX, m_originY;
    std::vector<render::SRECT> m_clips;
    int32_t m_largestWidth = 0, m_largestHeight = 0;
    std::vector<uint8_t> m_coverage;
};

} // namespace platform::fontdraw
