// Rendering properties set through the bindings, by their pixels: a Sprite
// given filters = [new BlurFilter(4, 4, 1)] draws, through its cached
// surface, what the blur effect makes of its unfiltered pixels applied
// straight to a pixel store; a scrollRect shows the content moved and cut,
// also when only the changes are redrawn, and moves its children's points.

#include "tests/player/display/script/objects/WorldScreen.h"

#include "tests/player/display/nodedraw/BlurOracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace coreplayer::test {
namespace {

using qorex::Atom;

constexpr int32_t kWidth = 120, kHeight = 90;

// The world's display list over a transparent stage.
class Screen : public WorldScreen {
public:
    explicit Screen(DisplayWorld& w) : WorldScreen(w, kWidth, kHeight) { }
};

// The box of the pixels where two screens differ, for a failure message.
std::string whereTheyDiffer(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    int32_t x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1;
    for (int32_t i = 0; i < kWidth * kHeight; ++i)
        if (a[size_t(i)] != b[size_t(i)]) {
            x0 = std::min(x0, i % kWidth), x1 = std::max(x1, i % kWidth);
            y0 = std::min(y0, i / kWidth), y1 = std::max(y1, i / kWidth);
        }
    return "pixels differ in columns " + std::to_string(x0) + "-" + std::to_string(x1) + ", rows " + std::to_string(y0) +
           "-" + std::to_string(y1);
}

void fill(DisplayWorld& w, Atom g, uint32_t colour, double alpha, double x, double y, double width, double height)
{
    w.call(g, "beginFill", {w.num(colour), w.num(alpha)});
    w.call(g, "drawRect", {w.num(x), w.num(y), w.num(width), w.num(height)});
    w.call(g, "endFill");
}

TEST(ScriptRenderingDraw, ASpriteWithABlurFilterDrawsTheEffectAppliedToItsPixels)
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
        // Exactly the effect's output, in place (searched within the blur's
        // margins).
        const auto places = placesOf(filtered, expected, kWidth, kHeight, 4);
        ASSERT_EQ(places.size(), 1u);
        EXPECT_EQ(places[0], std::make_pair(0, 0)) << "in place";
    });
}

// Filters given, changed and taken away, and a filtered object moved:
// drawing only what the change calculation invalidated gives what a whole
// drawing gives, the filters' spread beyond the object included.
TEST(ScriptRenderingDraw, FilterChangesRepaintTheFiltersSpread)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Screen screen(w);
        Atom sprite = w.make("Sprite");
        fill(w, w.get(sprite, "graphics"), 0xc81e14, 1, 0, 0, 40, 30);
        w.set(sprite, "x", w.num(30));
        w.set(sprite, "y", w.num(20));
        w.call(w.stage, "addChild", {sprite});
        screen.render();
        auto filters = [&](std::initializer_list<Atom> items) {
            Atom list = w.make("Array");
            for (Atom item : items)
                w.call(list, "push", {item});
            w.set(sprite, "filters", list);
        };
        auto blur = [&](double size) {
            return w.make("zolvo.filters.BlurFilter", {w.num(size), w.num(size), w.num(1)});
        };
        const struct {
            const char* step;
            std::function<void()> change;
        } steps[] = {
            {"blur 8", [&] { filters({blur(8)}); }},
            {"blur 16", [&] { filters({blur(16)}); }},
            {"moved 7.5 px", [&] { w.set(sprite, "x", w.num(37.5)); }},
            {"drop shadow 12 px below", [&] {
                 filters({w.make("zolvo.filters.DropShadowFilter", {w.num(12), w.num(90), w.num(0x102030)})});
             }},
            {"moved back", [&] { w.set(sprite, "x", w.num(30)); }},
            {"blur 4", [&] { filters({blur(4)}); }},
            {"no filters", [&] { filters({}); }},
        };
        for (const auto& s : steps) {
            s.change();
            const std::vector<uint32_t> changes = screen.renderChanges();
            EXPECT_EQ(changes, screen.render()) << s.step;
        }
    });
}

