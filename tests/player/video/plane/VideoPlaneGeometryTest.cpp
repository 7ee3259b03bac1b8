// Where a plane's frame is drawn and which part of it: crop, zoom and pan,
// the view's clip, the full-screen fit, and when the stored placement is
// reported changed; its colour settings.
#include "media/video/codecs/yuv/YuvColourMatrix.h"
#include "player/video/plane/VideoPlane.h"

#include <gtest/gtest.h>

#include <cstring>

namespace coreplayer {
namespace {

using render::SRECT;

// A view whose bounds the test sets.
struct TestView final : VideoPlaneViewClient {
    // SRECT order is xmin, xmax, ymin, ymax. clip serves as the clip in full screen and content in
    // a window, so a test may empty one of them to show which is read.
    SRECT clip { 0, 640, 0, 480 };
    SRECT content { 0, 640, 0, 480 };
    int32_t offsetX = 0, offsetY = 0;
    bool fullScreen = false;
    bool gpu = false;
    SRECT stage { 0, 640, 0, 480 };

    void viewBounds(int32_t& ox, int32_t& oy, SRECT& c) override
    {
        ox = offsetX;
        oy = offsetY;
        c = clip;
    }
    bool isFullScreen() override { return fullScreen; }
    void contentBounds(SRECT& c) override { c = content; }
    SRECT stageRect() override { return stage; }
    bool hasGpuContext() override { return gpu; }
};

class TestPlane final : public VideoPlane {
public:
    // Read through placementFlags() at each placement, so a test can change it between two calls
    // on the same plane.
    uint32_t flags = 0;
    // Counts the geometryChanged() calls, the sign that an update found something to report.
    int32_t changes = 0;
    void setSize(int32_t w, int32_t h) { adoptSourceSize(w, h); }

protected:
    uint32_t placementFlags() const override { return flags; }
    void geometryChanged() override { ++changes; }
};

// The two rectangles mean something only when placed is true, so tests compare them in that case
// alone.
struct Placed {
    bool placed;
    SRECT destination;
    SRECT window;
};

// Mode 1 scales the viewport with the fitted stage in full screen. The one other mode used here,
// 0, takes the stage's own size.
Placed place(TestPlane& plane, int32_t fitMode = 1)
{
    Placed out { false, {}, {} };
    out.placed = plane.computePlacement(out.destination, out.window, fitMode);
    return out;
}

TEST(VideoPlaneGeometry, SourceWindowFromCropZoomAndPan)
{
    struct Case {
        const char* name;
        // The borders run left, top, right, bottom: { 4, 2, 8, 6 } on 64 x 48 leaves columns 4 to
        // 56 and rows 2 to 42.
        VideoCropBorders crop;
        // Zoom is held between 1 and 8 and pan between -1 and 1. The window is the cropped frame
        // divided by the zoom and centred, then moved by pan times the free margin. Crop 4 left
        // and right leaves 56 columns, zoom 2 shows 28 of them from column 18, and pan 1 adds the
        // margin of 14, giving 32 to 60.
        double zoomX, zoomY, panX, panY;
        SRECT window;
    } cases[] = {
        { "whole frame", {}, 1, 1, 0, 0, { 0, 64, 0, 48 } },
        { "crop borders", { 4, 2, 8, 6 }, 1, 1, 0, 0, { 4, 56, 2, 42 } },
        { "zoom 2 centred", {}, 2, 2, 0, 0, { 16, 48, 12, 36 } },
        { "zoom 8", {}, 8, 8, 0, 0, { 28, 36, 21, 27 } },
        { "zoom 16 shows what zoom 8 shows", {}, 16, 16, 0, 0, { 28, 36, 21, 27 } },
        { "zoom below 1 counts as 1", {}, 0.25, 0.5, 0, 0, { 0, 64, 0, 48 } },
        { "pan (1, 1) at zoom 2: bottom-right half", {}, 2, 2, 1, 1, { 32, 64, 24, 48 } },
        { "pan (-1, -1) at zoom 2: top-left half", {}, 2, 2, -1, -1, { 0, 32, 0, 24 } },
        { "pan beyond 1 counts as 1", {}, 2, 2, 5, -7, { 32, 64, 0, 24 } },
        { "pan ignored at zoom 1", {}, 1, 1, 1, 1, { 0, 64, 0, 48 } },
        { "pan within the cropped frame", { 4, 0, 4, 0 }, 2, 1, 1, 0, { 32, 60, 0, 48 } },
    };
    TestView view;
    for (const Case& c : cases) {
        TestPlane plane;
        plane.setViewClient(&view);
        plane.setSize(64, 48);
        plane.setViewport({ 0, 320, 0, 240 });
        plane.setCropBorders(c.crop);
        plane.setZoomAndPan(c.zoomX, c.zoomY, c.panX, c.panY);
        Placed got = place(plane);
        EXPECT_TRUE(got.placed) << c.name;
        EXPECT_EQ(got.window, c.window) << c.name;
        // Crop, zoom and pan choose the part of the frame and leave the drawn area alone.
        EXPECT_EQ(got.destination, (SRECT { 0, 320, 0, 240 })) << c.name;
    }
}

TEST(VideoPlaneGeometry, DestinationAgainstTheClip)
{
    struct Case {
        const char* name;
        uint32_t flags;
        SRECT viewport;
        // The edges are not alike: a viewport that starts at the clip's xmax of 640 still counts
        // as placed, one that ends at its xmin of 0 does not.
        bool placed;
        SRECT destination;
        // Cutting the destination cuts the source in proportion. A viewport from -320 to 320 loses
        // its left half, so the window starts at column 32 of 64. A flip mirrors rows in the
        // view's 480: 10 to 60 becomes 420 to 470.
        SRECT window;
    } cases[] = {
        { "touching the right edge from inside", 0, { 640, 700, 0, 100 }, true, { 640, 700, 0, 100 }, { 0, 64, 0, 48 } },
        { "starting at xmax + 1", 0, { 641, 700, 0, 100 }, false, {}, {} },
        { "ending on the left edge", 0, { -100, 0, 0, 100 }, false, {}, {} },
        { "ending above row 1", 0, { 0, 100, -50, 0 }, false, {}, {} },
        { "starting below the bottom", 0, { 0, 100, 481, 500 }, false, {}, {} },
        { "clipped left and top", VideoPlane::kClipToView, { -320, 320, -240, 240 }, true, { 0, 320, 0, 240 },
          { 32, 64, 24, 48 } },
        { "clipped right and bottom", VideoPlane::kClipToView, { 320, 960, 240, 720 }, true, { 320, 640, 240, 480 },
          { 0, 32, 0, 24 } },
        { "flipped", VideoPlane::kFlipVertically, { 0, 100, 10, 60 }, true, { 0, 100, 420, 470 }, { 0, 64, 0, 48 } },
    };
    TestView view;
    for (const Case& c : cases) {
        TestPlane plane;
        plane.flags = c.flags;
        plane.setViewClient(&view);
        plane.setSize(64, 48);
        plane.setViewport(c.viewport);
        Placed got = place(plane);
        EXPECT_EQ(got.placed, c.placed) << c.name;
        if (!c.placed)
            continue;
        EXPECT_EQ(got.destination, c.destination) << c.name;
        EXPECT_EQ(got.window, c.window) << c.name;
    }
}

TEST(VideoPlaneGeometry, ViewOffsetsFullScreenFitAndUnplaceableStates)
{
    TestView view;
    TestPlane plane;
    plane.setSize(64, 48);
    plane.setViewport({ 0, 320, 0, 240 });
    EXPECT_FALSE(place(plane).placed) << "no view";
    plane.setViewClient(&view);
    // Generation -1 blocks placement even with a view and a viewport set. A plane whose generation
    // was never set does place, as the tests above show.
    plane.setFrameGeneration(-1);
    EXPECT_FALSE(place(plane).placed) << "generation -1";
    plane.setFrameGeneration(3);

    // Windowed: the content bounds are the clip and the offset is dropped.
    view.offsetX = 7;
    view.offsetY = 9;
    view.clip = {};
    // The clip is empty and the offset is 7, 9, yet the viewport comes back unchanged, so neither
    // was used.
    EXPECT_EQ(place(plane).destination, (SRECT { 0, 320, 0, 240 }));
    view.content = {};
    EXPECT_FALSE(place(plane).placed) << "an off-screen view places nothing";

    // Full screen: the 640 x 480 stage fitted into 1000 x 600 is 800 x 600
    // centred, the clip moved to the origin, the offset less its corner.
    view.fullScreen = true;
    view.clip = { 100, 1100, 50, 650 };
    Placed got = place(plane);
    ASSERT_TRUE(got.placed);
    // The fit scales by 600 / 480 = 1.25 and leaves (1000 - 800) / 2 = 100 at the left. The
    // viewport's 320 x 240 becomes 400 x 300 from column 100. The offset is 7 - 100 = -93 and 9 -
    // 50 = -41.
    EXPECT_EQ(got.destination, (SRECT { 100 - 93, 500 - 93, 0 - 41, 300 - 41 }));
    EXPECT_EQ(plane.clipRect(), (SRECT { 0, 1000, 0, 600 }));
    got = place(plane, 0);
    // The corner is the fitted one, 100 and 0, but the size is the stage's 640 x 480.
    EXPECT_EQ(got.destination, (SRECT { 100 - 93, 740 - 93, 0 - 41, 480 - 41 })) << "other fit: the stage's size";

    plane.flags = VideoPlane::kKeepViewport;
    // With this flag the viewport is not scaled or centred. It still moves by the offset.
    EXPECT_EQ(place(plane).destination, (SRECT { 0 - 93, 320 - 93, 0 - 41, 240 - 41 }));
    plane.flags = 0;
    view.gpu = true;
    EXPECT_EQ(place(plane).destination, (SRECT { 0 - 93, 320 - 93, 0 - 41, 240 - 41 })) << "no fit with a GPU context";

    SRECT fitted;
    view.gpu = false;
    // The scale is 1 here, so 960 - 480 rows are left over and half of them, 240, go above.
    ASSERT_TRUE(plane.fitStageInView({ 0, 640, 0, 960 }, fitted));
    EXPECT_EQ(fitted, (SRECT { 0, 640, 240, 720 })) << "narrow view: full width, centred vertically";
    view.stage = {};
    EXPECT_FALSE(plane.fitStageInView({ 0, 640, 0, 960 }, fitted));

    plane.setSize(0, 0);
    EXPECT_FALSE(place(plane).placed) << "an empty source window";
}

TEST(VideoPlaneGeometry, UpdateReportsOnlyChanges)
{
    TestView view;
    TestPlane plane;
    plane.setViewClient(&view);
    plane.setSize(64, 48);
    plane.setViewport({ 0, 320, 0, 240 });
    // The first update reports a change without being forced, because nothing was stored before
    // it.
    plane.updateGeometry(false);
    ASSERT_EQ(plane.changes, 1);
    EXPECT_TRUE(plane.placed());
    EXPECT_EQ(plane.sourceWindow(), (SRECT { 0, 64, 0, 48 }));

    plane.updateGeometry(false);
    EXPECT_EQ(plane.changes, 1) << "unchanged: nothing called";
    plane.updateGeometry(true);
    EXPECT_EQ(plane.changes, 2) << "forced";

    plane.setZoomAndPan(2, 2, 0, 0);
    plane.updateGeometry(false);
    EXPECT_EQ(plane.changes, 3) << "a new source window";
    plane.setFrameGeneration(1);
    plane.updateGeometry(false);
    EXPECT_EQ(plane.changes, 4) << "a new frame generation";
    // The content ends at 100 while the viewport starts at 200. Going from placed to not placed
    // counts as a change too.
    view.content = { 0, 100, 0, 100 };
    plane.setViewport({ 200, 320, 0, 240 });
    plane.updateGeometry(false);
    EXPECT_EQ(plane.changes, 5) << "now outside the clip";
    EXPECT_FALSE(plane.placed());
    // The size is the one already set and the plane stays unplaced, yet setting it marks the plane
    // dirty and the next update reports.
    plane.setSize(64, 48);
    plane.updateGeometry(false);
    EXPECT_EQ(plane.changes, 6) << "marked dirty by a size change";
}

TEST(VideoPlaneColour, FrameSourceCodesColourSpacesAndPixelFormats)
{
    struct Case {
        // Adding 16 to a type does not change its code: 1 and 17 both give 1. Types outside the
        // known ones give 255, which differs from the -1 of a plane that has had no source yet.
        int32_t type, code;
    } cases[] = { { 0, 0 }, { 1, 1 }, { 3, 3 }, { 16, 0 }, { 17, 1 }, { 19, 3 }, { 4, 255 }, { 5, 255 }, { 20, 255 },
                  { -1, 255 }, { 21, 255 } };
    TestPlane plane;
    int32_t code = 0;
    bool range = false;
    plane.getColorInfo(code, range);
    EXPECT_EQ(code, -1);
    const float matrix[9] = { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    for (const Case& c : cases) {
        // The black level decides the range: 16 reads back as not full, 0 as full. A null matrix,
        // used further down, leaves zeros.
        plane.setFrameSource(matrix, 16, c.type);
        plane.getColorInfo(code, range);
        EXPECT_EQ(code, c.code) << "type " << c.type;
        EXPECT_FALSE(range);
    }
    EXPECT_EQ(plane.colourMatrix()[8], 9.0f);
    plane.setFrameSource(nullptr, 0, 1);
    plane.getColorInfo(code, range);
    EXPECT_TRUE(range);
    EXPECT_EQ(plane.colourMatrix()[0], 0.0f);

    float expected[9];
    for (bool full : { false, true }) {
        ASSERT_TRUE(plane.setColorSpace(1, full));
        plane.getColorInfo(code, range);
        EXPECT_EQ(code, 1);
        EXPECT_EQ(range, full);
        EXPECT_EQ(plane.blackLevel(), full ? 0.0f : 16.0f);
        media::video::displayColourMatrix(1, full, expected);
        // Compared byte for byte, which is fair because the plane's matrix should be the very
        // output of the same function.
        EXPECT_EQ(0, std::memcmp(expected, plane.colourMatrix(), sizeof expected));
    }

    // Even requests give the plain format, odd ones the same plus 16: request 5 is 2 + 16 = 18.
    // The loop also tries one request beyond each end.
    const int32_t formats[8] = { 0, 16, 1, 17, 2, 18, 3, 19 };
    for (int32_t request = -1; request <= 8; ++request) {
        // No request maps to -5, so a call that succeeds without writing the format is caught.
        int32_t format = -5;
        const bool ok = VideoPlane::pixelFormatFor(request, format);
        EXPECT_EQ(ok, request >= 0 && request <= 7) << request;
        if (ok) {
            EXPECT_EQ(format, formats[request]) << request;
        }
    }
}

} // namespace
} // namespace coreplayer
