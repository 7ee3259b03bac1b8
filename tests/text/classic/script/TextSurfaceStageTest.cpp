// Device-font fields inside a cached surface are drawn as an image: the
// field's cached text surface, a text bitmap of the player's bitmap cache,
// shown as one rectangle of the field's edges. Script fields on a display
// world's stage, drawn by the software rasteriser: the image gives the
// pixels of the same field drawn straight into the stage, a size change
// replaces the surface, a purge (only outside rendering) draws the same
// pixels again, and an edit of the text, its format or its scrolling draws
// the image again in the surface it has.

#include "tests/player/display/script/objects/WorldScreen.h"
#include "tests/player/display/script/stage/StageWorld.h"

#include "player/display/nodedraw/TextBitmapStore.h"
#include "render/bitmaps/core/BitmapCache.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "text/classic/engine/RichEdit.h"
#include "text/classic/script/TextNatives.h"
#include "text/classic/view/FieldRegistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using qorex::Atom;

constexpr int32_t kWidth = 400, kHeight = 260;
// The direct field's top-left pixel, and the cached one's.
constexpr int32_t kDirectX = 10, kDirectY = 10, kCachedX = 10, kCachedY = 130;
constexpr int32_t kFieldWidth = 220, kFieldHeight = 60;

struct Case {
    const char* what;
    bool background;
    bool border;
    bool cachedParent;   // the field in a cached sprite, else cached itself
};

struct Fields {
    DisplayWorld& w;
    StageWorld& s;

    // A device-font field (LiberationSans through the project's fontconfig
    // file) at (x, y) under 'parent'.
    Atom field(Atom parent, int32_t x, int32_t y, const Case& c, const char* text)
    {
        const Atom f = w.make("zolvo.text.TextField");
        const Atom format = w.make("zolvo.text.TextFormat");
        w.set(format, "font", w.str("LiberationSans"));
        w.set(format, "size", w.num(18));
        w.set(format, "color", w.num(0x1f5fa0));
        w.set(f, "defaultTextFormat", format);
        w.set(f, "multiline", qorex::kTrueAtom);
        w.set(f, "width", w.num(kFieldWidth));
        w.set(f, "height", w.num(kFieldHeight));
        w.set(f, "x", w.num(x));
        w.set(f, "y", w.num(y));
        w.set(f, "background", c.background ? qorex::kTrueAtom : qorex::kFalseAtom);
        w.set(f, "backgroundColor", w.num(0xfff4d0));
        w.set(f, "border", c.border ? qorex::kTrueAtom : qorex::kFalseAtom);
        w.set(f, "borderColor", w.num(0x802020));
        w.set(f, "text", w.str(text));
        w.call(parent, "addChild", {f});
        return f;
    }
    // The same field straight on the stage and cached.
    std::pair<Atom, Atom> pair(const Case& c, const char* text)
    {
        const Atom direct = field(s.stage, kDirectX, kDirectY, c, text);
        Atom cached;
        if (c.cachedParent) {
            const Atom sprite = w.make("Sprite");
            w.set(sprite, "x", w.num(kCachedX));
            w.set(sprite, "y", w.num(kCachedY));
            w.call(s.stage, "addChild", {sprite});
            cached = field(sprite, 0, 0, c, text);
            w.set(sprite, "cacheAsBitmap", qorex::kTrueAtom);
        } else {
            cached = field(s.stage, kCachedX, kCachedY, c, text);
            w.set(cached, "cacheAsBitmap", qorex::kTrueAtom);
        }
        return {direct, cached};
    }
    text::RichEdit* native(Atom f) { return qorex::atomPointer<TextFieldObject>(f)->field(); }
    const TextBitmapStore* surface(Atom f)
    {
        text::RichEdit* e = native(f);
        return e ? e->textSurface() : nullptr;
    }
};

// The pixels of a window of the picture: the field's box and a pixel above
// and left of it. The cached surface holds the field's box, so the line a
// border draws one pixel right of and below it is not in the window.
std::vector<uint32_t> window(const std::vector<uint32_t>& picture, int32_t x0, int32_t y0)
{
    std::vector<uint32_t> out;
    for (int32_t y = y0 - 1; y < y0 + kFieldHeight; ++y)
        for (int32_t x = x0 - 1; x < x0 + kFieldWidth; ++x)
            out.push_back(picture[size_t(y) * kWidth + size_t(x)]);
    return out;
}

size_t inked(const std::vector<uint32_t>& pixels)
{
    size_t n = 0;
    for (uint32_t v : pixels)
        n += (v >> 24) != 0;
    return n;
}

void withFields(const std::function<void(Fields&, WorldScreen&)>& body)
{
    runStage([&](DisplayWorld& w, StageWorld& s) {
        text::FieldRegistry registry(w.player->gc());
        w.player->displayTree().textFields = &registry;
        {
            WorldScreen screen(w, kWidth, kHeight);
            Fields f {w, s};
            body(f, screen);
        }
        w.player->displayTree().textFields = nullptr;
    });
}

const Case kCases[] = {
    {"plain, cached itself", false, false, false},
    {"plain, in a cached sprite", false, false, true},
    {"background and border, cached itself", true, true, false},
    {"background, in a cached sprite", true, false, true},
    {"border, in a cached sprite", false, true, true},
};