// A child changed under a blurred parent (redrawn, moved, added, removed,
// also with a blurred grandparent): repainting only what the change
// calculation invalidated gives the whole repaint's pixels, the blur's faint
// spread beyond the child included.
TEST(ScriptRenderingDraw, AChildChangedUnderABlurredParentRepaintsTheBlursSpread)
{
    // A rectangle drawn from the child's origin, placed at (x, y); absent
    // when 'width' is 0.
    struct Child {
        double x, y, width, height, alpha;
    };
    const struct Case {
        const char* name;
        double blurX, blurY;
        int quality;
        double parentX, parentY;
        Child before, after;
        bool nested;
    } cases[] = {
        {"redrawn shorter", 8, 8, 1, 30, 20, {0, 0, 40, 30, 1}, {0, 0, 40, 20, 1}, false},
        {"redrawn taller", 8, 8, 1, 30, 20, {0, 0, 40, 20, 1}, {0, 0, 40, 30, 1}, false},
        {"redrawn narrower", 8, 8, 1, 30, 20, {0, 0, 40, 30, 1}, {0, 0, 25, 30, 1}, false},
        {"redrawn translucent", 8, 8, 1, 30, 20, {0, 0, 40, 30, 0.6}, {0, 0, 40, 20, 0.6}, false},
        {"moved up and left", 8, 8, 1, 30, 20, {10, 10, 30, 30, 1}, {0, 0, 30, 30, 1}, false},
        {"moved off the pixel grid", 8, 8, 1, 30, 20, {0, 0, 40, 30, 1}, {0.5, 0.25, 40, 30, 1}, false},
        {"parent off the pixel grid", 8, 8, 1, 30.4, 20.6, {0, 0, 40, 30, 1}, {0, 0, 40, 20, 1}, false},
        {"three passes", 8, 8, 3, 30, 20, {0, 0, 40, 30, 1}, {0, 0, 40, 20, 1}, false},
        {"odd sizes", 5, 7, 2, 30, 20, {0, 0, 40, 30, 1}, {0, 0, 33, 21, 1}, false},
        {"added", 8, 8, 1, 30, 20, {0, 0, 0, 0, 1}, {5, 5, 30, 20, 1}, false},
        {"removed", 8, 8, 1, 30, 20, {5, 5, 30, 20, 1}, {0, 0, 0, 0, 1}, false},
        {"redrawn under a blurred grandparent", 8, 8, 1, 30, 20, {0, 0, 40, 30, 1}, {0, 0, 40, 20, 1}, true},
        {"moved under a blurred grandparent", 4, 4, 2, 30, 20, {0, 0, 40, 30, 1}, {3, 2, 40, 30, 1}, true},
    };
    for (const Case& c : cases) {
        DisplayWorld::run([&](DisplayWorld& w) {
            Screen screen(w);
            auto blurred = [&](double blurX, double blurY, int quality) {
                Atom sprite = w.make("Sprite");
                Atom filters = w.make("Array");
                w.call(filters, "push", {w.make("zolvo.filters.BlurFilter", {w.num(blurX), w.num(blurY), w.num(quality)})});
                w.set(sprite, "filters", filters);
                return sprite;
            };
            Atom parent = blurred(c.blurX, c.blurY, c.quality);
            w.set(parent, "x", w.num(c.parentX));
            w.set(parent, "y", w.num(c.parentY));
            // Siblings keep the parent's bounds from following the child's.
            Atom still = w.make("Shape");
            fill(w, w.get(still, "graphics"), 0x0a28dc, 1, 50, 5, 10, 10);
            fill(w, w.get(still, "graphics"), 0x0a28dc, 1, -3, -3, 2, 2);
            w.call(parent, "addChild", {still});
            Atom child = w.make("Shape");
            bool shown = false;
            auto place = [&](const Child& d) {
                if (d.width == 0) {
                    if (shown)
                        w.call(parent, "removeChild", {child});
                    shown = false;
                    return;
                }
                w.set(child, "x", w.num(d.x));
                w.set(child, "y", w.num(d.y));
                Atom g = w.get(child, "graphics");
                w.call(g, "clear");
                fill(w, g, 0xc81e14, d.alpha, 0, 0, d.width, d.height);
                w.call(parent, "addChild", {child});
                shown = true;
            };
            place(c.before);
            if (c.nested) {
                Atom outer = blurred(6, 6, 1);
                w.call(outer, "addChild", {parent});
                w.call(w.stage, "addChild", {outer});
            } else {
                w.call(w.stage, "addChild", {parent});
            }
            screen.render();
            place(c.after);
            const std::vector<uint32_t> changes = screen.renderChanges();
            const std::vector<uint32_t> whole = screen.render();
            EXPECT_EQ(differing(changes, whole), size_t(0)) << c.name << ": " << whereTheyDiffer(changes, whole);
        });
    }
}

