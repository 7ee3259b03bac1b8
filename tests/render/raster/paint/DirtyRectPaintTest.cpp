// A scene painted whole and again through dirty rectangles, each a paint of
// its own clipped to the rectangle, as a display repaints part of a stage:
// the pixels inside the rectangles are the whole paint's, whatever the cut
// (odd rows and columns, a rectangle one pixel wide, rows that cut through
// curves, strokes and blend groups; sizes 1, 2 and 4 into 32-bit stores, 2
// being the display's).

#include "tests/render/raster/context/RasterTestSupport.h"
#include "tools/rasterscene/RandomScene.h"
#include "tools/rasterscene/ScenePainter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace rasterscene {

namespace {

using Rects = std::vector<std::array<int32_t, 4>>;

// Gradients that change along a row step from each span's first pixel, so
// a span cut at a clip's side may take its neighbour's ramp entry: the
// scene's linear gradients run straight down (one colour a row, wherever a
// span starts), its radial ones become their first stop's colour, and
// strokes are added along every third shape.
Scene solidScene(uint32_t seed, int32_t antialias, int32_t format)
{
    Scene scene = randomScene(161, 123, 30, seed, antialias, format);
    for (size_t i = 0; i < scene.items.size(); ++i) {
        Item& item = scene.items[i];
        if (item.paint.kind == Paint::Kind::Linear) {
            item.paint.geometry[2] = item.paint.geometry[0];
            item.paint.geometry[3] = item.paint.geometry[1] + 37;
        } else if (item.paint.kind != Paint::Kind::Solid) {
            item.paint.color = item.paint.stops.front().color;
            item.paint.kind = Paint::Kind::Solid;
        }
        if (i % 3 == 0) {
            item.stroked = true;
            item.stroke.width = 1.5 + double(i % 4);
            item.stroke.color = 0xb0203040u + uint32_t(i);
        }
    }
    return scene;
}

// A round icon as the lab draws one: a disc of eight curves filled with a
// gradient running down it, its outline stroked in a translucent colour,
// and a smaller translucent disc over it.
std::vector<Segment> disc(double cx, double cy, double r)
{
    std::vector<Segment> path;
    const double step = 3.14159265358979 / 4, reach = r / std::cos(step / 2);
    for (int k = 0; k <= 8; ++k) {
        Segment s;
        s.kind = k == 0 ? Segment::Kind::Move : Segment::Kind::Quad;
        s.x = cx + r * std::cos(k * step);
        s.y = cy + r * std::sin(k * step);
        s.cx = cx + reach * std::cos((k - 0.5) * step);
        s.cy = cy + reach * std::sin((k - 0.5) * step);
        path.push_back(s);
    }
    path.push_back({ Segment::Kind::Close });
    return path;
}

Scene roundIcon(int32_t antialias)
{
    Scene scene;
    scene.width = 118;
    scene.height = 130;
    scene.antialias = antialias;
    scene.format = 2;
    scene.hasBackground = true;
    scene.background = 0xfff4f1ea;
    Item icon;
    icon.path = disc(58.6, 61.3, 47.2);
    icon.paint.kind = Paint::Kind::Linear;
    icon.paint.geometry[0] = icon.paint.geometry[2] = 58.6;
    icon.paint.geometry[1] = 14.1;
    icon.paint.geometry[3] = 108.5;
    icon.paint.stops = { { 0, 0xff6fa8dc }, { 140, 0xff3d6f9e }, { 255, 0xff1c3f60 } };
    icon.stroked = true;
    icon.stroke.width = 2.5;
    icon.stroke.color = 0xc0102030;
    scene.items.push_back(icon);
    Item glint;
    glint.path = disc(47.3, 44.8, 19.6);
    glint.paint.color = 0x60ffffff;
    scene.items.push_back(glint);
    return scene;
}

// The pixels inside the rectangles where the split paint is not the whole one.
int differingInside(const PaintResult& whole, const PaintResult& split, const Rects& rects)
{
    int differ = 0;
    for (const std::array<int32_t, 4>& r : rects)
        for (int32_t y = r[1]; y < r[3]; ++y)
            for (int32_t x = r[0]; x < r[2]; ++x)
                differ += whole.pixel(x, y) != split.pixel(x, y);
    return differ;
}

} // namespace

