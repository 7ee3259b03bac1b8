// The plane a 3D context presents through in direct mode: the screen bands
// around its viewport cleared before the first draw after a present, the
// viewport in GL's orientation, the draws-itself flag, the back-buffer
// rule, the read-back into a store, and a present that lays the 2-D frame
// over what a test 3D context drew, and over what the GL back end's
// context cleared through either back-buffer route.

#include "platform/eagl/GlFunctions.h"
#include "render/3d/core/DisposedRenderContext3D.h"
#include "render/3d/gl/GLRenderContext3D.h"
#include "render/3d/gl/GLRenderTarget3D.h"
#include "tests/render/3d/gl/Quad3D.h"
#include "render/gpu/display/Stage3DPlane.h"
#include "tests/render/gpu/display/GlModeStage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace render::testing {
namespace {

using eagl::gl;

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr uint32_t kStageColor = 0x30a050;
constexpr uint32_t kMark = 0xffc02040;

struct Stage3DStage : GlModeStage<DirectModeDisplayContext> {
    Stage3DStage() : GlModeStage(kWidth, kHeight, kStageColor) { }
};

// What the GL back end of a 3D context does with the plane each frame:
// bind the screen, get ready, clear its viewport to a colour, present.
struct TestContext3D {
    explicit TestContext3D(Stage3DPlane& p) : plane(p) { }
    bool drawFrame(uint32_t argb)
    {
        bool touched = false;
        if (!plane.bindScreen() || !plane.prepareDraw(true, touched))
            return false;
        const SRECT& d = plane.destination();
        const eagl::GlFunctions& g = gl();
        g.glViewport(plane.viewportX(), plane.viewportY(), d.xmax - d.xmin, d.ymax - d.ymin);
        g.glScissor(plane.viewportX(), plane.viewportY(), d.xmax - d.xmin, d.ymax - d.ymin);
        g.glEnable(GL_SCISSOR_TEST);
        fill(argb);
        g.glDisable(GL_SCISSOR_TEST);
        return plane.present();
    }
    static void fill(uint32_t argb)
    {
        gl().glClearColor(float((argb >> 16) & 0xff) / 255, float((argb >> 8) & 0xff) / 255, float(argb & 0xff) / 255, 1);
        gl().glClear(GL_COLOR_BUFFER_BIT);
    }
    Stage3DPlane& plane;
    DisposedRenderContext3D handle;
};

// The framebuffer bound now, as GL names it.
uint32_t boundFramebuffer()
{
    GLint name = 0;
    gl().glGetIntegerv(GL_FRAMEBUFFER_BINDING, &name);
    return uint32_t(name);
}

// A framebuffer's pixel at screen (x, y), y from the top: the one the
// screen binds (an off-screen target when the context uses one) or the
// drawable a present resolves into.
struct Drawable {
    Drawable(Stage3DStage& s, uint32_t framebuffer)
        : store(readFramebuffer(s.globalsLock, framebuffer, kWidth, kHeight))
    {
        s.context->markStateDirty();
        locked = store && store->lock(nullptr, 0);
    }
    ~Drawable()
    {
        if (locked)
            store->unlock(false);
    }
    uint32_t at(int32_t x, int32_t y) const
    {
        return reinterpret_cast<const uint32_t*>(store->getPixels() + size_t(kHeight - 1 - y) * store->getRowBytes())[x];
    }
    std::unique_ptr<CpuPixelStore> store;
    bool locked = false;
};

template<typename Expected>
std::vector<std::string> mismatches(const Drawable& drawable, Expected expected)
{
    std::vector<std::string> found;
    for (int32_t y = 0; y < kHeight && found.size() < 4; ++y)
        for (int32_t x = 0; x < kWidth && found.size() < 4; ++x)
            if (drawable.at(x, y) != expected(x, y)) {
                char text[64];
                std::snprintf(text, sizeof text, "%d,%d=%08X/%08X", x, y, drawable.at(x, y), expected(x, y));
                found.emplace_back(text);
            }
    return found;
}

// A premultiplied pixel of alpha 0x80 over an opaque one, as the software
// compositor blends it.
uint32_t blendOver(uint32_t half, uint32_t under)
{
    uint32_t out = 0xff000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t src = (half >> shift) & 0xff;
        const uint32_t dst = (under >> shift) & 0xff;
        out |= std::min<uint32_t>(255, src + (dst * (255 - 0x80) + 127) / 255) << shift;
    }
    return out;
}

