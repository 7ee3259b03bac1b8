// The shell's GL window on a virtual X server (run by
// tests/render/gpu/window/window-present.sh under Xvfb, whose 1024x768
// screen the phone's stage does not fit): a GL context presents a picture
// into it through the window present, and the window read back through X11
// shows the picture where the software window shows it — scaled to fit
// the screen and centred on black, by whole multiples or by the exact
// fraction —, the pictures shown before the first frame (the launch image)
// and none after it, and the picture turned in a window turned with it.

#include "base/SpinLock.h"
#include "platform/eagl/EaglContext.h"
#include "platform/eagl/GlFunctions.h"
#include "platform/eagl/WindowPlacement.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "shell/view/GlWindowOverlay.h"
#include "shell/view/ShellWindow.h"

// Before the X11 headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace shell {
namespace {

using Colour = std::function<uint32_t(int32_t x, int32_t y)>;

// Each pixel a colour of its own (for whole multiples: every window pixel
// names the picture pixel it shows); never black.
uint32_t namedColour(int32_t x, int32_t y) { return 0xff800000u | uint32_t(x & 0x7ff) << 12 | uint32_t(y & 0xfff); }

// A smooth picture (for the blended fraction: a window pixel is the
// gradient where it samples the picture); never black.
Colour gradient(int32_t width, int32_t height)
{
    return [=](int32_t x, int32_t y) {
        return 0xff000080u | uint32_t(32 + x * 191 / std::max(1, width - 1)) << 16 | uint32_t(32 + y * 191 / std::max(1, height - 1)) << 8;
    };
}

// A picture as a CPU store (what show and showScreen are handed).
std::unique_ptr<render::CpuPixelStore> storeOf(base::SpinLock& lock, int32_t width, int32_t height, const Colour& colour)
{
    auto store = std::make_unique<render::CpuPixelStore>(lock, width, height, render::kStoreArgbOpaque);
    if (!store->lock(nullptr, 0))
        return nullptr;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t c = colour(x, y);
            std::memcpy(store->getPixels() + int64_t(y) * store->getRowBytes() + x * 4, &c, 4);
        }
    store->unlock(false);
    return store;
}

