// A Sprite given filters = [new BlurFilter(4, 4, 1)] through the bindings
// draws, through its cached surface, what the blur effect makes of its
// unfiltered pixels applied straight to a pixel store.

#include "tests/player/display/objects/DisplayWorld.h"

#include "player/display/context/SoftwareDisplayContext.h"
#include "player/display/draw/SoftwareListDrawing.h"
#include "tests/player/display/draw/BlurOracle.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

using qorex::Atom;

constexpr int32_t kWidth = 120, kHeight = 90;

// The world's display list drawn over a transparent stage into a software
// screen.
class Screen {
public:
    explicit Screen(DisplayWorld& w)
        : m_list(w.list), m_context(nullptr, w.player->globals().pixelStoreLock(), kWidth, kHeight),
          m_drawing(w.list, *w.player, &w.player->globals())
    {
        m_list.setTransparent(true);
        m_list.setBackgroundColour(0);
        m_list.setRenderTarget(&m_context);
    }
    ~Screen() { m_list.setRenderTarget(nullptr); }
    std::vector<uint32_t> render()
    {
        m_list.invalidateAll();
        m_list.render();
        return storeWords(*m_context.getScreenSurface());
    }
    SoftwareNodeDrawer& drawer() { return m_drawing.drawer(); }

private:
    DisplayList& m_list;
    SoftwareDisplayContext m_context;
    SoftwareListDrawing m_drawing;
};

void fill(DisplayWorld& w, Atom g, uint32_t colour, double alpha, double x, double y, double width, double height)
{
    w.call(g, "beginFill", {w.num(colour), w.num(alpha)});
    w.call(g, "drawRect", {w.num(x), w.num(y), w.num(width), w.num(height)});
    w.call(g, "endFill");
}

TEST(ScriptFilterDrawing, ASpriteWithABlurFilterDrawsTheEffectAppliedToItsPixels)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Screen screen(w);
        Atom sprite = w.make("Sprite");
        Atom g = w.get(sprite, "graphics");
        fill(w, g, 0xc81e14, 1, 0, 0, 40, 30);
        fill(w, g, 0x0a28dc, 0.5, 20, 15, 45, 30);
        // At a whole pixel: the surface's pixels start at the whole pixel at
        // or left of the content and are as wide as its snapped bounds, so
        // a drawing without strokes (whose bounds gain nothing at the right)
        // placed mid-pixel keeps its last, partly covered column out.
        w.set(sprite, "x", w.num(30));
        w.set(sprite, "y", w.num(20));
        w.call(w.stage, "addChild", {sprite});
        const std::vector<uint32_t> plain = screen.render();
        size_t drawn = 0;
        for (uint32_t v : plain)
            drawn += v != 0;
        EXPECT_GT(drawn, size_t(40 * 30)) << "the sprite is drawn";
        EXPECT_EQ(screen.drawer().cachedDrawing().surfaceOf(w.node(sprite)), nullptr);

        Atom filters = w.make("Array");
        w.call(filters, "push", {w.make("zolvo.filters.BlurFilter", {w.num(4), w.num(4), w.num(1)})});
        w.set(sprite, "filters", filters);
        const std::vector<uint32_t> filtered = screen.render();
        EXPECT_NE(screen.drawer().cachedDrawing().surfaceOf(w.node(sprite)), nullptr) << "drawn from its surface";

        const std::vector<uint32_t> expected = blurredPicture(plain, kWidth, kHeight, 4, 4, 1);
        ASSERT_FALSE(expected.empty());
        EXPECT_GT(differing(plain, expected), size_t(100)) << "the blur changes the picture";
        // Exactly the effect's output, at one whole-pixel place within the
        // blur's margins.
        EXPECT_EQ(placesOf(filtered, expected, kWidth, kHeight, 4).size(), 1u);
    });
}

} // namespace
} // namespace coreplayer::test