// The 2-D frame the presents lay over the 3D image: rows 100 to 119 of the
// screen store, opaque left of x 300 and half covered right of it, the
// rest clear.
bool paintTwoDimensionalFrame(Stage3DStage& s, uint32_t opaque, uint32_t half)
{
    LockablePixelStore* screen = s.context->getScreenSurface();
    if (!screen || !screen->lock(nullptr, 0))
        return false;
    for (int32_t y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(screen->getPixels() + size_t(y) * screen->getRowBytes());
        for (int32_t x = 0; x < kWidth; ++x)
            row[x] = y >= 100 && y < 120 ? (x < 300 ? opaque : half) : 0;
    }
    screen->unlock(false);
    return true;
}

class Stage3DPlaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(s.platform, nullptr);
        ASSERT_TRUE(s.context->initialize()) << glDriverLine();
        plane.setDestination({ 100, 500, 50, 350 });
        plane.setSize(400, 300);
    }
    Stage3DStage s;
    Stage3DPlane plane { *s.context, 0 };
    TestContext3D context3D { plane };
    // Whether a prepareDraw drew into the screen itself.
    bool touched = false;
};

// Viewport {100, 500, 50, 350} on 800 x 600: viewportY is 250, and the
// first prepareDraw after a present clears exactly the four bands around
// it to the stage colour; the next one clears nothing.
TEST_F(Stage3DPlaneTest, FirstDrawAfterAPresentClearsTheBandsAroundTheViewport)
{
    EXPECT_EQ(plane.viewportX(), 100);
    EXPECT_EQ(plane.viewportY(), 250);
    EXPECT_FALSE(plane.prepareDraw(false, touched)) << "no 3D context yet";
    EXPECT_FALSE(plane.present());
    ASSERT_TRUE(plane.attachContext(&context3D.handle));
    ASSERT_TRUE(plane.present());
    EXPECT_TRUE(plane.needsBorderClear());
    EXPECT_TRUE(plane.hasContent());
    EXPECT_EQ(plane.source(), (SRECT { 0, 400, 0, 300 }));

    ASSERT_TRUE(plane.bindScreen());
    const uint32_t screen = boundFramebuffer();
    TestContext3D::fill(kMark);
    ASSERT_TRUE(plane.prepareDraw(false, touched));
    EXPECT_TRUE(touched) << "the bands were cleared";
    touched = false;
    {
        const Drawable drawable(s, screen);
        ASSERT_TRUE(drawable.locked);
        const auto expected = [](int32_t x, int32_t y) {
            return x >= 100 && x < 500 && y >= 50 && y < 350 ? kMark : 0xff000000u | kStageColor;
        };
        EXPECT_EQ(mismatches(drawable, expected), std::vector<std::string> {});
    }
    ASSERT_TRUE(plane.bindScreen());
    TestContext3D::fill(kMark);
    ASSERT_TRUE(plane.prepareDraw(false, touched));
    EXPECT_FALSE(touched);
    const Drawable again(s, screen);
    EXPECT_EQ(mismatches(again, [](int32_t, int32_t) { return kMark; }), std::vector<std::string> {}) << "cleared twice";
}