// The window's pixels as X has them, 0xRRGGBB, rows from the top; its size
// in width and height.
std::vector<uint32_t> windowPixels(const ShellWindow& window, int32_t& width, int32_t& height)
{
    for (int i = 0; i < 5; ++i) {
        SDL_PumpEvents();
        SDL_Delay(10);
    }
    auto* x11 = static_cast<Display*>(window.glWindow()->nativeDisplay);
    const ::Window native = window.glWindow()->nativeWindow;
    XSync(x11, False);
    XWindowAttributes attributes {};
    XGetWindowAttributes(x11, native, &attributes);
    width = attributes.width;
    height = attributes.height;
    std::vector<uint32_t> pixels;
    XImage* image = XGetImage(x11, native, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    pixels.resize(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels[size_t(y) * width + x] = uint32_t(XGetPixel(image, x, y)) & 0xffffff;
    XDestroyImage(image);
    return pixels;
}

// A GL context on the window's display and a framebuffer holding a
// picture, its top row at the top as the stage's drawable has it.
class GlPicture {
public:
    explicit GlPicture(const ShellWindow& window, eagl::EaglContext::WindowPresent how = eagl::EaglContext::WindowPresent::Blit)
    {
        m_context = eagl::EaglContext::createForWindow(*window.glWindow(), m_error);
        if (m_context)
            m_context->setWindowPresent(how);
    }
    ~GlPicture()
    {
        if (m_context && m_context->makeCurrent()) {
            eagl::gl().glDeleteFramebuffers(1, &m_framebuffer);
            eagl::gl().glDeleteTextures(1, &m_texture);
        }
    }
    GlPicture(const GlPicture&) = delete;
    GlPicture& operator=(const GlPicture&) = delete;

    const std::string& error() const { return m_error; }
    bool ok() const { return m_context != nullptr; }

    // Draws the picture into the framebuffer and presents it into the window.
    bool present(int32_t width, int32_t height, const Colour& colour)
    {
        if (!m_context || !m_context->makeCurrent())
            return false;
        const eagl::GlFunctions& g = eagl::gl();
        std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t c = colour(x, y);
                uint8_t* p = &rgba[(size_t(height - 1 - y) * width + x) * 4];
                p[0] = uint8_t(c >> 16);
                p[1] = uint8_t(c >> 8);
                p[2] = uint8_t(c);
                p[3] = 0xff;
            }
        if (!m_texture)
            g.glGenTextures(1, &m_texture);
        g.glBindTexture(GL_TEXTURE_2D, m_texture);
        g.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        g.glBindTexture(GL_TEXTURE_2D, 0);
        if (!m_framebuffer)
            g.glGenFramebuffers(1, &m_framebuffer);
        g.glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        g.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
        const bool complete = g.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        g.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return complete && m_context->presentToWindow(m_framebuffer, width, height);
    }

private:
    std::unique_ptr<eagl::EaglContext> m_context;
    std::string m_error;
    uint32_t m_framebuffer = 0;
    uint32_t m_texture = 0;
};

// The smallest rectangle holding every pixel that is not black.
struct Box {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Box& b) { return out << b.left << "," << b.top << " to " << b.right << "," << b.bottom; }

Box shownBox(const std::vector<uint32_t>& pixels, int32_t width, int32_t height)
{
    Box box { width, height, 0, 0 };
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if ((pixels[size_t(y) * width + x] & 0xffffff) != 0) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

// Every window pixel against what it should show: black outside the
// placement; inside, the picture pixel it covers (whole multiples) or the
// picture sampled between its pixels at the window pixel's centre (a
// fraction: within 2 of the gradient in each channel). The count of wrong
// pixels, with the first in 'first'.
int32_t wrongPixels(const std::vector<uint32_t>& shown, int32_t width, int32_t height, const eagl::WindowPlacement& placed,
                    int32_t pictureWidth, int32_t pictureHeight, std::string& first)
{
    const Colour smooth = gradient(pictureWidth, pictureHeight);
    int32_t wrong = 0;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t got = shown[size_t(y) * width + x];
            const bool inside = x >= placed.x && y >= placed.y && x < placed.x + placed.width && y < placed.y + placed.height;
            bool right = false;
            if (!inside) {
                right = got == 0;
            } else if (placed.wholeMultiples) {
                const int32_t times = placed.width / pictureWidth;
                right = got == (namedColour((x - placed.x) / times, (y - placed.y) / times) & 0xffffff);
            } else {
                const double sx = std::clamp((x - placed.x + 0.5) * pictureWidth / placed.width - 0.5, 0.0, pictureWidth - 1.0);
                const double sy = std::clamp((y - placed.y + 0.5) * pictureHeight / placed.height - 0.5, 0.0, pictureHeight - 1.0);
                const double red = 32 + sx * 191 / (pictureWidth - 1), green = 32 + sy * 191 / (pictureHeight - 1);
                right = std::abs(double((got >> 16) & 0xff) - red) <= 2 && std::abs(double((got >> 8) & 0xff) - green) <= 2
                        && (got & 0xff) == (smooth(0, 0) & 0xff);
            }
            if (!right && wrong++ == 0)
                first = std::to_string(x) + "," + std::to_string(y);
        }
    }
    return wrong;
}

bool hasDisplay() { return std::getenv("DISPLAY") != nullptr; }

