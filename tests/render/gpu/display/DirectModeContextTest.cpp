// The "direct" display context on Mesa's software rasteriser: the
// surfaces it makes, the screen texture presented over the content
// rectangles (and whole when letterboxed), a release followed by a resize
// giving the same frame again, and the video planes it takes drawn under
// the screen.

#include "platform/eagl/GlFunctions.h"
#include "player/video/plane/SoftwareVideoPlane.h"
#include "render/bitmaps/core/VideoFrameSink.h"
#include "render/gpu/display/GLVideoPlane.h"
#include "tests/render/gpu/display/GlModeStage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace render::testing {
namespace {

constexpr int32_t kWidth = 48;
constexpr int32_t kHeight = 32;
constexpr uint32_t kStageColor = 0x2040c0;
constexpr uint32_t kCleared = 0xff000000u | kStageColor;

struct DirectStage : GlModeStage<DirectModeDisplayContext> {
    DirectStage() : GlModeStage(kWidth, kHeight, kStageColor) { }
};

// An opaque pixel of its own for every (x, y).
uint32_t patternAt(int32_t x, int32_t y) { return 0xff000000u | uint32_t(x * 5) << 16 | uint32_t(y * 7) << 8 | uint32_t((x + y) & 0xff); }

// Paints the whole screen store as the software rasteriser would: lock,
// write, unlock (which uploads).
void paintScreen(LockablePixelStore& screen)
{
    ASSERT_TRUE(screen.lock(nullptr, 0));
    for (int32_t y = 0; y < screen.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(screen.getPixels() + intptr_t(y) * screen.getRowBytes());
        for (int32_t x = 0; x < screen.width(); ++x)
            row[x] = patternAt(x, y);
    }
    screen.unlock(false);
}

// The presented drawable, store row order (row 0 at the top), as words.
std::vector<uint32_t> presented(DirectStage& s)
{
    std::unique_ptr<CpuPixelStore> read = readFramebuffer(s.globalsLock, s.platform->windowFramebuffer(), kWidth, kHeight);
    std::vector<uint32_t> words;
    if (!read || !read->lock(nullptr, 0))
        return words;
    for (int32_t y = kHeight - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const uint32_t*>(read->getPixels() + intptr_t(y) * read->getRowBytes());
        words.insert(words.end(), row, row + kWidth);
    }
    read->unlock(false);
    s.context->markStateDirty();
    return words;
}

// The first few pixels whose word differs from what 'expected' says.
template <typename Expected>
std::vector<std::string> mismatches(const std::vector<uint32_t>& frame, Expected expected)
{
    std::vector<std::string> out;
    for (int32_t y = 0; y < kHeight && out.size() < 4; ++y) {
        for (int32_t x = 0; x < kWidth && out.size() < 4; ++x) {
            const uint32_t want = expected(x, y);
            const uint32_t got = frame[size_t(y) * kWidth + size_t(x)];
            if (got != want) {
                char text[64];
                std::snprintf(text, sizeof text, "%d,%d=%08x not %08x", x, y, got, want);
                out.emplace_back(text);
            }
        }
    }
    return out;
}

bool inside(const std::vector<SRECT>& rects, int32_t x, int32_t y)
{
    for (const SRECT& r : rects)
        if (!r.isEmpty() && x >= r.xmin && x < r.xmax && y >= r.ymin && y < r.ymax)
            return true;
    return false;
}

TEST(DirectModeContext, SurfacesAreCpuStoresOnly)
{
    DirectStage s;
    ASSERT_NE(s.platform, nullptr);
    ASSERT_TRUE(s.context->initialize()) << glDriverLine();
    struct Case {
        int32_t flags;
        bool made;
    };
    for (const Case& c : { Case { 0, false }, Case { 0x100, true }, Case { 0x1000, false }, Case { 0x1100, false } }) {
        std::unique_ptr<LockablePixelStore> store(s.context->createSurface(20, 10, 2, c.flags));
        EXPECT_EQ(store != nullptr, c.made) << "flags " << std::hex << c.flags;
        if (store) {
            EXPECT_EQ(store->width(), 20);
            EXPECT_TRUE(store->isValid());
        }
    }
    // GPU-only requests get frame surfaces; without the flag, or empty, none.
    EXPECT_EQ(s.context->createGpuSurface(20, 10, 0), nullptr);
    EXPECT_EQ(s.context->createGpuSurface(0, 10, 0x1000), nullptr);
    std::unique_ptr<VideoFrameSink> frame(s.context->createGpuSurface(20, 10, 0x1000));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->frameWidth(), 20);
    EXPECT_EQ(s.context->kind(), coreplayer::DisplayContextKind::Direct);
    EXPECT_FALSE(s.context->hasGpuRenderer());
    EXPECT_TRUE(s.context->keepsFrame());
}

