#include "text/fontdraw/DeviceDrawTarget.h"

#include "render/bitmaps/core/LockablePixelStore.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace platform::fontdraw {

namespace {

int32_t toPixel(int32_t v, int32_t origin) { return int32_t(int64_t(v) - origin); }

}

DeviceDrawTarget::DeviceDrawTarget(render::LockablePixelStore& store, int32_t originX, int32_t originY)
    : m_store(store), m_originX(originX), m_originY(originY)
{
    m_clips.push_back(render::SRECT { 0, store.width(), 0, store.height() });
}

void DeviceDrawTarget::pushClip(const render::SRECT& rect)
{
    const render::SRECT local { toPixel(rect.xmin, m_originX), toPixel(rect.xmax, m_originX), toPixel(rect.ymin, m_originY),
        toPixel(rect.ymax, m_originY) };
    render::SRECT both;
    render::SRECT::intersect(both, m_clips.back(), local);
    if (both.isEmpty())
        both = render::SRECT { 0, 0, 0, 0 };
    m_clips.push_back(both);
}

void DeviceDrawTarget::popClip()
{
    if (m_clips.size() > 1)
        m_clips.pop_back();
}

void DeviceDrawTarget::blendSpan(int32_t x, int32_t y, int32_t length, uint8_t coverage, uint32_t argb)
{
    const render::SRECT& c = m_clips.back();
    if (y < c.ymin || y >= c.ymax || coverage == 0)
        return;
    const int32_t from = std::max(x, c.xmin), to = std::min(x + length, c.xmax);
    if (from >= to)
        return;
    const uint32_t alpha = (argb >> 24) * coverage / 255;
    const uint32_t r = (argb >> 16 & 0xff) * alpha / 255, g = (argb >> 8 & 0xff) * alpha / 255, b = (argb & 0xff) * alpha / 255;
    auto* row = reinterpret_cast<uint32_t*>(m_store.getPixels() + int64_t(y) * m_store.getRowBytes());
    const uint32_t keep = 255 - alpha;
    for (int32_t i = from; i < to; ++i) {
        const uint32_t d = row[i];
        const uint32_t da = (d >> 24) * keep / 255 + alpha, dr = (d >> 16 & 0xff) * keep / 255 + r,
                       dg = (d >> 8 & 0xff) * keep / 255 + g, db = (d & 0xff) * keep / 255 + b;
        row[i] = da << 24 | dr << 16 | dg << 8 | db;
    }
}

void DeviceDrawTarget::fillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t argb)
{
    const int32_t x = toPixel(left, m_originX), y = toPixel(top, m_originY);
    const int32_t w = toPixel(right, m_originX) - x, h = toPixel(bottom, m_originY) - y;
    for (int32_t row = y; row < y + h; ++row)
        blendSpan(x, row, w, 255, argb);
}