// A blurred sprite inside a blurred sprite whose contents then change: the
// whole picture drawn afterwards is the picture of a world built in the
// changed state from the start (the outer surface holds no pixels of the
// inner one's earlier contents), drawing only the changes gives it too, and
// that picture is the inner blur's whole output blurred again (the outer
// surface holds the inner blur's spread).
TEST(ScriptRenderingDraw, ABlurredSpriteInsideABlurredSpriteDrawsItsChangedContents)
{
    struct Child {
        double x, y;
    };
    const struct Case {
        const char* name;
        double outerBlur;   // 0: the outer sprite has no filter
        bool anchored;      // the inner sprite's bounds held by a far corner
        Child before, after;
    } cases[] = {
        {"moved, inner bounds move", 6, false, {0, 0}, {3, 2}},
        {"moved, inner bounds still", 6, true, {0, 0}, {3, 2}},
        {"moved back to the left", 6, false, {3, 2}, {0, 0}},
        {"moved far", 6, false, {0, 0}, {20, 12}},
        {"moved, outer sprite plain", 0, false, {0, 0}, {3, 2}},
    };
    for (const Case& c : cases) {
        enum Build { kPlain, kFresh, kChanged };
        auto picture = [&](Build build) {
            const bool change = build == kChanged;
            std::vector<uint32_t> out;
            DisplayWorld::run([&](DisplayWorld& w) {
                Screen screen(w);
                Atom inner = w.make("Sprite");
                Atom filters = w.make("Array");
                w.call(filters, "push", {w.make("zolvo.filters.BlurFilter", {w.num(4), w.num(4), w.num(2)})});
                if (build != kPlain)
                    w.set(inner, "filters", filters);
                w.set(inner, "x", w.num(30));
                w.set(inner, "y", w.num(20));
                Atom still = w.make("Shape");
                fill(w, w.get(still, "graphics"), 0x0a28dc, 1, 50, 5, 10, 10);
                if (c.anchored)
                    fill(w, w.get(still, "graphics"), 0x0a28dc, 1, -3, -3, 2, 2);
                w.call(inner, "addChild", {still});
                Atom child = w.make("Shape");
                fill(w, w.get(child, "graphics"), 0xc81e14, 1, 0, 0, 40, 30);
                const Child& first = change ? c.before : c.after;
                w.set(child, "x", w.num(first.x));
                w.set(child, "y", w.num(first.y));
                w.call(inner, "addChild", {child});
                Atom outer = w.make("Sprite");
                if (c.outerBlur > 0 && build != kPlain) {
                    Atom outerFilters = w.make("Array");
                    w.call(outerFilters, "push",
                           {w.make("zolvo.filters.BlurFilter", {w.num(c.outerBlur), w.num(c.outerBlur), w.num(1)})});
                    w.set(outer, "filters", outerFilters);
                }
                w.call(outer, "addChild", {inner});
                w.call(w.stage, "addChild", {outer});
                out = screen.render();
                if (change) {
                    w.set(child, "x", w.num(c.after.x));
                    w.set(child, "y", w.num(c.after.y));
                    const std::vector<uint32_t> changes = screen.renderChanges();
                    out = screen.render();
                    EXPECT_EQ(differing(changes, out), size_t(0)) << c.name << ": only the changes drawn";
                }
            });
            return out;
        };
        const std::vector<uint32_t> fresh = picture(kFresh);
        const std::vector<uint32_t> changed = picture(kChanged);
        ASSERT_EQ(changed.size(), fresh.size());
        EXPECT_EQ(differing(changed, fresh), size_t(0)) << c.name << ": " << whereTheyDiffer(changed, fresh);

        std::vector<uint32_t> expected = blurredPicture(picture(kPlain), kWidth, kHeight, 4, 4, 2);
        if (c.outerBlur > 0)
            expected = blurredPicture(expected, kWidth, kHeight, c.outerBlur, c.outerBlur, 1);
        ASSERT_FALSE(expected.empty());
        const auto places = placesOf(fresh, expected, kWidth, kHeight, 4);
        ASSERT_EQ(places.size(), 1u) << c.name << ": the blurs' output found once";
        EXPECT_EQ(places[0], std::make_pair(0, 0)) << c.name << ": in place";
    }
}

// The world's stage is no movie root: it gets a perspective of its own,
// 55 degrees centred on the screen.
void givePerspective(DisplayWorld& w)
{
    Atom perspective = w.make("zolvo.geom.PerspectiveProjection");
    w.set(perspective, "fieldOfView", w.num(55));
    w.set(perspective, "projectionCenter", w.make("zolvo.geom.Point", {w.num(kWidth / 2), w.num(kHeight / 2)}));
    w.set(w.get(w.stage, "transform"), "perspectiveProjection", perspective);
}