TEST(DirectModeContext, PresentDrawsTheScreenOverTheContentRects)
{
    DirectStage s;
    ASSERT_NE(s.platform, nullptr);
    ASSERT_TRUE(s.context->initialize()) << glDriverLine();
    LockablePixelStore* screen = s.context->getScreenSurface();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->width(), kWidth);
    paintScreen(*screen);

    const SRECT source { 0, kWidth, 0, kHeight };
    struct Case {
        const char* name;
        std::vector<SRECT> rects;
        int32_t quads;
        bool whole;
    };
    const std::vector<Case> cases {
        { "no content rectangles: the whole stage", {}, 1, true },
        { "two content rectangles, one partly outside", { { 2, 10, 3, 9 }, { 40, 60, 20, 40 } }, 2, false },
        { "every rectangle outside the stage: the clear colour only", { { 60, 80, 0, 10 }, { -20, -2, 0, 5 } }, 0, false },
        { "a single empty rectangle: nothing", { SRECT::empty() }, 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.context->setContentRects(c.rects);
        s.context->present();
        EXPECT_EQ(s.context->quadsDrawn(), c.quads);
        const std::vector<uint32_t> frame = presented(s);
        ASSERT_EQ(frame.size(), size_t(kWidth) * kHeight);
        std::vector<SRECT> drawn = c.rects;
        for (SRECT& r : drawn)
            SRECT::intersect(r, r, source);
        EXPECT_EQ(mismatches(frame, [&](int32_t x, int32_t y) {
                      return c.whole || inside(drawn, x, y) ? patternAt(x, y) : kCleared;
                  }),
                  std::vector<std::string>());
    }
}

// A letterboxed stage of 24 x 32 in the 48 x 32 view: the whole stage is
// drawn into the middle whatever the content rectangles say, the strips
// beside it keep the clear colour.
TEST(DirectModeContext, LetterboxedStageFillsOnlyItsViewport)
{
    DirectStage s;
    ASSERT_NE(s.platform, nullptr);
    ASSERT_TRUE(s.context->initialize()) << glDriverLine();
    paintScreen(*s.context->getScreenSurface());
    const SRECT source { 0, 24, 0, 32 };
    coreplayer::ViewportRequest request;
    request.fullScreen = true;
    request.stageWidth = kWidth;
    request.stageHeight = kHeight;
    request.sourceRect = &source;
    s.context->setViewportRequest(request);
    s.context->setContentRects({ { 0, 4, 0, 4 } });
    s.context->present();
    EXPECT_EQ(s.context->quadsDrawn(), 1);
    const std::vector<uint32_t> frame = presented(s);
    ASSERT_EQ(frame.size(), size_t(kWidth) * kHeight);
    // The viewport is x 12 to 36; texel (x - 12, y) lands at (x, y).
    EXPECT_EQ(mismatches(frame, [&](int32_t x, int32_t y) {
                  return x >= 12 && x < 36 ? patternAt(x - 12, y) : kCleared;
              }),
              std::vector<std::string>());
}

TEST(DirectModeContext, ReleaseThenResizeGivesTheSameFrame)
{
    DirectStage s;
    ASSERT_NE(s.platform, nullptr);
    ASSERT_TRUE(s.context->initialize()) << glDriverLine();
    paintScreen(*s.context->getScreenSurface());
    s.context->present();
    const std::vector<uint32_t> before = presented(s);
    ASSERT_EQ(before.size(), size_t(kWidth) * kHeight);

    s.context->releaseGpu();
    EXPECT_EQ(s.context->getScreenSurface()->width(), 0) << "the released screen is 0 x 0";
    ASSERT_TRUE(s.context->initialize());
    EXPECT_EQ(s.displayHost.goingNotices, 1) << "the release, not the return, is a loss";
    EXPECT_TRUE(s.context->screenNeedsResize(kWidth, kHeight));
    ASSERT_TRUE(s.context->resizeScreen(kWidth, kHeight));
    LockablePixelStore* screen = s.context->getScreenSurface();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->width(), kWidth);
    EXPECT_FALSE(s.context->screenNeedsResize(kWidth, kHeight));
    // The display list draws the whole frame again.
    paintScreen(*screen);
    s.context->present();
    const std::vector<uint32_t> after = presented(s);
    EXPECT_EQ(mismatches(after, [&](int32_t x, int32_t y) { return before[size_t(y) * kWidth + size_t(x)]; }),
              std::vector<std::string>());
}