// Draws itself only with a destination that is not empty either way; the
// back-buffer rule, when the player has one, decides the flag too.
TEST_F(Stage3DPlaneTest, DrawsItselfOnlyWithANonEmptyDestination)
{
    struct Case {
        SRECT destination;
        bool drawsItself;
    };
    const Case cases[] = {
        { { 100, 500, 50, 350 }, true },
        { { 100, 100, 50, 350 }, false },
        { { 100, 500, 350, 350 }, false },
        { { 500, 100, 50, 350 }, false },
    };
    for (const Case& c : cases) {
        plane.setDestination(c.destination);
        plane.updateDrawsItself();
        EXPECT_EQ(s.context->stage3DDrawsItself(), c.drawsItself) << c.destination.xmin << "," << c.destination.xmax;
    }
    EXPECT_TRUE(plane.configureBackBuffer(7, false));
    EXPECT_EQ(plane.backBufferValue(), 7);
    EXPECT_TRUE(s.context->stage3DDrawsItself());
    plane.setRequiredDepthAndStencil(true);
    EXPECT_FALSE(plane.configureBackBuffer(8, false));
    EXPECT_FALSE(s.context->stage3DDrawsItself());
    EXPECT_TRUE(plane.configureBackBuffer(8, true));
    plane.detach();
    EXPECT_FALSE(s.context->stage3DDrawsItself());
}

// Writes row r of what it reads with the byte r + 1 (GL's bottom row first).
struct RowReader final : BackBufferReader {
    bool readPixels(uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes, bool opaqueStore) override
    {
        opaque = opaqueStore;
        for (int32_t y = 0; y < height; ++y)
            std::fill(pixels + size_t(y) * rowBytes, pixels + size_t(y) * rowBytes + size_t(width) * 4, uint8_t(y + 1));
        ++reads;
        return true;
    }
    bool opaque = false;
    int32_t reads = 0;
};

// Only 32-bit stores are read into, the rows turned top first.
TEST_F(Stage3DPlaneTest, ReadBackTakesThirtyTwoBitStoresOnly)
{
    RowReader reader;
    CpuPixelStore argb(s.globalsLock, 4, 3, kStoreArgb);
    EXPECT_FALSE(plane.readBack(reader, argb)) << "no 3D context";
    ASSERT_TRUE(plane.attachContext(&context3D.handle));
    CpuPixelStore sixteenBit(s.globalsLock, 4, 3, 0);
    EXPECT_FALSE(plane.readBack(reader, sixteenBit));
    EXPECT_EQ(reader.reads, 0);
    ASSERT_TRUE(plane.readBack(reader, argb));
    EXPECT_FALSE(reader.opaque);
    ASSERT_TRUE(argb.lock(nullptr, 0));
    for (int32_t y = 0; y < 3; ++y)
        EXPECT_EQ(argb.getPixels()[size_t(y) * argb.getRowBytes()], 3 - y) << "row " << y;
    argb.unlock(false);
    CpuPixelStore opaque(s.globalsLock, 4, 3, kStoreArgbOpaque);
    ASSERT_TRUE(plane.readBack(reader, opaque));
    EXPECT_TRUE(reader.opaque);
    plane.dispose();
    EXPECT_FALSE(plane.readBack(reader, argb));
    EXPECT_FALSE(plane.prepareDraw(false, touched));
}

