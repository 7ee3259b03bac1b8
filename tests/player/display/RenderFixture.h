#pragma once
// A player's display list drawn into a software screen through the
// recording raster and the rectangle drawer: anti-alias factor 4, a stage
// matrix of 1:1 (twips to sub-samples), nodes placed with rectangles as
// their characters' bounds.

#include "base/SpinLock.h"
#include "player/display/context/SoftwareDisplayContext.h"
#include "player/display/renderpass/RenderPass.h"
#include "player/display/surface/RenderSurface.h"
#include "tests/player/display/DisplayTreeTestSupport.h"
#include "tests/player/display/RenderTestSupport.h"

#include <algorithm>
#include <vector>

namespace coreplayer::test {

struct RenderFixture : TreeFixture {
    static constexpr int32_t kAntialias = 4;

    explicit RenderFixture(int32_t movieVersion = 10, bool tv3 = false)
        : TreeFixture({}, movieVersion, tv3)
        , context(nullptr, storeLock, 300, 200)
        , painter(&drawer, kAntialias)
    {
        player->displayTree().drawer = &drawer;
        list->setAntialiasFactor(kAntialias);
        render::MATRIX::setScaleFloat(float(kAntialias) / kTwipsPerPixel, float(kAntialias) / kTwipsPerPixel, list->stageMatrix());
        list->setPainter(&painter);
        list->setRenderTarget(&context);
        root()->setTimeline(&movie, false);
        movie.attachDisplayList(list.get());
    }
    ~RenderFixture()
    {
        list->setPainter(nullptr);
        list->setRenderTarget(nullptr);
        player->displayTree().drawer = nullptr;
    }

    // A node of 'kind' whose character covers 'bounds' (twips), at (tx, ty).
    SObject* node(SObject* parent, int32_t kind, int32_t depth, const render::SRECT& bounds, const char* name, int32_t tx = 0,
        int32_t ty = 0)
    {
        SCharacter* c = character(kind);
        c->bounds = bounds;
        PlaceRecord r = record(c, depth);
        r.name = name;
        r.matrix.tx = tx;
        r.matrix.ty = ty;
        return DisplayList::placeObject(player, parent ? parent : root(), r);
    }
    SObject* shape(SObject* parent, int32_t depth, const render::SRECT& bounds, const char* name, int32_t tx = 0, int32_t ty = 0)
    {
        return node(parent, kCharShape, depth, bounds, name, tx, ty);
    }
    SObject* sprite(SObject* parent, int32_t depth, const char* name, int32_t tx = 0, int32_t ty = 0)
    {
        return node(parent, kCharSprite, depth, render::SRECT::empty(), name, tx, ty);
    }

    // The dirty rectangles of the stage surface, sorted.
    std::vector<render::SRECT> dirty() const
    {
        const DirtyRects& d = list->surface().dirty();
        std::vector<render::SRECT> out(d.rects, d.rects + d.count);
        std::sort(out.begin(), out.end(), [](const render::SRECT& a, const render::SRECT& b) {
            return a.xmin != b.xmin ? a.xmin < b.xmin : a.ymin < b.ymin;
        });
        return out;
    }
    // Renders the tree for the dirty rectangles (pixels) into the painter,
    // without the pass's store and background.
    void walk(const std::vector<render::SRECT>& pixels)
    {
        list->calcRender();
        painter.setDirtyPixels(pixels);
        RenderPass pass(painter, list.get(), &drawer);
        root()->renderNode(pass, list->rootState(), nullptr);
    }

    base::SpinLock storeLock;
    SoftwareDisplayContext context;
    RectangleDrawer drawer;
    RecordingRaster painter;
};

// A node's twips rectangle as the stage surface sees it (1:1, factor 4).
inline render::SRECT deviceOf(const render::SRECT& twips)
{
    const int32_t k = RenderFixture::kAntialias;
    return { twips.xmin * k / kTwipsPerPixel, twips.xmax * k / kTwipsPerPixel, twips.ymin * k / kTwipsPerPixel,
        twips.ymax * k / kTwipsPerPixel };
}

// The drawn bounds of a shape without strokes covering 'twips': the
// version-9 rules add (4 + 1) / 2 on the right and bottom.
inline render::SRECT drawnOf(const render::SRECT& twips)
{
    render::SRECT r = deviceOf(twips);
    r.xmax += 2;
    r.ymax += 2;
    return r;
}

// The rectangle the surface records for an invalidated area (grown by two pixels).
inline render::SRECT grown(const render::SRECT& device)
{
    render::SRECT r = device;
    render::SRECT::inflate(r, 2 * RenderFixture::kAntialias);
    r.xmin = std::max(r.xmin, 0);
    r.ymin = std::max(r.ymin, 0);
    return r;
}

} // namespace coreplayer::test
