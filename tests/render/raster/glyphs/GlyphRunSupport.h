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
    render::GlyphImage image;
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
    render::GlyphImage* grey(std::vector<std::vector<uint8_t>> rows)
    {
        TestImage& t = m_images.emplace_back();
        // The width is taken from the first row, so the rows have to be equally long; no rows at
        // all give a 0 by 0 image.
        TestImage::fill(t, 0, rows.empty() ? 0 : int(rows[0].size()), int(rows.size()));
        for (auto r = rows.rbegin(); r != rows.rend(); ++r)
            t.grey.insert(t.grey.end(), r->begin(), r->end());
        // Taken after the last insertion, because a growing vector moves its data and would leave
        // this pointer dangling.
        t.image.pixels = t.grey.data();
        return &t.image;
    }
    render::GlyphImage* subpixel(std::vector<std::vector<uint32_t>> rows)
    {
        TestImage& t = m_images.emplace_back();
        TestImage::fill(t, render::GlyphImage::kSubpixel, rows.empty() ? 0 : int(rows[0].size()), int(rows.size()));
        for (auto r = rows.rbegin(); r != rows.rend(); ++r)
            t.words.insert(t.words.end(), r->begin(), r->end());
        t.image.pixels = t.words.data();
        return &t.image;
    }

private:
    // A deque keeps its elements in place when it grows at the end, so image pointers handed out
    // earlier stay valid.
    std::deque<TestImage> m_images;
};

// Renders a record's image from its glyph index (an index into 'images'),
// placing it at the record's render position.
class TestGlyphRenderer final : public render::GlyphRasterContext {
public:
    std::vector<render::GlyphImage*> images;
    int renders = 0;
    int releases = 0;
    bool lockHeldWhileRendering = true;

    void renderImage(render::GlyphImageRun&, render::GlyphRecord& r) override
    {
        // Counts attempts, including those that end without an image.
        ++renders;
        lockHeldWhileRendering = lockHeldWhileRendering && lock.isLocked();
        if (r.render.glyphIndex >= images.size() || !images[r.render.glyphIndex])
            return;
        render::GlyphImage* image = images[r.render.glyphIndex];
        r.xmin = r.render.x;
        r.xmax = r.render.x + image->width;
        r.ymin = r.render.y;
        r.ymax = r.render.y + image->height;
        r.image = image;
        ++image->referenceCount;
        r.imageState = 0;
        r.gamma = 0;
    }
    void releaseImage(render::GlyphImage* image) override
    {
        ++releases;
        --image->referenceCount;
    }
    void retainImage(render::GlyphImage* image) override { ++image->referenceCount; }
    base::SpinLock& imageLock() override { return lock; }

    base::SpinLock lock;
};

inline render::GlyphRecord placed(render::GlyphImage* image, int32_t x, int32_t y, uint32_t colour, uint8_t gamma = 0,
    uint8_t phase = 0)
{
    render::GlyphRecord r;
    r.xmin = x;
    // A phase shifts coverage to the right by part of a pixel, so the last column can spill into
    // one more.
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
    explicit RunSource(render::ColorKind kind)
        : context(nullptr)
    {
        render::RColor::setKind(source, kind);
        source.context = &context;
        source.row = &context.row();
        source.seeThrough = 1;
    }
    render::GlyphImageRun& run() { return *static_cast<render::GlyphImageRun*>(source.kindData); }
    // The span x0..x1 of row y over 'under'.
    std::vector<render::RPixel> span(int32_t y, int32_t x0, int32_t x1, render::RPixel under)
    {
        // Sorts only when needed, which lets a test add glyphs and paint at once.
        if (!run().sorted)
            run().sortForPainting();
        context.selectRow(y);
        std::vector<render::RPixel> out(size_t(x1 - x0), under);
        if (source.kind == render::ColorKind::GreyGlyphs)
            render::GlyphImageRun::compositeGreySpan(source, x0, x1, out.data());
        else
            render::GlyphImageRun::compositeSubpixelSpan(source, x0, x1, out.data());
        return out;
    }

    // Declared before the source, which points into it, and therefore destroyed after it.
    render::RasterContext context;
    render::RColor source;
};

inline constexpr render::RPixel kWhite { 255, 255, 255, 255 };

} // namespace coreplayer::testing