// The 2-D frame is blended over the 3D image: where the frame is clear the
// 3D colour shows exactly, where it is opaque its own colour, half-covered
// pixels are the premultiplied blend; outside the viewport the bands show
// the stage colour. The display context's own present does nothing while
// the plane draws itself.
TEST_F(Stage3DPlaneTest, PresentLaysTheTwoDimensionalFrameOverTheThreeDimensionalImage)
{
    constexpr uint32_t k3D = 0xff2060a0;
    constexpr uint32_t kOpaque = 0xffe0c010;
    constexpr uint32_t kHalf = 0x80400000;   // premultiplied: red 0x40 at alpha 0x80
    ASSERT_TRUE(paintTwoDimensionalFrame(s, kOpaque, kHalf));

    ASSERT_TRUE(plane.attachContext(&context3D.handle));
    plane.updateDrawsItself();
    // The first frame clears the bands after the attach's compose; the
    // second one is the frame checked.
    ASSERT_TRUE(context3D.drawFrame(k3D));
    ASSERT_TRUE(context3D.drawFrame(k3D));
    s.context->present();
    const Drawable drawable(s, s.platform->windowFramebuffer());
    ASSERT_TRUE(drawable.locked);
    int32_t worstHalf = 0;
    const auto expected = [&](int32_t x, int32_t y) -> uint32_t {
        const bool inside = x >= 100 && x < 500 && y >= 50 && y < 350;
        const uint32_t under = inside ? k3D : 0xff000000u | kStageColor;
        if (y >= 100 && y < 120 && x < 300)
            return kOpaque;
        if (y >= 100 && y < 120) {
            const uint32_t got = drawable.at(x, y);
            const uint32_t want = blendOver(kHalf, under);
            for (int shift = 0; shift < 24; shift += 8)
                worstHalf = std::max(worstHalf, std::abs(int32_t((got >> shift) & 0xff) - int32_t((want >> shift) & 0xff)));
            return got;
        }
        return under;
    };
    EXPECT_EQ(mismatches(drawable, expected), std::vector<std::string> {});
    EXPECT_LE(worstHalf, 1) << "the half-covered pixels";
}

} // namespace
} // namespace render::testing

namespace render::testing {
namespace {

// The GL back end's context cleared to a colour, with a scissored quad in
// its top-left quarter, under the same 2-D frame, presented through either
// back-buffer route (the screen framebuffer, or a back buffer of its own
// that is drawn upside down and turned at present): both give the frame
// the software compositor gives for that 2-D frame over the 3D picture
// inside the viewport and the stage colour outside, within 1. The viewport
// is where the context was placed last (a move between the two frames
// leaves nothing at the old place), or the stage's origin unplaced.
TEST(Stage3DPlaneRoutes, AClearedContextUnderTheTwoDimensionalFrameMatchesTheSoftwareComposite)
{
    constexpr uint32_t k3D = 0xff2060a0;
    constexpr uint32_t kOpaque = 0xffe0c010;
    constexpr uint32_t kHalf = 0x80400000;
    constexpr uint32_t kQuad = 0xffc04010;
    struct Placement {
        bool placed;
        int32_t x, y;
    };
    const struct {
        Placement first, second;
    } cases[] = { { { false, 0, 0 }, { false, 0, 0 } },
                  { { true, 100, 50 }, { true, 100, 50 } },
                  { { true, 0, 0 }, { true, 100, 50 } },
                  { { true, 300, 200 }, { true, 100, 50 } } };
    FloatTriple unit;
    unit.set(1, 1);
    for (const auto& c : cases)
        for (const bool onScreen : { false, true }) {
            const int32_t x0 = c.second.x, y0 = c.second.y;
            const auto composite = [&](int32_t x, int32_t y) -> uint32_t {
                const bool inside = x >= x0 && x < x0 + 400 && y >= y0 && y < y0 + 300;
                const bool quad = x >= x0 && x < x0 + 200 && y >= y0 && y < y0 + 150;
                const uint32_t under = quad ? kQuad : inside ? k3D : 0xff000000u | kStageColor;
                if (y >= 100 && y < 120 && x < 300)
                    return kOpaque;
                return y < 100 || y >= 120 ? under : blendOver(kHalf, under);
            };
            const std::string label = "on screen " + std::to_string(onScreen) + " from " + std::to_string(c.first.x) + ","
                + std::to_string(c.first.y) + " to " + std::to_string(x0) + "," + std::to_string(y0);
            Stage3DStage s;
            ASSERT_NE(s.platform, nullptr);
            ASSERT_TRUE(s.context->initialize()) << glDriverLine();
            ASSERT_TRUE(paintTwoDimensionalFrame(s, kOpaque, kHalf));
            Stage3DPlane plane(*s.context, 0);
            plane.setDrawsOnScreen(onScreen);
            {
                GLRenderContext3D context(plane, -1);
                const auto place = [&](const Placement& p) {
                    if (p.placed)
                        context.placeOnDevice(p.x, p.y, p.x + 400, p.y + 300);
                };
                place(c.first);
                ASSERT_TRUE(context.initialize());
                ASSERT_TRUE(context.configureBackBuffer(400, 300, 0, false, unit));
                // A quad of the second colour over the whole back buffer, cut
                // to its top-left quarter by the scissor (whose origin is the
                // back buffer's top-left corner in either route).
                test::KeptResources3D kept;
                test::Quad3D quad;
                ASSERT_TRUE(quad.make(context, kept));
                const float colour[] = { float(0xc0) / 255, float(0x40) / 255, float(0x10) / 255, 1 };
                ASSERT_TRUE(context.setConstantsFromFloats(1, colour, 0, 1, nullptr));
                ASSERT_TRUE(context.setScissor(0, 0, 200, 150));
                // Two frames: the first follows the attach's compose.
                for (int frame = 0; frame < 2; ++frame) {
                    if (frame == 1)
                        place(c.second);
                    ASSERT_TRUE(context.clear(float(0x20) / 255, float(0x60) / 255, float(0xa0) / 255, 1, 0, 1, 1, false));
                    ASSERT_TRUE(context.drawTriangles(quad.indices, 2, 0, false, 0, false));
                    ASSERT_TRUE(context.presentToPlane()) << label;
                    context.afterPresent();
                }
                EXPECT_EQ(context.backBuffer()->onScreen(), onScreen);
                EXPECT_EQ(plane.destination().xmin, x0) << label;
                EXPECT_EQ(plane.destination().ymin, y0) << label;
                s.context->present();
                const Drawable drawable(s, s.platform->windowFramebuffer());
                ASSERT_TRUE(drawable.locked);
                int32_t worst = 0;
                std::string where;
                for (int32_t y = 0; y < kHeight; ++y)
                    for (int32_t x = 0; x < kWidth; ++x)
                        for (int shift = 0; shift < 24; shift += 8) {
                            const int32_t d = std::abs(int32_t((drawable.at(x, y) >> shift) & 0xff)
                                                       - int32_t((composite(x, y) >> shift) & 0xff));
                            if (d > worst) {
                                worst = d;
                                where = std::to_string(x) + "," + std::to_string(y);
                            }
                        }
                EXPECT_LE(worst, 1) << label << " at " << where;
            }
            EXPECT_FALSE(plane.present()) << "the context detached at its end";
        }
}

} // namespace
} // namespace render::testing