TEST(TextSurfaceStage, ACachedFieldDrawsThePixelsOfTheDirectDraw)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        withFields([&](Fields& t, WorldScreen& screen) {
            auto [direct, cached] = t.pair(c, "Cached text\nsecond line");
            const std::vector<uint32_t> picture = screen.render();
            const std::vector<uint32_t> straight = window(picture, kDirectX, kDirectY);
            EXPECT_GT(inked(straight), size_t(300)) << "the direct field is drawn";
            EXPECT_EQ(window(picture, kCachedX, kCachedY), straight);
            EXPECT_EQ(t.surface(direct), nullptr) << "the stage's field paints into the stage";
            const TextBitmapStore* surface = t.surface(cached);
            ASSERT_NE(surface, nullptr);
            ASSERT_NE(surface->store(), nullptr);
            // The box (one pixel wider and taller, cut to the cached surface,
            // which holds the box) with a background or a border, else the
            // layout rectangle, 2 pixels inside the box.
            const bool boxed = c.background || c.border;
            EXPECT_EQ(surface->width(), boxed ? kFieldWidth : kFieldWidth - 4);
            EXPECT_EQ(surface->height(), boxed ? kFieldHeight : kFieldHeight - 4);
        });
    }
}

TEST(TextSurfaceStage, ASizeChangeReplacesTheSurfaceAndTheCacheAccountsIt)
{
    withFields([](Fields& t, WorldScreen& screen) {
        auto [direct, cached] = t.pair(kCases[3], "Resized");
        const render::BitmapCache& cache = t.w.player->bitmapCache();
        screen.render();
        const TextBitmapStore* surface = t.surface(cached);
        ASSERT_NE(surface, nullptr);
        ASSERT_NE(surface->store(), nullptr);
        EXPECT_EQ(surface->storesMade(), 1);
        EXPECT_EQ(cache.countOf(render::kCacheTextBitmap), 1u);
        EXPECT_EQ(cache.bytesOf(render::kCacheTextBitmap), uint32_t(surface->width() * surface->height() * 4));
        // Drawn again at the same size: the same surface.
        t.w.set(cached, "text", t.w.str("Resized again"));
        screen.renderChanges();
        EXPECT_EQ(surface->storesMade(), 1);
        // Wider: a new surface of the new size, the old one gone from the cache.
        for (Atom f : {direct, cached})
            t.w.set(f, "width", t.w.num(kFieldWidth + 50));
        const std::vector<uint32_t> picture = screen.renderChanges();
        EXPECT_EQ(surface->storesMade(), 2);
        EXPECT_EQ(surface->width(), kFieldWidth + 50);
        EXPECT_EQ(surface->height(), kFieldHeight);
        EXPECT_EQ(cache.countOf(render::kCacheTextBitmap), 1u);
        EXPECT_EQ(cache.bytesOf(render::kCacheTextBitmap), uint32_t((kFieldWidth + 50) * kFieldHeight * 4));
        EXPECT_EQ(screen.render(), picture) << "what the changes repainted is the whole picture";
    });
}

TEST(TextSurfaceStage, APurgedSurfaceDrawsTheSamePixelsAgainAndRenderingHoldsIt)
{
    withFields([](Fields& t, WorldScreen& screen) {
        auto [direct, cached] = t.pair(kCases[1], "Purge me");
        render::BitmapCache& cache = t.w.player->bitmapCache();
        const std::vector<uint32_t> before = screen.render();
        const TextBitmapStore* surface = t.surface(cached);
        ASSERT_NE(surface, nullptr);
        ASSERT_NE(surface->store(), nullptr);
        // Not while a render is nested.
        t.w.player->adjustRenderDepth(0);
        EXPECT_EQ(cache.purgeOlderThan(render::BitmapCache::kPurgeAll), 0u);
        EXPECT_NE(surface->store(), nullptr);
        t.w.player->adjustRenderDepth(1);
        EXPECT_GT(cache.purgeOlderThan(render::BitmapCache::kPurgeAll), 0u);
        EXPECT_EQ(surface->store(), nullptr);
        EXPECT_EQ(cache.countOf(render::kCacheTextBitmap), 0u);
        const std::vector<uint32_t> after = screen.renderChanges();
        EXPECT_EQ(surface->storesMade(), 2);
        EXPECT_EQ(cache.countOf(render::kCacheTextBitmap), 1u);
        EXPECT_EQ(after, before);
    });
}

TEST(TextSurfaceStage, AnEditDrawsTheImageAgainInItsSurface)
{
    struct Edit {
        const char* what;
        std::function<void(Fields&, Atom)> apply;
    };
    const Edit edits[] = {
        {"text", [](Fields& t, Atom f) { t.w.set(f, "text", t.w.str("Other words\nbelow")); }},
        {"replaced text", [](Fields& t, Atom f) { t.w.call(f, "replaceText", {t.w.num(0), t.w.num(5), t.w.str("Fresh")}); }},
        {"format", [](Fields& t, Atom f) {
             const Atom red = t.w.make("zolvo.text.TextFormat");
             t.w.set(red, "color", t.w.num(0xd01010));
             t.w.set(red, "underline", qorex::kTrueAtom);
             t.w.call(f, "setTextFormat", {red, t.w.num(0), t.w.num(6)});
         }},
        {"scroll", [](Fields& t, Atom f) { t.w.set(f, "scrollV", t.w.num(3)); }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        withFields([&](Fields& t, WorldScreen& screen) {
            auto [direct, cached] = t.pair(kCases[3], "First line\nsecond\nthird\nfourth\nfifth\nsixth");
            const std::vector<uint32_t> before = window(screen.render(), kCachedX, kCachedY);
            e.apply(t, direct);
            e.apply(t, cached);
            const std::vector<uint32_t> picture = screen.renderChanges();
            const std::vector<uint32_t> after = window(picture, kCachedX, kCachedY);
            EXPECT_NE(after, before);
            EXPECT_EQ(after, window(picture, kDirectX, kDirectY));
            ASSERT_NE(t.surface(cached), nullptr);
            EXPECT_EQ(t.surface(cached)->storesMade(), 1) << "the size stayed";
        });
    }
}

} // namespace
} // namespace coreplayer::test