TEST(ShellGlWindow, TheStageIsScaledIntoTheWindowWhereTheSoftwareWindowShowsIt)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X server: window-present.sh runs this under Xvfb";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    const struct {
        const char* what;
        int32_t windowWidth, windowHeight, stageWidth, stageHeight;
        int32_t shownWidth, shownHeight;   // the window on the 1024x768 screen
    } cases[] = {
        { "the phone's 640x1136: fitted to the screen, scaled down", 640, 1136, 640, 1136, 432, 768 },
        { "480x320 in 960x640: twice, filling it", 960, 640, 480, 320, 960, 640 },
        { "300x500 in 640x760: once, bars on all sides", 640, 760, 300, 500, 640, 760 },
        { "300x200 in 1000x700: three times", 1000, 700, 300, 200, 1000, 700 },
        { "800x400 in 600x700: scaled down, bars above and below", 600, 700, 800, 400, 600, 700 },
        { "300x700 in 600x400: scaled down, bars left and right", 600, 400, 300, 700, 600, 400 },
    };
    base::SpinLock lock;
    using Present = eagl::EaglContext::WindowPresent;
    for (const Present how : { Present::Blit, Present::Quad })
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(how == Present::Blit ? "through a framebuffer blit" : "through a textured quad");
        const eagl::WindowPlacement placed = eagl::placeInWindow(c.stageWidth, c.stageHeight, c.shownWidth, c.shownHeight);
        const Colour colour = placed.wholeMultiples ? Colour(namedColour) : gradient(c.stageWidth, c.stageHeight);
        const std::unique_ptr<render::CpuPixelStore> store = storeOf(lock, c.stageWidth, c.stageHeight, colour);
        ASSERT_TRUE(store);
        // The software window's picture: where the stage is shown.
        Box softwareBox;
        {
            std::string error;
            std::unique_ptr<ShellWindow> software = ShellWindow::open("qrishell-sw", c.windowWidth, c.windowHeight, c.stageWidth,
                                                                      c.stageHeight, error);
            ASSERT_TRUE(software) << error;
            ASSERT_TRUE(store->lock(nullptr, 0));
            software->show(*store, store->getPixels());
            store->unlock(false);
            int32_t width = 0, height = 0;
            const std::vector<uint32_t> frame = software->readFrame(width, height);
            ASSERT_EQ(width, c.shownWidth);
            ASSERT_EQ(height, c.shownHeight);
            softwareBox = shownBox(frame, width, height);
        }
        std::string error;
        std::unique_ptr<ShellWindow> window = ShellWindow::openGl("qrishell-gl", c.windowWidth, c.windowHeight, c.stageWidth,
                                                                  c.stageHeight, error);
        ASSERT_TRUE(window) << error;
        GlPicture gl(*window, how);
        ASSERT_TRUE(gl.ok()) << gl.error();
        ASSERT_TRUE(gl.present(c.stageWidth, c.stageHeight, colour));
        ASSERT_TRUE(store->lock(nullptr, 0));
        window->showScreen(*store, store->getPixels());
        store->unlock(false);
        int32_t width = 0, height = 0;
        const std::vector<uint32_t> shown = windowPixels(*window, width, height);
        ASSERT_EQ(width, c.shownWidth);
        ASSERT_EQ(height, c.shownHeight);
        ASSERT_EQ(shown.size(), size_t(width) * size_t(height));
        const Box glBox = shownBox(shown, width, height);
        EXPECT_EQ(glBox, (Box { placed.x, placed.y, placed.x + placed.width, placed.y + placed.height }));
        // Where the software window shows it (scaled down by a fraction, its
        // renderer may leave the last row or column black).
        const int32_t slack = placed.wholeMultiples ? 0 : 1;
        EXPECT_EQ(softwareBox.left, glBox.left);
        EXPECT_EQ(softwareBox.top, glBox.top);
        EXPECT_LE(std::abs(softwareBox.right - glBox.right), slack) << softwareBox;
        EXPECT_LE(std::abs(softwareBox.bottom - glBox.bottom), slack) << softwareBox;
        std::string first;
        EXPECT_EQ(wrongPixels(shown, width, height, placed, c.stageWidth, c.stageHeight, first), 0) << "first at " << first;
        // The pointer in window pixels comes to the stage pixel it is over:
        // the placement's corners and the window's centre.
        std::vector<WindowPointer> pointers(3);
        pointers[0].x = float(placed.x);
        pointers[0].y = float(placed.y);
        pointers[1].x = float(placed.x + placed.width);
        pointers[1].y = float(placed.y + placed.height);
        pointers[2].x = float(width) / 2;
        pointers[2].y = float(height) / 2;
        window->pointersToStage(pointers);
        EXPECT_FLOAT_EQ(pointers[0].x, 0);
        EXPECT_FLOAT_EQ(pointers[0].y, 0);
        EXPECT_NEAR(pointers[1].x, c.stageWidth, 1e-3);
        EXPECT_NEAR(pointers[1].y, c.stageHeight, 1e-3);
        EXPECT_NEAR(pointers[2].x, c.stageWidth / 2.0, c.stageWidth / double(placed.width));
        EXPECT_NEAR(pointers[2].y, c.stageHeight / 2.0, c.stageHeight / double(placed.height));
    }
}

