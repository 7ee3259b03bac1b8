#include "tests/render/gpu/support/SurfacelessGl.h"

#include "platform/eagl/GlFunctions.h"

#include <cstdio>
#include <cstdlib>

namespace render::testing {

using eagl::gl;

void useMesaSoftwareRasterizer()
{
    static const bool once = [] {
        setenv("EGL_PLATFORM", "surfaceless", 0);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("GALLIUM_DRIVER", "llvmpipe", 0);
        setenv("LP_NUM_THREADS", "2", 0);
        setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
        return true;
    }();
    (void)once;
}

GlStage::GlStage(int32_t width, int32_t height, bool gpuMode, const CapabilityOverride* limits, coreplayer::DisplayContextKind kind,
                 const eagl::EaglWindow* window)
    : drawableHost(width, height, gpuMode)
{
    useMesaSoftwareRasterizer();
    auto made = std::make_unique<LinuxGlPlatformContext>(&drawableHost, window);
    if (limits)
        made->setCapabilityOverride(*limits);
    platformContext = made.get();
    context = std::make_unique<ClearOnlyDisplayContext>(displayHost, globalsLock, std::move(made), width, height, kind);
    if (!context->platformContext())
        platformContext = nullptr;
}

GlStage::~GlStage() = default;

namespace {

std::unique_ptr<CpuPixelStore> readBound(base::SpinLock& globalsLock, int32_t width, int32_t height)
{
    auto store = std::make_unique<CpuPixelStore>(globalsLock, width, height, kStoreArgb);
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    gl().glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl().glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (!store->lock(nullptr, 1))
        return nullptr;
    uint8_t* pixels = store->getPixels();
    for (int32_t y = 0; y < height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(pixels + size_t(y) * store->getRowBytes());
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
            row[x] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
    }
    store->unlock(false);
    return store;
}

} // namespace

std::unique_ptr<CpuPixelStore> readFramebuffer(base::SpinLock& globalsLock, uint32_t framebuffer, int32_t width, int32_t height)
{
    gl().glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    return readBound(globalsLock, width, height);
}

std::unique_ptr<CpuPixelStore> readTexture(base::SpinLock& globalsLock, uint32_t texture, int32_t width, int32_t height)
{
    GLuint framebuffer = 0;
    gl().glGenFramebuffers(1, &framebuffer);
    gl().glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    std::unique_ptr<CpuPixelStore> store;
    if (gl().glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        store = readBound(globalsLock, width, height);
    gl().glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl().glDeleteFramebuffers(1, &framebuffer);
    return store;
}

std::vector<std::string> pixelsOtherThan(CpuPixelStore& store, uint32_t argb, size_t limit)
{
    std::vector<std::string> found;
    if (!store.lock(nullptr, 0))
        return { "store cannot be locked" };
    const uint8_t* pixels = store.getPixels();
    for (int32_t y = 0; y < store.height() && found.size() < limit; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(pixels + size_t(y) * store.getRowBytes());
        for (int32_t x = 0; x < store.width() && found.size() < limit; ++x) {
            if (row[x] != argb) {
                char text[48];
                std::snprintf(text, sizeof text, "%d,%d=%08X", x, y, row[x]);
                found.emplace_back(text);
            }
        }
    }
    store.unlock(false);
    return found;
}

std::string glDriverLine()
{
    const char* version = reinterpret_cast<const char*>(gl().glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(gl().glGetString(GL_RENDERER));
    return std::string(version ? version : "?") + ", " + (renderer ? renderer : "?");
}

} // namespace render::testing