// A Sprite at (x, y) holding a red square with a half-transparent blue
// Sprite above it at (20, 15), the inner one turned by 'turn' degrees about
// y when not 0; both added to the stage.
struct Nest {
    Atom outer, inner;
};
Nest nest(DisplayWorld& w, double x, double y, double turn)
{
    if (turn != 0)
        givePerspective(w);
    Atom outer = w.make("Sprite");
    fill(w, w.get(outer, "graphics"), 0xc81e14, 1, 0, 0, 40, 30);
    Atom inner = w.make("Sprite");
    fill(w, w.get(inner, "graphics"), 0x0a28dc, 0.5, 0, 0, 45, 30);
    w.set(inner, "x", w.num(20));
    w.set(inner, "y", w.num(15));
    if (turn != 0)
        w.set(inner, "rotationY", w.num(turn));
    w.call(outer, "addChild", {inner});
    w.set(outer, "x", w.num(x));
    w.set(outer, "y", w.num(y));
    w.call(w.stage, "addChild", {outer});
    return {outer, inner};
}

// Inside the window the unscrolled picture moved by the scroll position,
// outside it the stage's transparent black.
std::vector<uint32_t> scrolledPicture(const std::vector<uint32_t>& unscrolled, int32_t x0, int32_t y0, int32_t sx,
                                      int32_t sy, int32_t width, int32_t height)
{
    std::vector<uint32_t> out(unscrolled.size(), 0);
    for (int32_t y = y0; y < y0 + height; ++y)
        for (int32_t x = x0; x < x0 + width; ++x)
            out[size_t(y) * kWidth + size_t(x)] = unscrolled[size_t(y + sy) * kWidth + size_t(x + sx)];
    return out;
}

TEST(ScriptRenderingDraw, AScrollRectShowsTheContentMovedAndCutAndMovesItsChildrensPoints)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Screen screen(w);
        const Nest n = nest(w, 30, 20, 0);
        const Atom sprite = n.outer, child = n.inner;
        const std::vector<uint32_t> unscrolled = screen.render();

        struct Case {
            int32_t x, y, width, height;
        };
        for (const Case& c : {Case {10, 5, 40, 30}, Case {25, 12, 20, 20}, Case {-6, -4, 30, 20}}) {
            const std::string what = std::to_string(c.x) + "," + std::to_string(c.y);
            w.set(sprite, "scrollRect", w.make("zolvo.geom.Rectangle", {w.num(c.x), w.num(c.y), w.num(c.width),
                                                                        w.num(c.height)}));
            const std::vector<uint32_t> expected = scrolledPicture(unscrolled, 30, 20, c.x, c.y, c.width, c.height);
            // The change alone repaints what a full render draws.
            EXPECT_EQ(differing(screen.renderChanges(), expected), 0u) << what;
            EXPECT_EQ(differing(screen.render(), expected), 0u) << what;
            // The child's origin on the stage moves by minus the scroll position.
            Atom global = w.call(child, "localToGlobal", {w.make("zolvo.geom.Point", {w.num(0), w.num(0)})});
            EXPECT_DOUBLE_EQ(w.number(global, "x"), 30 + 20 - c.x) << what;
            EXPECT_DOUBLE_EQ(w.number(global, "y"), 20 + 15 - c.y) << what;
        }
        w.set(sprite, "scrollRect", qorex::kNullObjectAtom);
        EXPECT_EQ(differing(screen.renderChanges(), unscrolled), 0u) << "removed";
    });
}

// A turned sprite inside a scrolled sprite is projected where the same
// sprite lands when its parent stands at the scrolled place without a
// scroll rectangle, and cut at the window.
TEST(ScriptRenderingDraw, ATurnedSpriteInsideAScrollRectIsProjectedMovedAndCut)
{
    std::vector<uint32_t> moved, flat;
    for (double turn : {35.0, 0.0}) {
        DisplayWorld::run([&](DisplayWorld& w) {
            Screen screen(w);
            nest(w, 30 - 10, 20 - 5, turn);
            (turn != 0 ? moved : flat) = screen.render();
        });
    }
    EXPECT_GT(differing(moved, flat), size_t(100)) << "the turn shows";
    DisplayWorld::run([&](DisplayWorld& w) {
        Screen screen(w);
        Nest n = nest(w, 30, 20, 35);
        const std::vector<uint32_t> unscrolled = screen.render();
        EXPECT_GT(differing(unscrolled, moved), size_t(100));
        EXPECT_NE(screen.drawer().cachedDrawing().surfaceOf(w.node(n.inner)), nullptr) << "drawn projected";
        w.set(n.outer, "scrollRect", w.make("zolvo.geom.Rectangle", {w.num(10), w.num(5), w.num(40), w.num(30)}));
        const std::vector<uint32_t> scrolled = screen.render();
        std::vector<uint32_t> expected(moved.size(), 0);
        for (int32_t y = 20; y < 50; ++y)
            for (int32_t x = 30; x < 70; ++x)
                expected[size_t(y) * kWidth + size_t(x)] = moved[size_t(y) * kWidth + size_t(x)];
        EXPECT_EQ(differing(scrolled, expected), 0u);
    });
}

