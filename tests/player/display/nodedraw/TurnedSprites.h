#pragma once
// Sprites turned in 3D on a 400 x 300 stage, drawn by the render walk, and
// where glm's camera of the default perspective (55 degrees over the stage
// width, centred on the stage, looking along +z with the screen's y down)
// puts their points.

#include "player/display/script/objects/DisplayGeometry.h"
#include "player/display/surface/RenderSurface.h"
#include "tests/player/display/nodedraw/StageScene.h"

#include "tests/player/display/nodedraw/GlmTurnView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace coreplayer::test {

constexpr int32_t kTurnWidth = 400, kTurnHeight = 300;
constexpr uint32_t kRed = 0xc81e14, kBlue = 0x0a28dc, kGreen = 0x14b428, kWhite = 0xffffff;
// The halves square's place on the stage and its side (pixels).
constexpr double kHalvesX = 150, kHalvesY = 100, kSide = 100;
// The inner sprite of the nested movie: a 40-pixel square at (30, 30) of
// the outer sprite.
constexpr double kInnerX = 30, kInnerY = 30, kInnerSide = 40;

// Shape 1: a 100 x 100 pixel square, its left half red, its right half blue.
inline void defineHalves(qvx::QvxWriter& w)
{
    defineTwoFillShape(w, 1, {0, 2000, 0, 2000}, rectanglePath(0, 0, 1000, 2000), {0xc8, 0x1e, 0x14, 255},
                       rectanglePath(1000, 0, 2000, 2000), {0x0a, 0x28, 0xdc, 255});
}

// A sprite (id 2) holding the halves square, placed at (150, 100) pixels.
inline qvx::QvxWriter halvesMovie()
{
    qvx::QvxWriter w(10, {0, kTurnWidth * 20, 0, kTurnHeight * 20}, 0x1800);
    defineHalves(w);
    qvx::TagList inner;
    inner.placeObject(placed(1, 1)).showFrame();
    w.defineSprite(2, inner);
    w.placeObject(placed(1, 2, int32_t(kHalvesX * 20), int32_t(kHalvesY * 20))).showFrame().end();
    return w;
}

// An outer sprite (id 3) at (150, 100) holding the halves square and, above
// it, an inner sprite (id 2) at (30, 30) holding a green 40-pixel square.
inline qvx::QvxWriter nestedMovie()
{
    qvx::QvxWriter w(10, {0, kTurnWidth * 20, 0, kTurnHeight * 20}, 0x1800);
    defineHalves(w);
    const int32_t side = int32_t(kInnerSide * 20);
    std::vector<PathOp> square {{'M', 0, 0}, {'L', side, 0}, {'L', side, side}, {'L', 0, side}, {'L', 0, 0}};
    qvx::StyleArrays s;
    s.fills = {qvx::FillStyle::solid({0x14, 0xb4, 0x28, 255})};
    defineShapeTag(w, 32, 4, {0, side, 0, side}, qvx::shapeBody(3, s, recordsOf(square, 1)));
    qvx::TagList inner;
    inner.placeObject(placed(1, 4)).showFrame();
    w.defineSprite(2, inner);
    qvx::TagList outer;
    outer.placeObject(placed(1, 1)).placeObject(placed(2, 2, int32_t(kInnerX * 20), int32_t(kInnerY * 20))).showFrame();
    w.defineSprite(3, outer);
    w.placeObject(placed(1, 3, int32_t(kHalvesX * 20), int32_t(kHalvesY * 20))).showFrame().end();
    return w;
}

// The first frame of a sprite's own timeline places its children.
inline void placeChildren(SObject* sprite)
{
    if (auto* timeline = sprite ? dynamic_cast<ScriptThread*>(sprite->timeline()) : nullptr)
        timeline->advanceFrame();
}

struct TurnScene {
    explicit TurnScene(qvx::QvxWriter movie) : d(10, false, kTurnWidth, kTurnHeight)
    {
        // The stage is the movie's frame: the default perspective is centred on it.
        d.f.tree.list->setMovieFrame({0, kTurnWidth * 20, 0, kTurnHeight * 20});
        ScriptPlayer* shownMovie = d.show(std::move(movie));
        shown = shownMovie != nullptr;
        sprite = shown ? d.root()->firstChild()->firstChild() : nullptr;
        placeChildren(sprite);
    }
    Bytes renderAll() { return d.render(); }
    // Only what the change calculation invalidated.
    Bytes renderChanges()
    {
        d.f.tree.list->render();
        return d.ppm();
    }
    uint32_t at(const Bytes& ppm, int32_t x, int32_t y) const
    {
        return DrawFixture::pixel(ppm, kTurnWidth, kTurnHeight, x, y);
    }

