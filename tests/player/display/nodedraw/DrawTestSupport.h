#pragma once
// A movie from the movie writer shown on a display list that draws through
// the player's node drawer into a software screen: a RasterContext behind
// the display list's painter, anti-alias factor 4, twips to sub-samples by
// the stage matrix. The rasteriser's host forwards to the player's and can
// withhold the background workers.

#include "player/core/player/CorePlayer.h"
#include "player/display/context/SoftwareDisplayContext.h"
#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "player/display/list/RasterContextPainter.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/raster/context/RasterContext.h"
#include "render/raster/context/RasterHost.h"
#include "tests/player/display/runner/RunnerTestSupport.h"
#include "tools/qvx/BitWriter.h"
#include "tools/qvx/RecordEncoding.h"
#include "tools/qvx/ShapeBodies.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace coreplayer::test {

using Bytes = std::vector<uint8_t>;

class SwitchableHost final : public render::RasterHost {
public:
    SwitchableHost(render::RasterHost& inner, bool workers) : m_inner(inner), m_workers(workers) { }
    int32_t contentVersion() const override { return m_inner.contentVersion(); }
    bool isVersion8Content() const override { return m_inner.isVersion8Content(); }
    void abortContent() override { m_inner.abortContent(); }
    render::BitmapCache* bitmapCache() override { return m_inner.bitmapCache(); }
    render::GradientRampCache* gradientRampCache() override { return m_inner.gradientRampCache(); }
    platform::BackgroundThreadManager* backgroundThreads() override { return m_workers ? m_inner.backgroundThreads() : nullptr; }
    bool multicoreRenderingEnabled() const override { return m_workers && m_inner.multicoreRenderingEnabled(); }

private:
    render::RasterHost& m_inner;
    bool m_workers;
};

// A shape-defining tag: id, bounds (and for tag 83 the edge bounds and the
// flags byte), then the body.
inline void defineShapeTag(qvx::TagList& w, uint16_t code, uint16_t id, const qvx::Rect& bounds, const Bytes& body,
    uint8_t flags = 0)
{
    qvx::shapeTag(w, code, id, bounds, body, flags);
}

// A morph-shape tag (46): id, start and end bounds, the body.
inline void defineMorphTag(qvx::TagList& w, uint16_t id, const qvx::Rect& start, const qvx::Rect& end, const Bytes& body)
{
    qvx::morphTag(w, id, start, end, body);
}

// A circle of eight quadratic arcs from (cx + r, cy), deltas taken between
// rounded points so that the path closes exactly.
inline void circle(qvx::ShapeRecords& r, int32_t cx, int32_t cy, int32_t radius)
{
    const double k = 1.0 / std::cos(M_PI / 8);
    int32_t px = cx + radius, py = cy;
    for (int i = 1; i <= 8; ++i) {
        const double mid = (i - 0.5) * M_PI / 4, end = i * M_PI / 4;
        const int32_t qx = cx + int32_t(std::lround(radius * k * std::cos(mid)));
        const int32_t qy = cy + int32_t(std::lround(radius * k * std::sin(mid)));
        const int32_t ex = i == 8 ? cx + radius : cx + int32_t(std::lround(radius * std::cos(end)));
        const int32_t ey = i == 8 ? cy : cy + int32_t(std::lround(radius * std::sin(end)));
        r.curveBy(qx - px, qy - py, ex - qx, ey - qy);
        px = ex;
        py = ey;
    }
}

inline qvx::Placement placed(uint16_t depth, uint16_t id, int32_t tx = 0, int32_t ty = 0)
{
    qvx::Placement p;
    p.depth = depth;
    p.character = id;
    p.matrix = qvx::Matrix { 0x10000, 0, 0, 0x10000, tx, ty };
    return p;
}

class DrawFixture {
public:
    static constexpr int32_t kAntialias = 4;

    explicit DrawFixture(int32_t version = 10, bool workers = true, int32_t width = 320, int32_t height = 240)
        : f(version)
        , host(f.tree.player->rasterHost(), workers)
        , context(nullptr, storeLock, width, height)
        , raster(&host)
        , painter(raster)
    {
        DisplayList& list = *f.tree.list;
        f.tree.player->displayTree().drawer = &drawer;
        list.setAntialiasFactor(kAntialias);
        render::MATRIX::setScaleFloat(float(kAntialias) / 20, float(kAntialias) / 20, list.stageMatrix());
        list.setBackgroundColour(0xffffffffu);
        list.setPainter(&painter);
        list.setRenderTarget(&context);
    }
    ~DrawFixture()
    {
        DisplayList& list = *f.tree.list;
        list.setPainter(nullptr);
        list.setRenderTarget(nullptr);
        f.tree.player->displayTree().drawer = nullptr;
    }

    ScriptPlayer* show(const qvx::QvxWriter& w)
    {
        ScriptPlayer* movie = f.load(w);
        if (movie)
            movie->advanceFrame();
        return movie;
    }
    // The whole stage drawn; the screen as a binary PPM.
    Bytes render()
    {
        f.tree.list->invalidateAll();
        f.tree.list->render();
        return ppm();
    }
    Bytes ppm()
    {
        render::LockablePixelStore& s = *context.getScreenSurface();
        std::string header = "P6\n" + std::to_string(s.width()) + " " + std::to_string(s.height()) + "\n255\n";
        Bytes out(header.begin(), header.end());
        s.lock(nullptr, 0);
        for (int32_t y = 0; y < s.height(); ++y) {
            const uint8_t* row = s.getPixels() + size_t(y) * size_t(s.getRowBytes());
            for (int32_t x = 0; x < s.width(); ++x) {
                uint32_t v;
                std::memcpy(&v, row + x * 4, 4);
                out.insert(out.end(), { uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v) });
            }
        }
        s.unlock(false);
        return out;
    }
    // 0xRRGGBB at pixel (x, y) of a PPM made by ppm().
    static uint32_t pixel(const Bytes& ppm, int32_t width, int32_t height, int32_t x, int32_t y)
    {
        const size_t start = ppm.size() - size_t(width) * size_t(height) * 3;
        const uint8_t* p = ppm.data() + start + (size_t(y) * size_t(width) + size_t(x)) * 3;
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    SObject* root() { return f.tree.root(); }

    RunnerFixture f;
    SwitchableHost host;
    base::SpinLock storeLock;
    SoftwareDisplayContext context;
    render::RasterContext raster;
    RasterContextPainter painter;
    SoftwareNodeDrawer drawer;
};

} // namespace coreplayer::test