void DeviceDrawTarget::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t argb)
{
    int32_t x = toPixel(x1, m_originX), y = toPixel(y1, m_originY);
    const int32_t ex = toPixel(x2, m_originX), ey = toPixel(y2, m_originY);
    const int32_t dx = std::abs(ex - x), dy = -std::abs(ey - y), sx = x < ex ? 1 : -1, sy = y < ey ? 1 : -1;
    int32_t error = dx + dy;
    for (;;) {
        blendSpan(x, y, 1, 255, argb);
        if (x == ex && y == ey)
            return;
        const int32_t twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

void DeviceDrawTarget::drawGlyphs(FT_FaceRec_* face, double scale, const uint32_t* glyphs, const double* penX,
    int32_t count, double baselineY, uint32_t argb)
{
    if (m_clips.back().isEmpty())
        return;
    for (int32_t i = 0; i < count; ++i) {
        if (FT_Load_Glyph(face, glyphs[i], FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0
            || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            continue;
        FT_Outline& outline = face->glyph->outline;
        // Font space (y up) with the target's rows counted downwards from
        // y = 0: target row r is font row -r - 1.
        if (scale != 1.0) {
            const FT_Fixed unit = FT_Fixed(std::lround(scale * 65536.0));
            const FT_Matrix enlarge { unit, 0, 0, unit };
            FT_Outline_Transform(&outline, &enlarge);
        }
        FT_Outline_Translate(&outline, FT_Pos(std::lround((penX[i] - m_originX) * 64)),
            -FT_Pos(std::lround((baselineY - m_originY) * 64)));
        renderOutline(face->glyph->library, outline, argb);
    }
}

void DeviceDrawTarget::drawGlyphRun(FT_FaceRec_* face, const GlyphTransform& m, const uint32_t* glyphs,
    const double* originX, const double* originY, int32_t count, uint32_t argb)
{
    if (m_clips.back().isEmpty())
        return;
    // Font units to 26.6 target pixels with y up.
    auto fixed = [](double v) { return FT_Fixed(std::lround(v * 64 * 65536.0)); };
    const FT_Matrix toTarget { fixed(m.xx), fixed(m.xy), fixed(-m.yx), fixed(-m.yy) };
    for (int32_t i = 0; i < count; ++i) {
        if (!std::isfinite(originX[i]) || !std::isfinite(originY[i])
            || FT_Load_Glyph(face, glyphs[i], FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0
            || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            continue;
        FT_Outline& outline = face->glyph->outline;
        FT_Outline_Transform(&outline, &toTarget);
        FT_Outline_Translate(&outline, FT_Pos(std::lround((originX[i] - m_originX) * 64)),
            -FT_Pos(std::lround((originY[i] - m_originY) * 64)));
        renderOutline(face->glyph->library, outline, argb);
    }
}

void DeviceDrawTarget::renderOutline(FT_LibraryRec_* library, FT_Outline& outline, uint32_t argb)
{
    const render::SRECT& c = m_clips.back();
    // The glyph's box in whole pixels (font space, y up). A glyph the clip
    // cuts is rendered whole all the same, since the rasteriser's coverage
    // of the pixels along a cut differs from theirs in the whole glyph, and a
    // repaint of part of a field must give the bytes of a repaint of all of
    // it; only a glyph larger than kWholeGlyphPixels is rendered cut to the
    // clip, so that the bitmap rendered is never larger than that or the clip.
    constexpr int64_t kWholeGlyphPixels = 512 * 512;
    FT_BBox box;
    FT_Outline_Get_CBox(&outline, &box);
    int64_t x0 = box.xMin >> 6, x1 = (box.xMax + 63) >> 6, y0 = box.yMin >> 6, y1 = (box.yMax + 63) >> 6;
    const int64_t cx0 = c.xmin, cx1 = c.xmax, cy0 = -int64_t(c.ymax), cy1 = -int64_t(c.ymin);
    if (std::max(x0, cx0) >= std::min(x1, cx1) || std::max(y0, cy0) >= std::min(y1, cy1))
        return;
    if ((x1 - x0) * (y1 - y0) > kWholeGlyphPixels) {
        x0 = std::max(x0, cx0);
        x1 = std::min(x1, cx1);
        y0 = std::max(y0, cy0);
        y1 = std::min(y1, cy1);
    }
    const int32_t w = int32_t(x1 - x0), h = int32_t(y1 - y0);
    // FreeType adds into the buffer: it starts cleared. Kept between glyphs.
    m_coverage.assign(size_t(w) * size_t(h), 0);
    uint8_t* coverage = m_coverage.data();
    FT_Outline_Translate(&outline, FT_Pos(-x0 * 64), FT_Pos(-y0 * 64));
    FT_Bitmap bitmap {};
    bitmap.rows = unsigned(h);
    bitmap.width = unsigned(w);
    bitmap.pitch = w;
    bitmap.buffer = coverage;
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    if (FT_Outline_Get_Bitmap(library, &outline, &bitmap) != 0)
        return;
    m_largestWidth = std::max(m_largestWidth, w);
    m_largestHeight = std::max(m_largestHeight, h);
    // Row 0 is the box's top: target row -y1. Only the rows and columns in
    // the clip are blended.
    const int32_t firstRow = int32_t(std::max<int64_t>(0, y1 - cy1)), endRow = int32_t(std::min<int64_t>(h, y1 - cy0));
    const int32_t firstColumn = int32_t(std::max<int64_t>(0, cx0 - x0)), endColumn = int32_t(std::min<int64_t>(w, cx1 - x0));
    for (int32_t r = firstRow; r < endRow; ++r) {
        const int32_t y = int32_t(-y1 + r);
        for (int32_t x = firstColumn; x < endColumn; ++x)
            blendSpan(int32_t(x0) + x, y, 1, coverage[size_t(r) * size_t(w) + size_t(x)], argb);
    }
}

} // namespace platform::fontdraw