TEST(DirtyRectPaint, RepaintedRectanglesHoldTheWholePaintsPixels)
{
    const Rects cuts[] = {
        { { 0, 0, 161, 61 }, { 0, 61, 161, 123 } },                                         // rows, at an odd row
        { { 0, 0, 77, 123 }, { 77, 0, 161, 123 } },                                          // columns
        { { 0, 0, 53, 41 }, { 53, 0, 161, 41 }, { 0, 41, 161, 97 }, { 0, 97, 80, 123 }, { 80, 97, 161, 123 } },
        { { 37, 0, 38, 123 }, { 0, 59, 161, 60 } },                                          // one pixel wide, one high
        { { 20, 15, 140, 110 } },                                                            // a middle part only
    };
    struct Config {
        int32_t antialias, format;
    };
    for (Config config : { Config { 2, 1 }, Config { 4, 2 }, Config { 2, 2 }, Config { 4, 1 }, Config { 1, 2 }, Config { 1, 1 } })
        for (uint32_t seed : { 3u, 11u, 29u }) {
            const Scene scene = solidScene(seed, config.antialias, config.format);
            const PaintResult whole = paintScene(scene, nullptr);
            for (const Rects& rects : cuts) {
                const PaintResult split = paintSceneInRects(scene, rects);
                int differ = 0, covered = 0;
                for (const std::array<int32_t, 4>& r : rects)
                    for (int32_t y = r[1]; y < r[3]; ++y)
                        for (int32_t x = r[0]; x < r[2]; ++x) {
                            ++covered;
                            differ += whole.pixel(x, y) != split.pixel(x, y);
                        }
                ASSERT_GT(covered, 0);
                EXPECT_EQ(differ, 0) << "size " << config.antialias << " format " << config.format << " seed " << seed << ", "
                                     << rects.size() << " rectangles from (" << rects[0][0] << ", " << rects[0][1] << ")";
            }
        }
}

// The icon repainted in parts whose first rows cut its curves (each curve's
// x on such a row is where the whole paint has it) and whose sides cut its
// outline, at every size.
TEST(DirtyRectPaint, ARoundIconRepaintedInPartsIsTheWholeIcon)
{
    const Rects cuts[] = {
        { { 0, 0, 118, 9 }, { 0, 9, 118, 130 } },                       // just inside the top of the outline
        { { 0, 0, 118, 37 }, { 0, 37, 118, 83 }, { 0, 83, 118, 130 } }, // three bands of rows
        { { 0, 23, 59, 130 }, { 59, 23, 118, 130 } },                   // halves below the top
        { { 31, 47, 90, 48 }, { 12, 101, 106, 119 } },                  // a row alone, a strip low down
    };
    for (int32_t antialias : { 1, 2, 4 }) {
        const Scene scene = roundIcon(antialias);
        const PaintResult whole = paintScene(scene, nullptr);
        for (const Rects& rects : cuts) {
            EXPECT_EQ(differingInside(whole, paintSceneInRects(scene, rects), rects), 0) << "size " << antialias << ", " << rects.size() << " rectangles from (" << rects[0][0] << ", "
                                 << rects[0][1] << ")";
        }
    }
}

// Rectangles as wide as the target cut no span, so every gradient (along
// rows, radial, focal) keeps the whole paint's pixels there, whichever rows
// the cuts cross.
TEST(DirtyRectPaint, FullWidthRepaintsHoldEveryGradientsPixels)
{
    const Rects cuts[] = {
        { { 0, 0, 161, 1 }, { 0, 1, 161, 60 }, { 0, 60, 161, 123 } }, // the first row alone, an even cut
        { { 0, 17, 161, 18 }, { 0, 45, 161, 77 }, { 0, 122, 161, 123 } }, // single rows, the last one
        { { 0, 33, 161, 91 } },                                          // a middle band
    };
    for (int32_t antialias : { 1, 2, 4 })
        for (int32_t format : { 1, 2 })
            for (uint32_t seed : { 4u, 25u, 34u, 42u }) {
                const Scene scene = randomScene(161, 123, 30, seed, antialias, format);
                const PaintResult whole = paintScene(scene, nullptr);
                for (const Rects& rects : cuts) {
                    EXPECT_EQ(differingInside(whole, paintSceneInRects(scene, rects), rects), 0) << "size " << antialias << " format " << format << " seed " << seed << ", rows from "
                                         << rects[0][1];
                }
            }
}

// Outside the rectangles nothing is painted: a repaint touches only its part.
TEST(DirtyRectPaint, NothingOutsideTheRectanglesIsPainted)
{
    const Scene scene = solidScene(5, 4, 2);
    const PaintResult split = paintSceneInRects(scene, { { 30, 20, 90, 70 } });
    const PaintResult whole = paintScene(scene, nullptr);
    int inside = 0, outside = 0;
    for (int32_t y = 0; y < 123; ++y)
        for (int32_t x = 0; x < 161; ++x) {
            const bool in = x >= 30 && x < 90 && y >= 20 && y < 70;
            (in ? inside : outside) += split.pixel(x, y) != 0;
        }
    EXPECT_EQ(inside, 60 * 50) << "the background covers the rectangle";
    EXPECT_EQ(outside, 0);
    EXPECT_NE(whole.pixel(10, 10), 0u);
}

} // namespace rasterscene