    DrawFixture d;
    bool shown = false;
    SObject* sprite = nullptr;
};

// Signed distance of p from the convex quadrilateral's sides (positive inside).
inline double insideBy(const glm::vec2 q[4], glm::vec2 p)
{
    double area = 0;
    for (int i = 0; i < 4; ++i)
        area += double(q[i].x) * q[(i + 1) % 4].y - double(q[(i + 1) % 4].x) * q[i].y;
    double d = 1e9;
    for (int i = 0; i < 4; ++i) {
        const glm::vec2 a = q[i], b = q[(i + 1) % 4];
        const double ex = b.x - a.x, ey = b.y - a.y;
        const double cross = ex * (p.y - a.y) - ey * (p.x - a.x);
        d = std::min(d, (area > 0 ? cross : -cross) / std::hypot(ex, ey));
    }
    return d;
}

// A rectangle of a model's plane (pixels) as the stage quadrilateral glm
// projects it to, and its colour.
// The default perspective of the stage.
struct StageView : GlmView {
    StageView() : GlmView(kTurnWidth, kTurnWidth / 2.0f, kTurnHeight / 2.0f) { }
};

struct Region {
    glm::vec2 quad[4];
    uint32_t colour;
    // Drawn from a surface of its own, whose smoothed edge covers what lies
    // under it.
    bool ownSurface = false;
};

inline Region regionOf(const StageView& view, const glm::mat4& model, double x0, double y0, double x1, double y1,
                       uint32_t colour, bool ownSurface = false)
{
    return {{view.project(model, x0, y0), view.project(model, x1, y0), view.project(model, x1, y1),
             view.project(model, x0, y1)},
            colour, ownSurface};
}

// Regions drawn in order (a later one covers an earlier one): every pixel
// more than a pixel inside the last region that holds it has its colour,
// pixels within a pixel and a half of the edge of a later region drawn from
// its own surface are not checked, and pixels more than a pixel and a half outside every region are
// the background (the stored pixels reach a pixel beyond the content, where
// smoothing leaves a faint fringe). Returns the number of pixels checked
// inside a region.
inline int expectRegions(const TurnScene& s, const Bytes& ppm, const std::vector<Region>& regions, const char* what)
{
    int inside = 0, wrong = 0;
    for (int32_t y = 0; y < kTurnHeight; ++y) {
        for (int32_t x = 0; x < kTurnWidth; ++x) {
            const glm::vec2 p(x + 0.5f, y + 0.5f);
            uint32_t expected = 0;
            bool known = false, outside = true;
            for (const Region& r : regions) {
                const double d = insideBy(r.quad, p);
                if (d >= -1.5)
                    outside = false;
                if (d > 1.0) {
                    expected = r.colour;
                    known = true;
                } else if (d >= -1.5 && r.ownSurface) {
                    known = false;
                }
            }
            if (outside) {
                expected = kWhite;
                known = true;
            }
            if (!known)
                continue;
            const uint32_t v = s.at(ppm, x, y);
            inside += expected != kWhite;
            const bool matches = expected == kWhite
                                     ? ((v >> 16) & 0xff) >= 0xf0 && ((v >> 8) & 0xff) >= 0xf0 && (v & 0xff) >= 0xf0
                                     : v == expected;
            if (!matches && ++wrong <= 5)
                ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << std::hex << v << " not " << expected;
        }
    }
    EXPECT_EQ(wrong, 0) << what;
    return inside;
}

// The halves square of a sprite with model matrix 'model': left half red,
// right half blue.
inline std::vector<Region> halvesRegions(const StageView& view, const glm::mat4& model)
{
    return {regionOf(view, model, 0, 0, kSide / 2, kSide, kRed), regionOf(view, model, kSide / 2, 0, kSide, kSide, kBlue)};
}

} // namespace coreplayer::test
