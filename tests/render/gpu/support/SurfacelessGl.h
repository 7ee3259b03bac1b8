#pragma once
// The surfaceless fixture of the GL tests: Mesa's software rasteriser with
// a fixed thread count and vector width (set before the first EGL call),
// a drawable host and a stage host whose answers a test sets, and the
// read-back of framebuffers and textures into CPU pixel stores.

#include "base/SpinLock.h"
#include "platform/eagl/EaglContext.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/gpu/context/DrawableDescription.h"
#include "render/gpu/context/GLDisplayContext.h"
#include "render/gpu/context/GlDisplayHost.h"
#include "render/gpu/context/LinuxGlPlatformContext.h"

#include <memory>
#include <string>
#include <vector>

namespace render::testing {

// Sets the Mesa variables (llvmpipe, 2 threads, 128-bit vectors) unless
// already set; idempotent.
void useMesaSoftwareRasterizer();
// A surfaceless GL context on the software rasteriser, made current; null
// (with the reason in 'error') when there is none.
std::unique_ptr<eagl::EaglContext> makeCurrentSoftwareContext(std::string& error);

class TestDrawableHost final : public DrawableDescriptionHost {
public:
    TestDrawableHost(int32_t width, int32_t height, bool gpuMode)
    {
        description.width = width;
        description.height = height;
        description.presentFlag = 1;
        description.viewHandle = this;
        description.retainedBacking = description.screenMultisampling = description.screenCoverage = gpuMode ? 1 : 0;
    }
    bool describeDrawable(DrawableDescription& out) override
    {
        if (!present)
            return false;
        out = description;
        return true;
    }

    DrawableDescription description;
    bool present = true;
};

class TestDisplayHost final : public GlDisplayHost, public GlTelemetry {
public:
    bool hasDisplayList() const override { return displayList; }
    uint32_t stageColor() const override { return color; }
    int32_t renderMode() const override { return mode; }
    int32_t antialiasSize() const override { return antialias; }
    bool depthAndStencil() const override { return depthStencil; }
    bool outOfMemoryHandled() const override { return outOfMemoryCalls > 0; }
    void handleOutOfMemory() override { ++outOfMemoryCalls; }
    void gpuResourcesGoing() override { ++goingNotices; }
    void gpuResourcesRestored() override { ++restoredNotices; }
    GlTelemetry* telemetry() override { return this; }
    int32_t glLifecycle() const override { return lifecycle; }

    bool active() const override { return telemetryOn; }
    void reportString(std::string_view label, std::string_view value) override
    {
        events.push_back(std::string(label) + "=" + std::string(value));
    }
    void beginSpan(std::string_view label, int64_t value) override
    {
        events.push_back("begin " + std::string(label) + " " + std::to_string(value));
    }
    void endSpan(std::string_view label) override { events.push_back("end " + std::string(label)); }

    bool displayList = true;
    uint32_t color = 0xffffff;
    int32_t mode = 0;
    int32_t antialias = 1;
    bool depthStencil = false;
    int32_t outOfMemoryCalls = 0;
    int32_t restoredNotices = 0;
    int32_t goingNotices = 0;
    int32_t lifecycle = 0;
    bool telemetryOn = false;
    std::vector<std::string> events;
};

// A GL display context whose screen is the cleared drawable: a present
// shows the stage colour, and, when a mark is set, a rectangle of the mark
// colour drawn over it (bottom-up GL coordinates).
class ClearOnlyDisplayContext final : public GLDisplayContext {
public:
    ClearOnlyDisplayContext(GlDisplayHost& host, base::SpinLock& globalsLock, std::unique_ptr<GlPlatformContext> platform,
                            int32_t width, int32_t height, coreplayer::DisplayContextKind kind = coreplayer::DisplayContextKind::Gpu)
        : GLDisplayContext(nullptr, host, globalsLock, std::move(platform), width, height)
        , m_kind(kind)
    {
    }
    ~ClearOnlyDisplayContext() override = default;

    LockablePixelStore* getScreenSurface() override { return nullptr; }
    coreplayer::DisplayContextKind kind() const override { return m_kind; }
    bool resizeScreen(int32_t width, int32_t height) override { return resizeDrawable(width, height); }
    void composeScreen() override { ++composed; }
    void drawScreen() override
    {
        if (mark.isEmpty())
            return;
        bindFramebuffer(0);
        setScissor(&mark);
        clear(float((markColor >> 16) & 0xff) / 255.0f, float((markColor >> 8) & 0xff) / 255.0f, float(markColor & 0xff) / 255.0f,
              1, false, 0, false, 0);
        setScissor(nullptr);
    }

    int32_t composed = 0;
    SRECT mark;
    uint32_t markColor = 0;

private:
    coreplayer::DisplayContextKind m_kind;
};

// The pieces of one GL test: hosts, a Linux platform context (with an
// optional capability override) and the display context over it.
struct GlStage {
    GlStage(int32_t width, int32_t height, bool gpuMode = true, const CapabilityOverride* limits = nullptr,
            coreplayer::DisplayContextKind kind = coreplayer::DisplayContextKind::Gpu, const eagl::EaglWindow* window = nullptr);
    ~GlStage();

    LinuxGlPlatformContext& platform() const { return *platformContext; }

    base::SpinLock globalsLock;
    TestDrawableHost drawableHost;
    TestDisplayHost displayHost;
    LinuxGlPlatformContext* platformContext = nullptr;
    std::unique_ptr<ClearOnlyDisplayContext> context;
};

// The framebuffer's (0: the window's) pixels as a store of premultiplied
// ARGB, image row 0 being GL's bottom row.
std::unique_ptr<CpuPixelStore> readFramebuffer(base::SpinLock& globalsLock, uint32_t framebuffer, int32_t width, int32_t height);
// A texture's pixels, read through a framebuffer of its own.
std::unique_ptr<CpuPixelStore> readTexture(base::SpinLock& globalsLock, uint32_t texture, int32_t width, int32_t height);
// The pixels (x, y) of a store holding something other than 'argb', up to
// 'limit' of them, as "x,y=AARRGGBB" words; empty when every pixel matches.
std::vector<std::string> pixelsOtherThan(CpuPixelStore& store, uint32_t argb, size_t limit = 4);
// Draws 'texture' (nearest, one texel a pixel) over a w x h RGBA8 target
// and reads the target back as R, G, B, A bytes, row 0 first (empty when a
// shader does not compile). Alpha textures are shown with their alpha in
// all four channels.
std::vector<uint8_t> sampleTexture(uint32_t texture, int32_t w, int32_t h, bool alphaOnly);
// "Mesa <version>, <renderer>" of the current context, for test logs.
std::string glDriverLine();

} // namespace render::testing
