// A Graphics drawing cleared and drawn again every frame, as a liquid's
// body is: what the change calculation repaints is where the drawing
// changed (nothing for the same drawing, the rows of a moved surface), and
// painting only that gives the pixels a whole repaint gives.

#include "tests/player/display/script/objects/WorldScreen.h"

#include "player/display/surface/RenderSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using qorex::Atom;

constexpr int32_t kWidth = 120, kHeight = 90;

// The body: from the wall at 'left' across to the other wall at 'right' by
// a curve through 'crest', down the walls to the bottom (through its
// middle when 'notch'), filled with a linear gradient turned by 'turn'
// (radians: a half pi runs it down the screen, others also along each row)
// or a solid colour, under a stroke of no alpha; placed at 'x'.
struct Body {
    double left = 30, crest = 24, right = 30;
    double turn = 1.5707963267948966;
    bool gradient = true;
    bool notch = false;
    double x = 0;
};

Atom numbers(DisplayWorld& w, std::initializer_list<double> values)
{
    Atom array = w.make("Array");
    for (double v : values)
        w.call(array, "push", {w.num(v)});
    return array;
}

void draw(DisplayWorld& w, Atom shape, const Body& b)
{
    w.set(shape, "x", w.num(b.x));
    Atom g = w.get(shape, "graphics");
    w.call(g, "clear");
    w.call(g, "lineStyle", {w.num(1), w.num(0), w.num(0)});
    if (b.gradient) {
        Atom m = w.make("zolvo.geom.Matrix");
        w.call(m, "createGradientBox", {w.num(kWidth), w.num(60), w.num(b.turn), w.num(0), w.num(20)});
        w.call(g, "beginGradientFill",
            {w.str("linear"), numbers(w, {0x3366cc, 0xcc6633}), numbers(w, {1, 0.6}), numbers(w, {0, 255}), m});
    } else {
        w.call(g, "beginFill", {w.num(0x3366cc), w.num(0.8)});
    }
    w.call(g, "moveTo", {w.num(0), w.num(b.left)});
    w.call(g, "curveTo", {w.num(kWidth / 2.0), w.num(b.crest), w.num(kWidth), w.num(b.right)});
    w.call(g, "lineTo", {w.num(kWidth), w.num(80)});
    if (b.notch)
        w.call(g, "lineTo", {w.num(kWidth / 2.0), w.num(80)});
    w.call(g, "lineTo", {w.num(0), w.num(80)});
    w.call(g, "lineTo", {w.num(0), w.num(b.left)});
    w.call(g, "endFill");
}

// The dirty rectangles' union, in pixels.
render::SRECT dirtyPixels(DisplayWorld& w)
{
    const DirtyRects& dirty = w.list.surface().dirty();
    render::SRECT all = render::SRECT::empty();
    for (int32_t i = 0; i < dirty.count; ++i) {
        render::SRECT r = dirty.rects[i];
        render::SRECT::divideBySubsamples(r, w.list.antialiasFactor());
        render::SRECT::unionRect(all, all, r);
    }
    return all;
}

TEST(RedrawnDrawing, RepaintsWhereTheDrawingChangedAndNoMore)
{
    struct Case {
        const char* name;
        Body before, after;
        // The rows (pixels) the repaint stays within; none when 'top' is
        // -1, the whole body (where it was and is) when 'whole'.
        int32_t top, bottom;
        bool whole;
    };
    const Body still;
    Body crest = still;
    crest.crest = 14;
    Body solid = still, solidCrest = crest;
    solid.gradient = solidCrest.gradient = false;
    Body turned = still, turnedCrest = crest;
    turned.turn = turnedCrest.turn = 0.3;
    Body notched = still;
    notched.notch = true;
    Body moved = crest;
    moved.x = 3;
    // The crest's curve spans rows 14 to 30; the stroke, its joins and the
    // anti-aliasing reach a few pixels more.
    const Case cases[] = {
        {"the same drawing again", still, still, -1, -1, false},
        {"the crest moved", still, crest, 9, 37, false},
        {"a solid fill's crest moved", solid, solidCrest, 9, 37, false},
        {"the crest moved under a gradient changing along each row", turned, turnedCrest, 9, 37, false},
        {"the gradient turned", still, turned, 0, 0, true},
        {"one more point", still, notched, 0, 0, true},
        {"moved and redrawn", still, moved, 0, 0, true},
    };
    for (const Case& c : cases) {
        DisplayWorld::run([&](DisplayWorld& w) {
            WorldScreen screen(w, kWidth, kHeight);
            Atom shape = w.make("Shape");
            draw(w, shape, c.before);
            w.call(w.stage, "addChild", {shape});
            // Something translucent above, crossing the surface.
            Atom cover = w.make("Shape");
            Atom g = w.get(cover, "graphics");
            w.call(g, "beginFill", {w.num(0xffffff), w.num(0.5)});
            w.call(g, "drawRect", {w.num(40), w.num(10), w.num(30), w.num(60)});
            w.call(w.stage, "addChild", {cover});
            screen.render();
            render::SRECT before = w.node(shape)->drawnBounds.r;

            draw(w, shape, c.after);
            w.list.calcRender();
            const render::SRECT dirty = dirtyPixels(w);
            const std::vector<uint32_t> changed = screen.renderChanges();
            EXPECT_EQ(changed, screen.render()) << c.name << ": the pixels of a whole repaint";
            if (c.top < 0) {
                EXPECT_TRUE(dirty.isEmpty()) << c.name;
                return;
            }
            ASSERT_FALSE(dirty.isEmpty()) << c.name;
            EXPECT_LE(dirty.xmin, 0) << c.name << ": across the whole width";
            EXPECT_GE(dirty.xmax, kWidth - 1) << c.name;
            if (c.whole) {
                render::SRECT after = w.node(shape)->drawnBounds.r;
                render::SRECT::divideBySubsamples(before, w.list.antialiasFactor());
                render::SRECT::divideBySubsamples(after, w.list.antialiasFactor());
                EXPECT_LE(dirty.ymin, std::min(before.ymin, after.ymin)) << c.name << ": the whole body";
                EXPECT_GE(dirty.ymax, std::max(before.ymax, after.ymax)) << c.name;
            } else {
                EXPECT_GE(dirty.ymin, c.top) << c.name << ": only the rows that changed";
                EXPECT_LE(dirty.ymax, c.bottom) << c.name;
            }
        });
    }
}

} // namespace
} // namespace coreplayer::test
