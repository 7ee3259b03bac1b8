#pragma once
// Coverage images made in the tests, a glyph renderer stand-in that makes
// them on demand and counts references, and glyph-run sources.

#include "base/SpinLock.h"
#include "render/raster/color/RColor.h"
#include "render/raster/context/RasterContext.h"
#include "render/raster/glyphs/GlyphImage.h"
#include "render/raster/glyphs/GlyphImageRun.h"

#include <deque>
#include <vector>

namespace coreplayer::testing {

// 'rows' top row first; stored bottom-up as the glyph cache stores them.
struct TestImage {
    GlyphImage image;
    std::vector<uint8_t> grey;
    std::vector<uint32_t> words;

    static void fill(TestImage& t, uint16_t kind, int width, int height)
    {
        t.image.kind = kind;
        t.image.width = uint16_t(width);
        t.image.height = uint16_t(height);
    }
};

class ImageStore {
public:
    GlyphImage* grey(std::vector<std::vector<uint8_t>> rows)
    {
        TestImage& t = m_images.emplace_back();
        TestImage::fill(t, 0, rows.empty() ? 0 : int(rows[0].size()), int(rows.size()));
        for (auto r = rows.rbegin(); r != rows.rend(); ++r)
            t.grey.insert(t.grey.end(), r->begin(), r->end());
        t.image.pixels = t.grey.data();
        return &t.image;
    }
    GlyphImage* subpixel(std::vector<std::vector<uint32_t>> rows)
    {
        TestImage& t = m_images.emplace_back();
        TestImage::fill(t, GlyphImage::kSubpixel, rows.empty() ? 0 : int(rows[0].size()), int(rows.size()));
        for (auto r = rows.rbegin(); r != rows.rend(); ++r)
            t.words.insert(t.words.end(), r->begin(), r->end());
        t.image.pixels = t.words.data();
        return &t.image;
    }

private:
    std::deque<TestImage> m_images;
};

// Renders a record's image from its glyph index (an index into 'images'),
// placing it at the record's render position.
class TestGlyphRenderer final : public GlyphRasterContext {
public:
    std::vector<GlyphImage*> images;
    int renders = 0;
    int releases = 0;
    bool lockHeldWhileRendering = true;

    void renderImage(GlyphImageRun&, GlyphRecord& r) override
    {
        ++renders;
        lockHeldWhileRendering = lockHeldWhileRendering && lock.isLocked();
        if (r.render.glyphIndex >= images.size() || !images[r.render.glyphIndex])
            return;
        GlyphImage* image = images[r.render.glyphIndex];
        r.xmin = r.render.x;
        r.xmax = r.render.x + image->width;
        r.ymin = r.render.y;
        r.ymax = r.render.y + image->height;
        r.image = image;
        ++image->referenceCount;
        r.imageState = 0;
        r.gamma = 0;
    }
    void releaseImage(GlyphImage* image) override
    {
        ++releases;
        --image->referenceCount;
    }
    base::SpinLock& imageLock() override { return lock; }

    base::SpinLock lock;
};

inline GlyphRecord placed(GlyphImage* image, int32_t x, int32_t y, uint32_t colour, uint8_t gamma = 0,
    uint8_t phase = 0)
{
    GlyphRecord r;
    r.xmin = x;
    r.xmax = x + image->width + (phase ? 1 : 0);
    r.ymin = y;
    r.ymax = y + image->height;
    r.colour = colour;
    r.image = image;
    r.imageState = 1;
    r.gamma = gamma;
    r.phase = phase;
    return r;
}

// A glyph-run source painting rows of a context without a target.
struct RunSource {
    explicit RunSource(ColorKind kind)
        : context(nullptr, nullptr)
    {
        RColor::setKind(source, kind);
        source.context = &context;
        source.row = &context.row();
        source.seeThrough = 1;
    }
    GlyphImageRun& run() { return *static_cast<GlyphImageRun*>(source.kindData); }
    // The span x0..x1 of row y over 'under'.
    std::vector<RPixel> span(int32_t y, int32_t x0, int32_t x1, RPixel under)
    {
        if (!run().sorted)
            run().sortForPainting();
        context.selectRow(y);
        std::vector<RPixel> out(size_t(x1 - x0), under);
        if (source.kind == ColorKind::GreyGlyphs)
            GlyphImageRun::compositeGreySpan(source, x0, x1, out.data());
        else
            GlyphImageRun::compositeSubpixelSpan(source, x0, x1, out.data());
        return out;
    }

    RasterContext context;
    RColor source;
};

inline constexpr RPixel kWhite { 255, 255, 255, 255 };

} // namespace coreplayer::testing