// The context takes only GL video planes of its own, at positions 0-3.
// A taken plane with a frame is drawn after the clear, and the screen is
// blended over it: clear screen pixels show the video, opaque ones are
// exact, and outside the plane the stage colour stays. Detached, it is
// drawn no more.
TEST(DirectModeContext, AttachedVideoPlaneShowsUnderTheScreen)
{
    DirectStage s;
    ASSERT_NE(s.platform, nullptr);
    ASSERT_TRUE(s.context->initialize()) << glDriverLine();
    DirectStage other;
    ASSERT_NE(other.platform, nullptr);
    ASSERT_TRUE(other.context->initialize()) << glDriverLine();
    std::unique_ptr<coreplayer::VideoPlane> foreign = other.context->createVideoPlane();
    s.context->makeCurrent();
    std::unique_ptr<coreplayer::VideoPlane> made = s.context->createVideoPlane();
    auto* plane = dynamic_cast<GLVideoPlane*>(made.get());
    ASSERT_NE(plane, nullptr);
    coreplayer::SoftwareVideoPlane software;

    EXPECT_EQ(s.context->maxVideoPlanes(), 4);
    struct Refused {
        const char* name;
        int32_t position;
        coreplayer::VideoPlane* plane;
    };
    for (const Refused& c : { Refused { "a software plane", 0, &software }, Refused { "another context's plane", 0, foreign.get() },
             Refused { "no plane", 0, nullptr }, Refused { "position -1", -1, plane }, Refused { "position 4", 4, plane } }) {
        EXPECT_FALSE(s.context->attachPlane(c.position, c.plane)) << c.name;
    }
    EXPECT_EQ(s.context->attachedVideoPlanes().count(), 0);

    constexpr uint32_t kVideo = 0xff20c080u;
    constexpr uint32_t kOpaque = 0xffe01030u;
    const SRECT video { 8, 40, 4, 28 };
    const SRECT opaque { 20, 30, 10, 20 };
    plane->setDestination(video);
    GLVideoFrame* frame = plane->createFrame(0, 16, 12);
    ASSERT_NE(frame, nullptr);
    frame->useRgba();
    std::vector<uint32_t> picture(16 * 12, kVideo);
    frame->lock(0);
    ASSERT_TRUE(frame->deliverRgb(reinterpret_cast<const uint8_t*>(picture.data()), 16 * 4, false));
    frame->unlock();
    plane->showFrame(frame);

    LockablePixelStore* screen = s.context->getScreenSurface();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->lock(nullptr, 0));
    for (int32_t y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(screen->getPixels() + intptr_t(y) * screen->getRowBytes());
        for (int32_t x = 0; x < kWidth; ++x)
            row[x] = x >= opaque.xmin && x < opaque.xmax && y >= opaque.ymin && y < opaque.ymax ? kOpaque : 0;
    }
    screen->unlock(false);

    ASSERT_TRUE(s.context->attachPlane(2, plane));
    ASSERT_TRUE(s.context->attachPlane(1, plane)) << "moved";
    EXPECT_EQ(s.context->attachedVideoPlanes().at(2), nullptr);
    EXPECT_EQ(s.context->attachedVideoPlanes().count(), 1);
    s.context->present();
    EXPECT_EQ(s.context->videoPlanesDrawn(), 1);
    const auto within = [](const SRECT& r, int32_t x, int32_t y) { return x >= r.xmin && x < r.xmax && y >= r.ymin && y < r.ymax; };
    const auto expected = [&](int32_t x, int32_t y) { return within(opaque, x, y) ? kOpaque : within(video, x, y) ? kVideo : kCleared; };
    EXPECT_EQ(mismatches(presented(s), expected), std::vector<std::string>());

    // The presented frame is the drawable's, the video in it (the screen
    // store is clear there); and a destination in the list's sub-samples
    // (begun with antialias factor 4) lands on the same pixels.
    for (int32_t factor : { 1, 4 }) {
        SCOPED_TRACE(factor);
        ASSERT_TRUE(s.context->begin(factor));
        plane->setDestination({ video.xmin * factor, video.xmax * factor, video.ymin * factor, video.ymax * factor });
        s.context->present();
        EXPECT_EQ(s.context->videoPlanesDrawn(), 1);
        LockablePixelStore* shown = s.context->presentedFrame();
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(shown, screen);
        ASSERT_TRUE(shown->lock(nullptr, 0));
        std::vector<uint32_t> words;
        for (int32_t y = 0; y < kHeight; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(shown->getPixels() + intptr_t(y) * shown->getRowBytes());
            words.insert(words.end(), row, row + kWidth);
        }
        shown->unlock(false);
        s.context->markStateDirty();
        EXPECT_EQ(mismatches(words, expected), std::vector<std::string>());
    }

    s.context->detachPlane(1);
    EXPECT_EQ(s.context->attachedVideoPlanes().count(), 0);
    s.context->present();
    EXPECT_EQ(s.context->videoPlanesDrawn(), 0);
}

} // namespace
} // namespace render::testing