// A turned sprite with a scroll rectangle of its own is projected as the
// same content composed without one: a child moved by minus the scroll
// position and masked by a shape over the window.
TEST(ScriptRenderingDraw, ATurnedSpriteWithItsOwnScrollRectIsProjectedAsItsMovedAndMaskedContent)
{
    auto turnedSprite = [](DisplayWorld& w) {
        givePerspective(w);
        Atom sprite = w.make("Sprite");
        w.set(sprite, "x", w.num(30));
        w.set(sprite, "y", w.num(20));
        w.set(sprite, "rotationY", w.num(-30));
        w.call(w.stage, "addChild", {sprite});
        return sprite;
    };
    auto content = [](DisplayWorld& w, Atom g) {
        fill(w, g, 0xc81e14, 1, 0, 0, 60, 40);
        fill(w, g, 0x0a28dc, 0.5, 20, 15, 45, 30);
    };
    std::vector<uint32_t> composed, unscrolled;
    DisplayWorld::run([&](DisplayWorld& w) {
        Screen screen(w);
        Atom sprite = turnedSprite(w);
        Atom moved = w.make("Shape");
        content(w, w.get(moved, "graphics"));
        w.set(moved, "x", w.num(-10));
        w.set(moved, "y", w.num(-5));
        Atom window = w.make("Shape");
        fill(w, w.get(window, "graphics"), 0, 1, 0, 0, 40, 30);
        w.call(sprite, "addChild", {moved});
        w.call(sprite, "addChild", {window});
        w.set(moved, "mask", window);
        composed = screen.render();
        w.set(moved, "mask", qorex::kNullObjectAtom);
        w.call(sprite, "removeChild", {window});
        w.set(moved, "x", w.num(0));
        w.set(moved, "y", w.num(0));
        unscrolled = screen.render();
    });
    DisplayWorld::run([&](DisplayWorld& w) {
        Screen screen(w);
        Atom sprite = turnedSprite(w);
        content(w, w.get(sprite, "graphics"));
        w.set(sprite, "scrollRect", w.make("zolvo.geom.Rectangle", {w.num(10), w.num(5), w.num(40), w.num(30)}));
        const std::vector<uint32_t> scrolled = screen.render();
        EXPECT_NE(screen.drawer().cachedDrawing().surfaceOf(w.node(sprite)), nullptr) << "drawn projected";
        EXPECT_GT(differing(scrolled, unscrolled), size_t(100)) << "the scroll rectangle shows";
        // The window's edge is the projected polygon's edge in one and an
        // edge inside the projected pixels in the other: the two may differ
        // on the pixels along it. Inside, the two surfaces are sampled at
        // other texel phases: only the pixels along the colour edge inside
        // may differ by more than one, and by little.
        auto inked = [&](int32_t x, int32_t y) {
            return x >= 0 && x < kWidth && y >= 0 && y < kHeight && scrolled[size_t(y) * kWidth + size_t(x)] != 0 &&
                   composed[size_t(y) * kWidth + size_t(x)] != 0;
        };
        int inside = 0, edge = 0, resampled = 0;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                const size_t at = size_t(y) * kWidth + size_t(x);
                const bool interior = inked(x, y) && inked(x - 1, y) && inked(x + 1, y) && inked(x, y - 1) &&
                                      inked(x, y + 1);
                if (interior) {
                    ++inside;
                    const int difference = maxChannelDifference({scrolled[at]}, {composed[at]});
                    EXPECT_LE(difference, 8) << x << "," << y;
                    resampled += difference > 1;
                } else {
                    edge += (scrolled[at] != 0) != (composed[at] != 0);
                }
            }
        }
        EXPECT_GT(inside, 800);
        EXPECT_LE(resampled, 30) << "one column along the red and blue edge";
        // At most a column or row of pixels along the window's edges.
        EXPECT_LT(edge, 2 * (40 + 30));
    });
}

