// A placed object with a blur filter drawn by the render walk through its
// cached surface, against the same blur effect applied straight to a pixel
// store holding the unfiltered drawing; and one cached as a bitmap without
// filters, which must land the same pixels as a direct draw.

#include "player/display/surface/RenderSurface.h"
#include "tests/player/display/nodedraw/BlurOracle.h"
#include "tests/player/display/nodedraw/StageScene.h"

#include <gtest/gtest.h>

#include <optional>

namespace coreplayer::test {
namespace {

constexpr int32_t kWidth = 120, kHeight = 90;

// A red and a half-transparent blue rectangle (shape id 1), placed at
// (30.5, 20) pixels with the given filters and caching.
qvx::QvxWriter spriteMovie(std::optional<qvx::FilterList> filters, bool cacheAsBitmap)
{
    qvx::QvxWriter w(10, {0, kWidth * 20, 0, kHeight * 20}, 0x1800);
    defineTwoFillShape(w, 1, {0, 1300, 0, 900}, rectanglePath(0, 0, 800, 600), {200, 30, 20, 255},
                       rectanglePath(400, 300, 1300, 900), {10, 40, 220, 128});
    qvx::Placement p = placed(1, 1, 610, 400);
    p.version = 3;
    p.filters = filters;
    if (cacheAsBitmap)
        p.cacheAsBitmap = 1;
    w.placeObject(p).showFrame().end();
    return w;
}

// The whole screen drawn over a transparent stage, as 0xAARRGGBB words.
std::vector<uint32_t> screenOf(const qvx::QvxWriter& movie)
{
    DrawFixture d(10, false, kWidth, kHeight);
    d.f.tree.list->setTransparent(true);
    d.f.tree.list->setBackgroundColour(0);
    ScriptPlayer* shown = d.show(movie);
    EXPECT_TRUE(shown);
    if (!shown)
        return {};
    d.render();
    return storeWords(*d.context.getScreenSurface());
}

TEST(CachedFilterDrawing, ABlurredObjectEqualsTheBlurAppliedToItsPixels)
{
    qvx::Filter blur;
    blur.id = qvx::Filter::Blur;
    blur.blurX = blur.blurY = 4 << 16;
    blur.quality = 1;
    const std::vector<uint32_t> filtered = screenOf(spriteMovie(qvx::FilterList {{}, {blur}}, false));
    const std::vector<uint32_t> plain = screenOf(spriteMovie(std::nullopt, false));

    // The unfiltered drawing blurred by the effect.
    const std::vector<uint32_t> expected = blurredPicture(plain, kWidth, kHeight, 4, 4, 1);
    ASSERT_FALSE(expected.empty());

    size_t drawn = 0;
    for (uint32_t v : plain)
        drawn += v != 0;
    EXPECT_GT(drawn, size_t(40 * 30)) << "the object is drawn";
    EXPECT_NE(differing(plain, expected), 0u) << "the blur changes the picture";
    // The stage holds exactly the effect's output, in place: searched
    // within the margins, found only unmoved.
    const std::vector<std::pair<int, int>> matches = placesOf(filtered, expected, kWidth, kHeight, 2 * 2);
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0], std::make_pair(0, 0)) << "in place";
    // The blur spreads two pixels beyond the content (rows from 20, columns
    // from 30.5) and no further.
    auto rowHasInk = [&](int32_t y) {
        for (int32_t x = 0; x < kWidth; ++x)
            if (filtered[size_t(y) * kWidth + size_t(x)])
                return true;
        return false;
    };
    auto columnHasInk = [&](int32_t x) {
        for (int32_t y = 0; y < kHeight; ++y)
            if (filtered[size_t(y) * kWidth + size_t(x)])
                return true;
        return false;
    };
    EXPECT_TRUE(rowHasInk(18));
    EXPECT_FALSE(rowHasInk(17));
    EXPECT_TRUE(columnHasInk(28));
    EXPECT_FALSE(columnHasInk(27));
}

TEST(CachedFilterDrawing, ACachedObjectLandsTheSamePixelsAsADirectDraw)
{
    EXPECT_EQ(differing(screenOf(spriteMovie(std::nullopt, true)), screenOf(spriteMovie(std::nullopt, false))), 0u);
}

} // namespace
} // namespace coreplayer::test