TEST(ShellGlWindow, TheLaunchImageShowsUntilTheFirstFrameAndTheWindowTurnsWithTheStage)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X server: window-present.sh runs this under Xvfb";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    base::SpinLock lock;
    std::string error;
    std::unique_ptr<ShellWindow> window = ShellWindow::openGl("qrishell-gl", 480, 720, 240, 360, error);
    ASSERT_TRUE(window) << error;
    GlPicture gl(*window);
    ASSERT_TRUE(gl.ok()) << gl.error();
    const eagl::WindowPlacement twice = eagl::placeInWindow(240, 360, 480, 720);
    ASSERT_TRUE(twice.wholeMultiples);
    ASSERT_EQ(twice.width, 480);
    auto expectShown = [&](const char* what, int32_t windowWidth, int32_t windowHeight, int32_t pictureWidth, int32_t pictureHeight) {
        SCOPED_TRACE(what);
        int32_t width = 0, height = 0;
        const std::vector<uint32_t> shown = windowPixels(*window, width, height);
        ASSERT_EQ(width, windowWidth);
        ASSERT_EQ(height, windowHeight);
        ASSERT_EQ(shown.size(), size_t(width) * size_t(height));
        std::string first;
        EXPECT_EQ(wrongPixels(shown, width, height, eagl::placeInWindow(pictureWidth, pictureHeight, width, height), pictureWidth,
                              pictureHeight, first), 0)
            << "first at " << first;
    };
    // The launch image, before any frame: the named picture twice over.
    const std::unique_ptr<render::CpuPixelStore> launch = storeOf(lock, 240, 360, namedColour);
    ASSERT_TRUE(launch && launch->lock(nullptr, 0));
    window->show(*launch, launch->getPixels());
    launch->unlock(false);
    expectShown("the launch image", 480, 720, 240, 360);

    // The first frame replaces it; a picture shown after it is not drawn
    // over the frame. (The frame is the named picture turned upside down,
    // so that it differs from the launch image everywhere.)
    const Colour upsideDown = [](int32_t x, int32_t y) { return namedColour(239 - x, 359 - y); };
    ASSERT_TRUE(gl.present(240, 360, upsideDown));
    const std::unique_ptr<render::CpuPixelStore> frame = storeOf(lock, 240, 360, upsideDown);
    ASSERT_TRUE(frame && frame->lock(nullptr, 0));
    window->showScreen(*frame, frame->getPixels());
    frame->unlock(false);
    ASSERT_TRUE(launch->lock(nullptr, 0));
    window->show(*launch, launch->getPixels());
    launch->unlock(false);
    {
        int32_t width = 0, height = 0;
        const std::vector<uint32_t> shown = windowPixels(*window, width, height);
        ASSERT_EQ(shown.size(), size_t(480) * 720);
        int32_t framePixels = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                framePixels += shown[size_t(y) * width + x] == (upsideDown(x / 2, y / 2) & 0xffffff);
        EXPECT_EQ(framePixels, 480 * 720) << "the first frame is not what the window shows";
    }

    // The stage turns: the frame of its new size is presented into the
    // window as it was (scaled down into it), then the window turns with
    // it, and the next frame fills the turned window twice over.
    ASSERT_TRUE(gl.present(360, 240, namedColour));
    const std::unique_ptr<render::CpuPixelStore> turned = storeOf(lock, 360, 240, namedColour);
    ASSERT_TRUE(turned && turned->lock(nullptr, 0));
    window->showScreen(*turned, turned->getPixels());
    turned->unlock(false);
    ASSERT_TRUE(gl.present(360, 240, namedColour));
    expectShown("turned", 720, 480, 360, 240);
    std::vector<WindowPointer> pointers(1);
    pointers[0].x = 101;
    pointers[0].y = 51;
    window->pointersToStage(pointers);
    EXPECT_FLOAT_EQ(pointers[0].x, 50.5f);
    EXPECT_FLOAT_EQ(pointers[0].y, 25.5f);
}

