// Objects drawn from their cached surfaces where the render walk clips,
// blends or scrolls them, and cached objects inside cached objects: each
// lands the pixels of the same content drawn directly. A blurred object
// under a clip layer shows the blur cut at the clip, and a scroll
// rectangle shows the content moved and cut as composed from the unscrolled
// picture.

#include "player/display/surface/RenderSurface.h"
#include "render/raster/blend/BlendMode.h"
#include "tests/player/display/nodedraw/ScreenWords.h"
#include "tests/player/display/nodedraw/TurnedSprites.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace coreplayer::test {
namespace {

constexpr int32_t kWidth = 120, kHeight = 90;
// The content's place: (30.5, 20) pixels.
constexpr int32_t kPlaceX = 610, kPlaceY = 400;
// The clip layer's columns, whole pixels.
constexpr int32_t kClipX0 = 20, kClipX1 = 55;

enum : uint16_t { kContent = 1, kBackground = 2, kClipShape = 3, kMaskShape = 4, kInner = 10, kOuter = 11 };
enum : uint16_t { kBackgroundDepth = 1, kClipDepth = 2, kSpriteDepth = 3, kMaskDepth = 4 };

struct Scene {
    const char* name = "";
    bool clipLayer = false;
    bool scriptMask = false;
    uint8_t blend = 0;          // of the content's sprite
    uint8_t groupBlend = 0;     // of a sprite around it
    bool cachedOuter = false;   // the sprite around it is cached too
    int32_t placeX = kPlaceX;
    std::optional<qvx::FilterList> filters;

    Scene& named(const char* n) { name = n; return *this; }
    Scene& clipped() { clipLayer = true; return *this; }
    Scene& masked() { scriptMask = true; return *this; }
    Scene& blending(uint8_t mode) { blend = mode; return *this; }
    Scene& inGroup(uint8_t mode) { groupBlend = mode; return *this; }
    Scene& inCachedSprite() { cachedOuter = true; return *this; }
    Scene& at(int32_t x) { placeX = x; return *this; }
    Scene& filtered(const qvx::FilterList& list) { filters = list; return *this; }