// Cached sprites inside a cached sprite: what the changes alone repaint
// equals a full render, and the inner sprite's change shows.
TEST(ScriptRenderingDraw, ACachedSpriteInsideACachedSpriteRepaintsItsChanges)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Screen screen(w);
        Nest n = nest(w, 30, 20, 0);
        const std::vector<uint32_t> direct = screen.render();
        w.set(n.outer, "cacheAsBitmap", qorex::kTrueAtom);
        w.set(n.inner, "cacheAsBitmap", qorex::kTrueAtom);
        EXPECT_EQ(differing(screen.render(), direct), 0u);
        const CachedNodeSurface* outer = screen.drawer().cachedDrawing().surfaceOf(w.node(n.outer));
        ASSERT_NE(outer, nullptr);
        EXPECT_NE(outer->drawer->cachedDrawing().surfaceOf(w.node(n.inner)), nullptr) << "drawn from its own surface";
        struct Step {
            const char* what;
            std::function<void()> change;
        };
        const Step steps[] = {
            {"inner moved", [&] { w.set(n.inner, "x", w.num(35)); }},
            {"inner faded", [&] { w.set(n.inner, "alpha", w.num(0.25)); }},
            {"inner drawn on", [&] { fill(w, w.get(n.inner, "graphics"), 0x14b428, 1, 5, 5, 10, 10); }},
            {"outer moved", [&] { w.set(n.outer, "y", w.num(31)); }},
        };
        std::vector<uint32_t> before = screen.render();
        for (const Step& s : steps) {
            s.change();
            const std::vector<uint32_t> changed = screen.renderChanges();
            EXPECT_GT(differing(changed, before), size_t(20)) << s.what;
            EXPECT_EQ(differing(changed, screen.render()), 0u) << s.what;
            before = changed;
        }
    });
}

// A cached sprite masked by a cached sprite: its pixels times the mask's
// alpha, as composed from the two drawn alone; a mask that is not cached
// clips by its shape instead.
TEST(ScriptRenderingDraw, ACachedMaskMultipliesACachedSpritesPixelsByItsAlpha)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Screen screen(w);
        Nest n = nest(w, 30, 20, 0);
        w.set(n.outer, "cacheAsBitmap", qorex::kTrueAtom);
        Atom mask = w.make("Sprite");
        fill(w, w.get(mask, "graphics"), 0x000000, 1, 10, 10, 30, 40);
        fill(w, w.get(mask, "graphics"), 0x000000, 0.5, 40, 10, 40, 40);
        w.call(w.stage, "addChild", {mask});

        w.set(mask, "visible", qorex::kFalseAtom);
        const std::vector<uint32_t> content = screen.render();
        w.set(mask, "visible", qorex::kTrueAtom);
        w.set(n.outer, "visible", qorex::kFalseAtom);
        const std::vector<uint32_t> shape = screen.render();
        w.set(n.outer, "visible", qorex::kTrueAtom);

        w.set(n.outer, "mask", mask);
        const std::vector<uint32_t> clipped = screen.render();
        w.set(mask, "cacheAsBitmap", qorex::kTrueAtom);
        const std::vector<uint32_t> masked = screen.render();
        EXPECT_NE(screen.drawer().cachedDrawing().surfaceOf(w.node(mask)), nullptr) << "the mask keeps pixels";

        std::vector<uint32_t> expected(content.size());
        for (size_t i = 0; i < content.size(); ++i) {
            const uint32_t alpha = shape[i] >> 24, c = content[i];
            uint32_t v = 0;
            for (int at = 0; at < 32; at += 8)
                v |= uint32_t(std::lround(double((c >> at) & 0xff) * alpha / 255)) << at;
            expected[i] = v;
        }
        EXPECT_LE(maxChannelDifference(masked, expected), 1);
        EXPECT_GT(differing(masked, clipped), size_t(200)) << "the half-transparent part masks by half";
        EXPECT_GT(differing(expected, content), size_t(200)) << "the mask shows";
        // A change of the mask alone repaints the masked pixels.
        w.set(mask, "x", w.num(6));
        const std::vector<uint32_t> moved = screen.renderChanges();
        EXPECT_GT(differing(moved, masked), size_t(20));
        EXPECT_EQ(differing(moved, screen.render()), 0u);
    });
}

} // namespace
} // namespace coreplayer::test