namespace render::testing {
namespace {

// The display context letting go of its GL objects loses the attached 3D
// context: its work fails from then on, and it may outlive the display
// context itself.
TEST(Stage3DPlaneLoss, TheDisplayContextsReleaseLosesTheContextWhichMayOutliveIt)
{
    Stage3DStage s;
    ASSERT_NE(s.platform, nullptr);
    ASSERT_TRUE(s.context->initialize()) << glDriverLine();
    Stage3DPlane plane(*s.context, 0);
    plane.setDrawsOnScreen(false);
    FloatTriple unit;
    unit.set(1, 1);
    auto context = std::make_unique<GLRenderContext3D>(plane, -1);
    ASSERT_TRUE(context->initialize());
    ASSERT_TRUE(context->configureBackBuffer(64, 64, 0, true, unit));
    ASSERT_TRUE(context->clear(0, 0, 0, 1, 0, 1, 7, false));
    EXPECT_FALSE(context->isContextLost());
    s.context->releaseGpu();
    EXPECT_TRUE(context->isContextLost());
    EXPECT_FALSE(context->clear(0, 0, 0, 1, 0, 1, 7, false));
    EXPECT_FALSE(context->presentToPlane());
    std::string info;
    context->driverInfo(info);
    EXPECT_EQ(info, "OpenGL (Context Failed)");
    s.context.reset();
    EXPECT_TRUE(context->isContextLost());
    context.reset();
}

} // namespace
} // namespace render::testing
