// The stage matrix from the movie and view rectangles by scale mode and
// alignment, the background colour levels, and the stage size scripts see
// with its "resize" notices through the view's resize; the zoom, and the
// names of the quality levels.

#include "player/display/surface/RenderSurface.h"
#include "player/core/clock/FramePacing.h"
#include "player/events/view/RecordingViewClient.h"
#include "player/events/view/View.h"
#include "player/events/view/ViewResize.h"
#include "player/events/view/ViewZoom.h"
#include "player/display/list/QualityName.h"
#include "tests/player/display/RenderFixture.h"
#include "tests/player/display/script/stage/StageTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace coreplayer;
using namespace coreplayer::test;

namespace {

const render::SRECT kMovie { 0, 11000, 0, 8000 };   // 550 × 400 pixels

struct LayoutCase {
    const char* what;
    int32_t contentVersion;
    render::SRECT view;
    int32_t shift;
    uint32_t flags;
    double a, d;   // float form: the factors; fixed form: 16.16
    int32_t tx, ty;
};

TEST(StageLayout, MatrixByScaleModeAndAlignment)
{
    const LayoutCase cases[] = {
        {"show all, same aspect, float", 10, {0, 1100, 0, 800}, 0, DisplayList::kShowAll, 0.1, 0.1, 0, 0},
        {"show all, same aspect, fixed", 7, {0, 1100, 0, 800}, 0, DisplayList::kShowAll, 6554, 6554, 0, 0},
        {"show all, wide view", 10, {0, 1100, 0, 400}, 0, DisplayList::kShowAll, 0.05, 0.05, 275, 0},
        {"exact fit", 10, {0, 1100, 0, 400}, 0, DisplayList::kExactFit, 0.1, 0.05, 0, 0},
        {"a mode above 3 fits exactly", 10, {0, 1100, 0, 400}, 0, 9, 0.1, 0.05, 0, 0},
        {"no border", 10, {0, 1100, 0, 400}, 0, DisplayList::kNoBorder, 0.1, 0.1, 0, -200},
        {"no border, fixed", 7, {0, 1100, 0, 400}, 0, DisplayList::kNoBorder, 6554, 6554, 0, -200},
        {"show all aligned left", 10, {0, 1100, 0, 400}, 0, DisplayList::kShowAll | DisplayList::kAlignLeft, 0.05, 0.05, 0, 0},
        {"left wins over right", 10, {0, 1100, 0, 400}, 0,
         DisplayList::kShowAll | DisplayList::kAlignLeft | DisplayList::kAlignRight, 0.05, 0.05, 0, 0},
        {"show all aligned right", 10, {0, 1100, 0, 400}, 0, DisplayList::kShowAll | DisplayList::kAlignRight, 0.05, 0.05, 550, 0},
        {"no border aligned bottom", 10, {0, 1100, 0, 400}, 0, DisplayList::kNoBorder | DisplayList::kAlignBottom, 0.1, 0.1, 0, -400},
        {"top wins over bottom", 10, {0, 1100, 0, 400}, 0,
         DisplayList::kNoBorder | DisplayList::kAlignTop | DisplayList::kAlignBottom, 0.1, 0.1, 0, 0},
        // No scale: content scale × factor × third device factor ÷ 20.
        {"no scale", 10, {0, 1100, 0, 400}, 2, DisplayList::kNoScale, 0.2, 0.2, 1100, 0},
        {"no scale, fixed", 7, {0, 1100, 0, 400}, 2, DisplayList::kNoScale, 13107, 13107, 1100, 0},
        // Factor 4: sub-samples; the translation rounds down to a multiple of 4.
        {"show all, factor 4", 10, {0, 1100, 0, 401}, 2, DisplayList::kShowAll, 0.2005, 0.2005, 1096, 0},
        // One pixel off the movie's aspect keeps separate factors.
        {"show all, nearly the aspect", 10, {0, 1101, 0, 800}, 0, DisplayList::kShowAll, 1101.0 / 11000, 0.1, 0, 0},
        // An empty view lays out against the movie's own size.
        {"empty view", 10, render::SRECT::empty(), 0, DisplayList::kShowAll, 0.05, 0.05, 0, 0},
        {"placed at the origin", 10, {100, 1200, 50, 850}, 0, DisplayList::kShowAll | DisplayList::kPlaceAtOrigin, 0.1, 0.1, -100, -50},
    };
    for (const LayoutCase& c : cases) {
        TreeFixture t({}, c.contentVersion);
        t.list->updateStageLayout(kMovie, c.view, c.shift, c.flags);
        const render::MATRIX& m = t.list->stageMatrix();
        if (c.contentVersion >= 8) {
            ASSERT_TRUE(m.isFloat()) << c.what;
            EXPECT_FLOAT_EQ(m.fl.a, float(c.a)) << c.what;
            EXPECT_FLOAT_EQ(m.fl.d, float(c.d)) << c.what;
        } else {
            ASSERT_FALSE(m.isFloat()) << c.what;
            EXPECT_EQ(m.fx.a, int32_t(c.a)) << c.what;
            EXPECT_EQ(m.fx.d, int32_t(c.d)) << c.what;
        }
        EXPECT_EQ(m.tx, c.tx) << c.what;
        EXPECT_EQ(m.ty, c.ty) << c.what;
        EXPECT_EQ(t.list->antialiasFactor(), 1 << c.shift) << c.what;
    }
}

TEST(StageLayout, SameInputsTwiceChangeNothing)
{
    // A list with a render target: its surface has bounds to invalidate.
    RenderFixture t(10);
    t.list->updateStageLayout(kMovie, {0, 1100, 0, 800}, 1, DisplayList::kShowAll);
    EXPECT_EQ(t.list->rasterQualityFlags(), 1u);   // anti-aliased edges
    EXPECT_TRUE(t.list->rasterTablesStale());
    // Drawn: nothing dirty, the tables rebuilt.
    t.list->calcRender();
    t.list->surface().dirty().clear();
    t.list->setRasterTablesStale(false);
    t.root()->clearFlags(SObject::kChangeBits);

    t.list->updateStageLayout(kMovie, {0, 1100, 0, 800}, 1, DisplayList::kShowAll);
    EXPECT_FALSE(t.list->rasterTablesStale());
    EXPECT_EQ(t.list->surface().dirty().count, 0);
    EXPECT_FALSE(t.root()->flags() & SObject::kChanged);

    // A real change invalidates everything and marks the root changed.
    t.list->updateStageLayout(kMovie, {0, 1100, 0, 400}, 1, DisplayList::kShowAll);
    EXPECT_TRUE(t.list->rasterTablesStale());
    EXPECT_GT(t.list->surface().dirty().count, 0);
    EXPECT_TRUE(t.root()->flags() & SObject::kChanged);
}

TEST(StageLayout, BackgroundLevels)
{
    // A list with a render target: its surface has bounds to invalidate.
    RenderFixture t(10);
    auto dirtyAfter = [&](uint32_t colour, int32_t level) {
        t.list->surface().dirty().clear();
        t.list->setBackgroundColor(colour, level);
        return t.list->surface().dirty().count > 0;
    };
    // The first background tag takes effect, a second one is ignored.
    EXPECT_TRUE(dirtyAfter(0xff112233, 1));
    EXPECT_FALSE(dirtyAfter(0xff445566, 1));
    EXPECT_EQ(t.list->backgroundColour(), 0xff112233u);
    // The Stage setter always wins and keeps the level.
    EXPECT_TRUE(dirtyAfter(0xff778899, -1));
    EXPECT_EQ(t.list->backgroundColour(), 0xff778899u);
    EXPECT_EQ(t.list->displayedBackgroundColour(), 0xff778899u);
    EXPECT_EQ(t.list->backgroundPriority(), 1);
    // The same colour again invalidates nothing.
    EXPECT_FALSE(dirtyAfter(0xff778899, -1));
    EXPECT_FALSE(dirtyAfter(0xff000000, 1));
    EXPECT_TRUE(dirtyAfter(0xff000000, 2));
}

// A window of the stage fixture's list: a View on a recording client.
struct Window {
    explicit Window(StageFixture& t, int32_t width, int32_t height) : view(t.player, t.list.get())
    {
        auto owned = std::make_unique<RecordingViewClient>(width, height);
        client = owned.get();
        view.setViewClient(std::move(owned));
        t.list->setView(&view);
        t.list->setMovieFrame(kMovie);
    }
    void resizeTo(int32_t width, int32_t height)
    {
        client->clientRect = { 0, width, 0, height };
        handleViewResize(*view.displayList(), 2);
    }
    View view;
    RecordingViewClient* client;
};

TEST(StageSize, ShowAllKeepsTheMovieSizeFromApplicationVersionNine)
{
    StageFixture t(10);
    t.player->setApplicationContentVersion(10);
    Window w(t, 1100, 800);
    w.resizeTo(1100, 800);
    w.resizeTo(1100, 400);
    w.resizeTo(300, 200);
    EXPECT_EQ(t.list->stageWidth(), 550);
    EXPECT_EQ(t.list->stageHeight(), 400);
    EXPECT_TRUE(t.stageHooks().log.empty());
    // The layout still follows the view.
    // Anti-alias factor 2: 600 × 400 sub-samples, the smaller factor.
    EXPECT_FLOAT_EQ(t.list->stageMatrix().fl.a, 400.0f / 8000);
}

TEST(StageSize, NoScaleFollowsTheViewAndNotifiesOncePerChange)
{
    StageFixture t(10);
    t.player->setApplicationContentVersion(10);
    Window w(t, 1100, 800);
    t.list->setLayoutFlags(DisplayList::kNoScale);
    w.resizeTo(1100, 800);
    w.resizeTo(1100, 800);
    w.resizeTo(1100, 400);
    w.resizeTo(1100, 400);
    EXPECT_EQ(t.stageHooks().log, (std::vector<std::string> {"resize", "resize"}));
    EXPECT_EQ(t.list->stageWidth(), 1100);
    EXPECT_EQ(t.list->stageHeight(), 400);
    // Suppressed: the size follows, nothing is sent.
    t.player->stageState().resizeSuppressed = true;
    w.resizeTo(640, 480);
    EXPECT_EQ(t.list->stageWidth(), 640);
    EXPECT_EQ(t.stageHooks().log.size(), 2u);
}

TEST(StageSize, OlderApplicationsFollowTheViewInEveryMode)
{
    StageFixture t(10);
    t.player->setApplicationContentVersion(8);
    Window w(t, 1100, 800);
    w.resizeTo(1100, 800);
    w.resizeTo(900, 800);
    EXPECT_EQ(t.list->stageWidth(), 900);
    EXPECT_EQ(t.stageHooks().log.size(), 2u);
}

TEST(StageSize, FullScreenSourceRectangleIsCappedAndLaidOutAtTheOrigin)
{
    StageFixture t(10);
    t.player->setApplicationContentVersion(10);
    Window w(t, 1100, 800);
    w.resizeTo(1100, 800);
    const render::MATRIX before = t.list->stageMatrix();
    // Not in full screen: stored, nothing laid out again.
    setFullScreenSourceRect(*t.player, t.list.get(), 10, 4010, 20, 3020);
    EXPECT_EQ(t.player->stageState().fullScreenSourceRect, (render::SRECT {10, 2890, 20, 2900}));
    EXPECT_EQ(t.list->stageMatrix().fl.a, before.fl.a);
    // In full screen: the source's size as the view, "noScale" at the origin.
    w.client->fullScreen = true;
    setFullScreenSourceRect(*t.player, t.list.get(), 0, 4000, 0, 3000);
    EXPECT_EQ(t.player->stageState().fullScreenSourceRect, (render::SRECT {0, 2880, 0, 2880}));
    EXPECT_FLOAT_EQ(t.list->stageMatrix().fl.a, 0.1f);
    EXPECT_EQ(t.list->stageMatrix().tx, 0);
    EXPECT_EQ(t.list->stageMatrix().ty, 0);
}

// The 550 × 400 pixel movie in an 1100 × 800 view at anti-alias factor 2:
// showAll puts 0.2 sub-samples on a twip.
TEST(StageZoom, ZoomingInOutAndBack)
{
    StageFixture t(10);
    t.player->setApplicationContentVersion(10);
    Window w(t, 1100, 800);
    w.resizeTo(1100, 800);
    const render::MATRIX& m = t.list->stageMatrix();
    struct Step {
        const char* what;
        std::function<void()> zoom;
        render::SRECT zoomRect;
        float scale;
        int32_t tx, ty;
        uint32_t scaleMode;
    };
    const render::SPOINT origin {0, 0};
    const Step steps[] = {
        {"by one half about the centre", [&] { zoomBy(*t.list, 0x8000, nullptr); }, {2750, 8250, 2000, 6000}, 0.4f, -1100, -800,
            DisplayList::kShowAll},
        {"by one half about the view's corner", [&] { zoomBy(*t.list, 0x8000, &origin); }, {1375, 4125, 1000, 3000}, 0.8f, -1100,
            -800, DisplayList::kShowAll},
        // At most one twip of the movie on a view pixel, kept inside the movie.
        {"to 100 twips about (50, 50)", [&] { zoomTo(*t.list, 100, 100, {50, 50}); }, {0, 1100, 0, 800}, 2.0f, 0, 0,
            DisplayList::kShowAll},
        {"to more than the movie", [&] { zoomTo(*t.list, 20000, 20000, {5500, 4000}); }, render::SRECT::empty(), 0.2f, 0, 0,
            DisplayList::kShowAll},
        {"by two from no zoom", [&] { zoomBy(*t.list, 0x20000, nullptr); }, render::SRECT::empty(), 0.2f, 0, 0, DisplayList::kShowAll},
        {"full", [&] { zoomFull(*t.list); }, render::SRECT::empty(), 0.1f, 550, 400, DisplayList::kNoScale},
        {"reset from noScale", [&] {
             zoomBy(*t.list, 0x8000, nullptr);
             resetZoom(*t.list);
         }, render::SRECT::empty(), 0.2f, 0, 0,
            DisplayList::kShowAll},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.zoom();
        EXPECT_EQ(t.list->zoomRect(), step.zoomRect);
        EXPECT_FLOAT_EQ(m.fl.a, step.scale);
        EXPECT_FLOAT_EQ(m.fl.d, step.scale);
        EXPECT_NEAR(m.tx, step.tx, 1);
        EXPECT_NEAR(m.ty, step.ty, 1);
        EXPECT_EQ(t.list->layoutFlags() & DisplayList::kScaleModeBits, step.scaleMode);
    }
    // With the zoom-to-view flag, full zoom shows the view's size in twips.
    t.list->setLayoutFlags(DisplayList::kZoomToView);
    zoomFull(*t.list);
    EXPECT_EQ(t.list->zoomRect(), (render::SRECT {0, 22000, 0, 16000}));
    EXPECT_FLOAT_EQ(m.fl.a, 0.1f);
}

TEST(StageZoom, QualityNames)
{
    const struct {
        int level;
        bool best;
        const char* name;
    } cases[] = {{0, false, "LOW"}, {1, true, "MEDIUM"}, {2, false, "HIGH"}, {2, true, "BEST"}, {3, false, "8X8"}, {4, false, "16X16"},
        {5, false, nullptr}, {-1, false, nullptr}};
    for (const auto& c : cases)
        EXPECT_STREQ(qualityName(c.level, c.best), c.name) << c.level;
    StageFixture t(10);
    t.player->framePacing().setRenderQuality(2, false);
    t.player->stageState().bestQuality = true;
    EXPECT_STREQ(qualityName(*t.player), "BEST");
}

} // namespace