// The quad present (for drivers without framebuffer blits) changes GL state
// the stage's caches know nothing of: it puts back every piece of it.
TEST(ShellGlWindow, TheQuadPresentLeavesTheContextsStateAsItFoundIt)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X server: window-present.sh runs this under Xvfb";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    std::string error;
    std::unique_ptr<ShellWindow> window = ShellWindow::openGl("qrishell-gl", 400, 300, 200, 100, error);
    ASSERT_TRUE(window) << error;
    GlPicture gl(*window, eagl::EaglContext::WindowPresent::Quad);
    ASSERT_TRUE(gl.ok()) << gl.error();
    ASSERT_TRUE(gl.present(200, 100, namedColour));
    const eagl::GlFunctions& g = eagl::gl();
    // A state no present would leave behind.
    GLuint texture = 0, buffer = 0;
    g.glGenTextures(1, &texture);
    g.glGenBuffers(1, &buffer);
    g.glActiveTexture(GL_TEXTURE0);
    g.glBindTexture(GL_TEXTURE_2D, texture);
    g.glActiveTexture(GL_TEXTURE3);
    g.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    g.glBufferData(GL_ARRAY_BUFFER, 64, nullptr, GL_STATIC_DRAW);
    g.glVertexAttribPointer(0, 3, GL_UNSIGNED_BYTE, GL_TRUE, 12, reinterpret_cast<const void*>(8));
    g.glVertexAttribDivisor(0, 2);
    g.glEnableVertexAttribArray(0);
    g.glBindBuffer(GL_ARRAY_BUFFER, 0);
    g.glViewport(3, 5, 17, 19);
    g.glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    g.glClearColor(0.25f, 0.5f, 0.75f, 1);
    for (GLenum on : { GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE, GL_SCISSOR_TEST, GL_POLYGON_OFFSET_FILL })
        g.glEnable(on);
    auto state = [&] {
        std::vector<GLint> values;
        GLint one = 0, four[4] = {};
        for (GLenum name : { GL_CURRENT_PROGRAM, GL_ACTIVE_TEXTURE, GL_ARRAY_BUFFER_BINDING }) {
            g.glGetIntegerv(name, &one);
            values.push_back(one);
        }
        g.glGetIntegerv(GL_VIEWPORT, four);
        values.insert(values.end(), four, four + 4);
        GLboolean mask[4] = {};
        g.glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        values.insert(values.end(), mask, mask + 4);
        GLfloat clear[4] = {};
        g.glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        for (GLfloat c : clear)
            values.push_back(GLint(c * 1000));
        for (GLenum on : { GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE, GL_SCISSOR_TEST, GL_POLYGON_OFFSET_FILL, GL_DITHER })
            values.push_back(g.glIsEnabled(on));
        for (GLenum name : { GL_VERTEX_ATTRIB_ARRAY_ENABLED, GL_VERTEX_ATTRIB_ARRAY_SIZE, GL_VERTEX_ATTRIB_ARRAY_TYPE,
                             GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, GL_VERTEX_ATTRIB_ARRAY_STRIDE, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING,
                             GL_VERTEX_ATTRIB_ARRAY_DIVISOR }) {
            g.glGetVertexAttribiv(0, name, &one);
            values.push_back(one);
        }
        void* pointer = nullptr;
        g.glGetVertexAttribPointerv(0, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
        values.push_back(GLint(reinterpret_cast<intptr_t>(pointer)));
        g.glActiveTexture(GL_TEXTURE0);
        g.glGetIntegerv(GL_TEXTURE_BINDING_2D, &one);
        values.push_back(one);
        g.glActiveTexture(GL_TEXTURE3);
        return values;
    };
    const std::vector<GLint> before = state();
    // Scaled by a fraction into a window the picture does not fill.
    ASSERT_TRUE(gl.present(500, 100, namedColour));
    EXPECT_EQ(state(), before);
    g.glDeleteTextures(1, &texture);
    g.glDeleteBuffers(1, &buffer);
}