    bool around() const { return groupBlend || cachedOuter; }
    bool showsDifferently() const { return clipLayer || scriptMask || blend || groupBlend; }
};

void rectangleShape(qvx::QvxWriter& w, uint16_t id, int32_t x0, int32_t y0, int32_t x1, int32_t y1, qvx::Rgba colour)
{
    const std::vector<PathOp> path = rectanglePath(x0, y0, x1, y1);
    qvx::StyleArrays s;
    s.fills = {qvx::FillStyle::solid(colour)};
    defineShapeTag(w, 32, id, {x0, x1, y0, y1}, qvx::shapeBody(3, s, recordsOf(path, 1)));
}

qvx::Placement placedV3(uint16_t depth, uint16_t id, int32_t tx, int32_t ty, bool cached, uint8_t blend)
{
    qvx::Placement p = placed(depth, id, tx, ty);
    p.version = 3;
    if (cached)
        p.cacheAsBitmap = 1;
    if (blend)
        p.blendMode = blend;
    return p;
}

// A green background; the content (a red and a half-transparent blue
// rectangle) in sprite 10, optionally inside sprite 11; a clip layer over
// columns 20..55 and a mask shape. 'cached' caches the content's sprite
// (and the one around it when the scene says so).
qvx::QvxWriter sceneMovie(const Scene& s, bool cached)
{
    qvx::QvxWriter w(10, {0, kWidth * 20, 0, kHeight * 20}, 0x1800);
    defineTwoFillShape(w, kContent, {0, 1300, 0, 900}, rectanglePath(0, 0, 800, 600), {200, 30, 20, 255},
                       rectanglePath(400, 300, 1300, 900), {10, 40, 220, 128});
    rectangleShape(w, kBackground, 200, 200, 2200, 1600, {30, 160, 60, 255});
    rectangleShape(w, kClipShape, kClipX0 * 20, 0, kClipX1 * 20, kHeight * 20, {0, 0, 0, 255});
    rectangleShape(w, kMaskShape, 700, 500, 2000, 1200, {0, 0, 0, 255});

    qvx::TagList inner;
    inner.placeObject(placed(1, kContent)).showFrame();
    w.defineSprite(kInner, inner);
    if (s.around()) {
        qvx::TagList outer;
        qvx::Placement p = placedV3(1, kInner, 0, 0, cached, s.blend);
        p.filters = s.filters;
        outer.placeObject(p).showFrame();
        w.defineSprite(kOuter, outer);
    }

    w.placeObject(placed(kBackgroundDepth, kBackground));
    if (s.clipLayer) {
        qvx::Placement clip = placed(kClipDepth, kClipShape);
        clip.clipDepth = kSpriteDepth;
        w.placeObject(clip);
    }
    qvx::Placement p = s.around() ? placedV3(kSpriteDepth, kOuter, s.placeX, kPlaceY, cached && s.cachedOuter, s.groupBlend)
                                  : placedV3(kSpriteDepth, kInner, s.placeX, kPlaceY, cached, s.blend);
    if (!s.around())
        p.filters = s.filters;
    w.placeObject(p);
    if (s.scriptMask)
        w.placeObject(placed(kMaskDepth, kMaskShape));
    w.showFrame().end();
    return w;
}

// The columns holding a pixel with a channel that differs by more than
// 'tolerance'.
std::vector<int32_t> columnsDifferingBeyond(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                                            int tolerance)
{
    std::vector<int32_t> columns;
    for (int32_t x = 0; x < kWidth; ++x) {
        std::vector<uint32_t> ca, cb;
        for (int32_t y = 0; y < kHeight; ++y) {
            ca.push_back(a[size_t(y) * kWidth + size_t(x)]);
            cb.push_back(b[size_t(y) * kWidth + size_t(x)]);
        }
        if (maxChannelDifference(ca, cb) > tolerance)
            columns.push_back(x);
    }
    return columns;
}

SObject* atDepth(SObject* parent, int32_t depth)
{
    for (SObject* c = parent ? parent->firstChild() : nullptr; c; c = c->nextSibling())
        if (c->depth() == depth)
            return c;
    return nullptr;
}

// What one render of a scene shows, and what the content's sprite's
// surface (its own drawer's, or the outer sprite's) held after it.
struct SurfaceFacts {
    int64_t repaints = 0;
    int32_t width = 0, height = 0;
    bool hasCacheInfo = false;
};
struct Drawn {
    std::vector<uint32_t> screen;
    std::optional<SurfaceFacts> surface;
};

// Draws 'movie' over a transparent stage; 'prepare' runs on the content's
// sprite (and the sprite around it, or null) before the render, 'after'
// on the fixture and the content's sprite after it.
template <typename Prepare, typename After = void (*)(DrawFixture&, SObject*)>
Drawn drawScene(const Scene& s, const qvx::QvxWriter& movie, Prepare prepare,
                After after = [](DrawFixture&, SObject*) { })
{
    DrawFixture d(10, false, kWidth, kHeight);
    d.f.tree.list->setTransparent(true);
    d.f.tree.list->setBackgroundColour(0);
    d.f.tree.list->setMovieFrame({0, kWidth * 20, 0, kHeight * 20});
    Drawn out;
    EXPECT_TRUE(d.show(movie)) << s.name;
    SObject* root = d.root()->firstChild();
    SObject* placedSprite = atDepth(root, kSpriteDepth);
    if (!placedSprite) {
        ADD_FAILURE() << s.name << ": nothing at the sprite's depth";
        return out;
    }
    placeChildren(placedSprite);
    SObject* outer = s.around() ? placedSprite : nullptr;
    SObject* content = outer ? outer->firstChild() : placedSprite;
    if (outer)
        placeChildren(content);
    if (s.scriptMask)
        content->setMask(atDepth(root, kMaskDepth));
    prepare(content, outer);
    d.render();
    out.screen = storeWords(*d.context.getScreenSurface());
    after(d, content);
    const CachedNodeSurface* own = d.drawer.cachedDrawing().surfaceOf(content);
    if (const CachedNodeSurface* around = outer ? d.drawer.cachedDrawing().surfaceOf(outer) : nullptr)
        own = around->drawer->cachedDrawing().surfaceOf(content);
    if (own)
        out.surface = SurfaceFacts {own->update.repaintCount(), own->layout.width(), own->layout.height(),
                                    own->layout.hasCacheInfo()};
    return out;
}

Drawn drawScene(const Scene& s, bool cached)
{
    return drawScene(s, sceneMovie(s, cached), [](SObject*, SObject*) { });
}

// The stage without the content's sprite.
std::vector<uint32_t> behindOf(const Scene& s)
{
    return drawScene(s, sceneMovie(s, false), [](SObject* content, SObject*) {
        content->clearFlags(SObject::kVisible);
    }).screen;
}

// Each case drawn through the surfaces equals the same content drawn
// directly, and differs from the content drawn without the case's clip or
// blend (the case shows).
TEST(CachedWalkCases, ClippedBlendedAndNestedCachedObjectsLandTheDirectPixels)
{
    const Scene plain = Scene().named("plain");
    const std::vector<uint32_t> unclipped = drawScene(plain, false).screen;
    ASSERT_FALSE(unclipped.empty());
    const Scene cases[] = {
        Scene().named("under a clip layer").clipped(),
        Scene().named("under a script mask").masked(),
        Scene().named("blending itself").blending(render::kBlendMultiply),
        Scene().named("blending under a clip layer").clipped().blending(render::kBlendDifference),
        Scene().named("inside a blend group").inGroup(render::kBlendDifference),
        Scene().named("inside a cached sprite").inCachedSprite(),
        Scene().named("masked inside a cached sprite").masked().inCachedSprite(),
        Scene().named("inside a cached blending sprite under a clip layer").clipped().inGroup(render::kBlendScreen).inCachedSprite(),
    };
    for (const Scene& c : cases) {
        const Drawn direct = drawScene(c, false);
        const Drawn cached = drawScene(c, true);
        EXPECT_FALSE(direct.surface) << c.name;
        ASSERT_TRUE(cached.surface) << c.name << ": drawn from its surface";
        EXPECT_GT(cached.surface->repaints, 0) << c.name;
        ASSERT_EQ(cached.screen.size(), direct.screen.size()) << c.name;
        if (c.showsDifferently()) {
            EXPECT_GT(differing(direct.screen, unclipped), size_t(100)) << c.name << ": the case changes the picture";
        }
        // Sampling the stored pixels back may round a premultiplied channel.
        // Sampling the stored pixels back may round a premultiplied channel
        // by one. Inside a blend layer a pixel the content covers in part
        // is blended from its coverage when drawn directly and from the
        // stored (already covered) pixel when drawn cached: the two may
        // differ on the columns where the content's edges fall mid-pixel.
        for (int32_t x : columnsDifferingBeyond(cached.screen, direct.screen, 1))
            EXPECT_TRUE(x == 30 || x == 50 || x == 70 || x == 95) << c.name << ": column " << x;
    }
}

// The blur's output, composed from the unclipped blurred picture: the
// clip layer keeps its columns and clears the rest of what it masks.
TEST(CachedWalkCases, ABlurredObjectUnderAClipLayerShowsTheBlurCutAtTheClip)
{
    qvx::Filter blur;
    blur.id = qvx::Filter::Blur;
    blur.blurX = blur.blurY = 4 << 16;
    blur.quality = 1;
    const Scene blurred = Scene().named("blurred").filtered(qvx::FilterList {{}, {blur}});
    Scene clipped = blurred;
    clipped.named("blurred under a clip layer").clipped();
    const std::vector<uint32_t> whole = drawScene(blurred, false).screen;
    const std::vector<uint32_t> behind = behindOf(blurred);
    const Drawn cut = drawScene(clipped, false);
    ASSERT_TRUE(cut.surface);
    ASSERT_EQ(whole.size(), cut.screen.size());
    std::vector<uint32_t> expected = whole;
    // Outside the clip's columns the stage shows what lies behind the sprite.
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            if (x < kClipX0 || x >= kClipX1)
                expected[size_t(y) * kWidth + size_t(x)] = behind[size_t(y) * kWidth + size_t(x)];
    EXPECT_GT(differing(whole, behind), size_t(500)) << "the blurred sprite shows";
    EXPECT_GT(differing(cut.screen, whole), size_t(200)) << "the clip cuts it";
    EXPECT_EQ(differing(cut.screen, expected), 0u);
}

// A sprite turned in 3D under a clip layer is drawn projected and cut at
// the clip: inside the clip's columns it shows what the unclipped turned
// sprite shows, outside them the background alone.
TEST(CachedWalkCases, ATurnedSpriteUnderAClipLayerIsProjectedAndClipped)
{
    auto turn = [](SObject* content, SObject*) { setTransformProperty(content, displayproperty::kRotationY, 40); };
    const Scene turnedScene = Scene().named("turned");
    const Scene clipped = Scene().named("turned under a clip layer").clipped();
    const std::vector<uint32_t> behind = behindOf(turnedScene);
    const Drawn whole = drawScene(turnedScene, sceneMovie(turnedScene, false), turn);
    const Drawn cut = drawScene(clipped, sceneMovie(clipped, false), turn);
    const Drawn unturned = drawScene(Scene().named("unturned"), false);
    ASSERT_TRUE(cut.surface);
    EXPECT_GT(differing(whole.screen, unturned.screen), size_t(100)) << "the turn shows";
    std::vector<uint32_t> expected = whole.screen;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            if (x < kClipX0 || x >= kClipX1)
                expected[size_t(y) * kWidth + size_t(x)] = behind[size_t(y) * kWidth + size_t(x)];
    EXPECT_EQ(differing(cut.screen, expected), 0u);
}

// A scroll rectangle of whole pixels over a uniform background: inside its
// window the unscrolled picture moved by the scroll position, outside it
// what lies behind the sprite; the pointer finds the content where it
// shows. The same through a cached surface.
TEST(CachedWalkCases, AScrollRectangleShowsTheContentMovedAndCut)
{
    // At 30 pixels the window's edges are whole pixels.
    const Scene whole = Scene().named("unscrolled").at(600);
    struct Case {
        const char* name;
        bool cached;
        int32_t scrollX, scrollY, width, height;   // pixels
    };
    const Case cases[] = {
        {"scroll rectangle alone", false, 10, 5, 40, 30},
        {"scroll rectangle of a cached sprite", true, 10, 5, 40, 30},
        {"scrolled up and left of the content", false, -6, -4, 30, 20},
    };
    const Drawn unscrolled = drawScene(whole, false);
    const std::vector<uint32_t> behind = behindOf(whole);
    for (const Case& c : cases) {
        Scene s = whole;
        s.name = c.name;
        const int32_t x0 = whole.placeX / 20, y0 = kPlaceY / 20;
        auto shows = [&](int32_t x, int32_t y) {
            const bool inside = x >= x0 && x < x0 + c.width && y >= y0 && y < y0 + c.height;
            const size_t at = size_t(y + c.scrollY) * kWidth + size_t(x + c.scrollX);
            return inside && unscrolled.screen[at] != behind[at];
        };
        // The pointer finds the content where it shows and nowhere else.
        int hits = 0, wrong = 0;
        auto probe = [&](DrawFixture& d, SObject* content) {
            for (int32_t y = 1; y < kHeight; y += 3) {
                for (int32_t x = 1; x < kWidth; x += 3) {
                    SObject* found = d.f.tree.list->hitTestShapesAt({x * 20 + 10, y * 20 + 10});
                    const bool onContent = found && found->parent() == content;
                    wrong += onContent != shows(x, y);
                    hits += onContent;
                }
            }
        };
        const Drawn scrolled = drawScene(s, sceneMovie(s, c.cached), [&](SObject* content, SObject*) {
            RenderSurface* own = content->aux().cacheSurface;
            if (!own) {
                own = new RenderSurface(content->getDisplayList(), content->player());
                content->setCacheSurface(own);
                own->release();
            }
            own->setOptions(own->options() | RenderSurface::kScrollRectOption);
            own->setScrollRect({c.scrollX * 20, c.scrollY * 20, c.width * 20, c.height * 20});
        }, probe);
        EXPECT_GT(hits, 20) << c.name;
        EXPECT_EQ(wrong, 0) << c.name;
        EXPECT_EQ(scrolled.surface.has_value(), c.cached) << c.name;
        std::vector<uint32_t> expected = behind;
        for (int32_t y = y0; y < y0 + c.height; ++y)
            for (int32_t x = x0; x < x0 + c.width; ++x)
                expected[size_t(y) * kWidth + size_t(x)] = unscrolled.screen[size_t(y + c.scrollY) * kWidth + size_t(x + c.scrollX)];
        EXPECT_GT(differing(scrolled.screen, unscrolled.screen), size_t(100)) << c.name << ": the scroll shows";
        EXPECT_LE(maxChannelDifference(scrolled.screen, expected), 1) << c.name;
    }
}

// The ink's bounding box (pixels holding anything), as x0, x1, y0, y1.
render::SRECT inkBounds(const std::vector<uint32_t>& screen, const std::vector<uint32_t>& behind)
{
    render::SRECT r = {kWidth, 0, kHeight, 0};
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            if (screen[size_t(y) * kWidth + size_t(x)] != behind[size_t(y) * kWidth + size_t(x)]) {
                r.xmin = std::min(r.xmin, x);
                r.xmax = std::max(r.xmax, x + 1);
                r.ymin = std::min(r.ymin, y);
                r.ymax = std::max(r.ymax, y + 1);
            }
    return r;
}

// A sprite scaled by 1.5 with a cacheAsBitmapMatrix record: a record of
// the same scale paints its surface at the drawn size and lands what a
// cached draw without the record lands; a record of scale 1 paints the
// surface at the content's own size and stretches it over the same place.
TEST(CachedWalkCases, ACacheAsBitmapMatrixSetsTheResolutionOfTheStoredPixels)
{
    const Scene whole = Scene().named("scaled").at(600);
    auto scaledBy = [](SObject* content, const render::MATRIX* cacheMatrix) {
        render::MATRIX m;
        render::MATRIX::setScaleFloat(1.5f, 1.5f, m);
        m.tx = 600;
        m.ty = kPlaceY;
        content->setMatrix(m);
        content->setCacheAsBitmapMatrix(cacheMatrix);
    };
    const Drawn plain = drawScene(whole, sceneMovie(whole, true), [&](SObject* c, SObject*) { scaledBy(c, nullptr); });
    const Drawn direct = drawScene(whole, sceneMovie(whole, false), [&](SObject* c, SObject*) { scaledBy(c, nullptr); });
    const std::vector<uint32_t> behind = behindOf(whole);
    ASSERT_TRUE(plain.surface);
    // The content is 65 x 45 pixels unscaled; its surface grows by two
    // pixels on every side under a record.
    EXPECT_GE(plain.surface->width, 97);
    struct Case {
        const char* name;
        float scale;
        int32_t storedWidth, storedHeight;
    };
    for (const Case& c : {Case {"record of the drawn scale", 1.5f, 97 + 4, 67 + 4 + 1},
                          Case {"record of scale 1", 1.0f, 65 + 4, 45 + 4}}) {
        render::MATRIX record;
        render::MATRIX::setScaleFloat(c.scale, c.scale, record);
        const Drawn drawn = drawScene(whole, sceneMovie(whole, true), [&](SObject* content, SObject*) {
            scaledBy(content, &record);
        });
        ASSERT_TRUE(drawn.surface) << c.name;
        EXPECT_TRUE(drawn.surface->hasCacheInfo) << c.name;
        EXPECT_NEAR(drawn.surface->width, c.storedWidth, 1) << c.name;
        EXPECT_NEAR(drawn.surface->height, c.storedHeight, 1) << c.name;
        // The same place as the direct draw.
        const render::SRECT ink = inkBounds(drawn.screen, behind), expectedInk = inkBounds(direct.screen, behind);
        EXPECT_NEAR(ink.xmin, expectedInk.xmin, 1) << c.name;
        EXPECT_NEAR(ink.xmax, expectedInk.xmax, 1) << c.name;
        EXPECT_NEAR(ink.ymin, expectedInk.ymin, 1) << c.name;
        EXPECT_NEAR(ink.ymax, expectedInk.ymax, 1) << c.name;
        // Inside the red part (away from its edges) the colour is the same.
        for (int32_t y = 24; y < 38; ++y)
            for (int32_t x = 34; x < 58; ++x)
                ASSERT_LE(maxChannelDifference({drawn.screen[size_t(y) * kWidth + size_t(x)]},
                                               {direct.screen[size_t(y) * kWidth + size_t(x)]}), 1)
                    << c.name << " at " << x << ", " << y;
        if (c.scale == 1.5f) {
            EXPECT_LE(maxChannelDifference(drawn.screen, plain.screen), 2) << c.name;
        } else {
            EXPECT_GT(differing(drawn.screen, plain.screen), size_t(20)) << c.name << ": stretched, not redrawn";
        }
    }
}

} // namespace
} // namespace coreplayer::test