// What is shown over the stage comes through the window's GL overlay: at
// each present the overlay that wants to is handed the drawable as the
// stage's store has it (top row first, blue first) and what it answers is
// what the window shows, placed as the stage; one that does not want to,
// or answers nothing, leaves the stage as GL drew it, and so does a window
// whose overlay was taken away.
TEST(ShellGlWindow, TheOverlaysPictureIsShownInTheStagesPlace)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X server: window-present.sh runs this under Xvfb";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    base::SpinLock lock;
    std::string error;
    std::unique_ptr<ShellWindow> window = ShellWindow::openGl("qrishell-gl", 480, 720, 240, 360, error);
    ASSERT_TRUE(window) << error;
    GlPicture gl(*window);
    ASSERT_TRUE(gl.ok()) << gl.error();
    // The overlay paints a white box over the frame it is handed, in a copy.
    constexpr int32_t kLeft = 10, kTop = 20, kRight = 50, kBottom = 40;
    auto inBox = [](int32_t x, int32_t y) { return x >= kLeft && x < kRight && y >= kTop && y < kBottom; };
    std::unique_ptr<render::CpuPixelStore> painted = storeOf(lock, 240, 360, namedColour);
    ASSERT_TRUE(painted && painted->lock(nullptr, 0));
    bool wanted = true, answers = true;
    int32_t handedWrong = -1;
    window->setGlOverlay(std::make_unique<GlWindowOverlay>(
        lock, [&] { return wanted; },
        [&](const render::LockablePixelStore& frame, const uint8_t* pixels) -> const render::LockablePixelStore* {
            handedWrong = 0;
            for (int32_t y = 0; y < frame.height(); ++y)
                for (int32_t x = 0; x < frame.width(); ++x) {
                    uint32_t c = 0;
                    std::memcpy(&c, pixels + int64_t(y) * frame.getRowBytes() + x * 4, 4);
                    handedWrong += (c & 0xffffff) != (namedColour(x, y) & 0xffffff);
                    const uint32_t out = inBox(x, y) ? 0xffffffffu : c;
                    std::memcpy(painted->getPixels() + int64_t(y) * painted->getRowBytes() + x * 4, &out, 4);
                }
            return answers ? painted.get() : nullptr;
        }));
    const struct {
        const char* what;
        bool wanted, answers, overlay, boxShown;
    } cases[] = {
        { "the overlay's picture", true, true, true, true },
        { "nothing wanted over the stage", false, true, true, false },
        { "no picture answered", true, false, true, false },
        { "the overlay taken away", true, true, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        wanted = c.wanted;
        answers = c.answers;
        handedWrong = -1;
        if (!c.overlay)
            window->setGlOverlay(nullptr);
        ASSERT_TRUE(gl.present(240, 360, namedColour));
        EXPECT_EQ(handedWrong, c.wanted && c.overlay ? 0 : -1) << "the frame handed to the overlay differs from the stage's";
        int32_t width = 0, height = 0;
        const std::vector<uint32_t> shown = windowPixels(*window, width, height);
        ASSERT_EQ(shown.size(), size_t(480) * 720);
        int32_t wrong = 0, boxPixels = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const bool box = c.boxShown && inBox(x / 2, y / 2);
                const uint32_t got = shown[size_t(y) * width + x];
                wrong += got != (box ? 0xffffffu : namedColour(x / 2, y / 2) & 0xffffff);
                boxPixels += got == 0xffffffu;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(boxPixels, c.boxShown ? 4 * (kRight - kLeft) * (kBottom - kTop) : 0);
    }
    painted->unlock(false);
}

} // namespace
} // namespace shell
