/*
 * Builds software GL contexts for tests and brings rendered pixels back to the CPU for comparison.
 * The Mesa settings go into the environment before a context is created, by either route: a bare
 * context or a whole GlStage. Framebuffers and textures are read into ARGB stores through one
 * shared routine, while sampleTexture() draws the texture with a shader and returns raw RGBA
 * bytes. The read-back functions work on the current context and change its bindings.
 */
#include "tests/render/gpu/support/SurfacelessGl.h"

#include "platform/eagl/GlFunctions.h"

#include <cstdio>
#include <cstdlib>

namespace render::testing {

using eagl::gl;

void useMesaSoftwareRasterizer()
{
    // The static's initialiser runs once, even with several threads calling. The last argument 0
    // keeps a value that is already in the environment, so a run can choose another driver or
    // thread count from outside.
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

std::unique_ptr<eagl::EaglContext> makeCurrentSoftwareContext(std::string& error)
{
    useMesaSoftwareRasterizer();
    std::unique_ptr<eagl::EaglContext> context = eagl::EaglContext::create(error);
    // A context that exists but cannot be made current is dropped, so a non-null result is current
    // on return.
    if (context && !context->makeCurrent()) {
        error = "the context cannot be made current";
        context.reset();
    }
    return context;
}

GlStage::GlStage(int32_t width, int32_t height, bool gpuMode, const CapabilityOverride* limits, coreplayer::DisplayContextKind kind,
                 const eagl::EaglWindow* window)
    : drawableHost(width, height, gpuMode)
{
    useMesaSoftwareRasterizer();
    auto made = std::make_unique<LinuxGlPlatformContext>(&drawableHost, window);
    // The override is set before the display context receives the platform, so that it is already
    // in place when the constructor of that context runs.
    if (limits)
        made->setCapabilityOverride(*limits);
    // Taken before the move, since 'made' is null afterwards. The display context owns the object;
    // this pointer only observes it.
    platformContext = made.get();
    context = std::make_unique<ClearOnlyDisplayContext>(displayHost, globalsLock, std::move(made), width, height, kind);
    // When the display context holds no platform after construction, the observing pointer would
    // dangle, so it becomes null. A test must check it before calling platform(), which
    // dereferences it.
    if (!context->platformContext())
        platformContext = nullptr;
}

GlStage::~GlStage() = default;

namespace {

std::unique_ptr<CpuPixelStore> readBound(base::SpinLock& globalsLock, int32_t width, int32_t height)
{
    // Reads whatever framebuffer is bound at the time, so both callers bind theirs first. The
    // result is null when the store cannot be locked.
    auto store = std::make_unique<CpuPixelStore>(globalsLock, width, height, kStoreArgb);
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    gl().glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl().glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (!store->lock(nullptr, 1))
        return nullptr;
    uint8_t* pixels = store->getPixels();
    for (int32_t y = 0; y < height; ++y) {
        // The store's rows may be longer than width * 4 bytes, so each row starts at a multiple of
        // getRowBytes(), while the GL buffer is tightly packed.
        uint32_t* row = reinterpret_cast<uint32_t*>(pixels + size_t(y) * store->getRowBytes());
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
            // GL delivers the bytes R, G, B, A and the store wants one ARGB word: 11 22 33 FF
            // becomes 0xFF112233. The colour is copied as it is, without multiplying by alpha.
            row[x] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
    }
    store->unlock(false);
    return store;
}

} // namespace

namespace {

GLuint compile(GLenum kind, const std::string& text)
{
    const GLuint shader = gl().glCreateShader(kind);
    const char* source = text.c_str();
    gl().glShaderSource(shader, 1, &source, nullptr);
    gl().glCompileShader(shader);
    GLint ok = 0;
    gl().glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    return ok ? shader : 0;
}

} // namespace

std::vector<uint8_t> sampleTexture(uint32_t texture, int32_t w, int32_t h, bool alphaOnly)
{
    const eagl::GlFunctions& g = gl();
    // The size is written into the shader as float literals. gl_FragCoord lies at pixel centres,
    // so with w = 4 pixel 1 samples at 1.5 / 4 = 0.375, the centre of texel 1. This holds when w
    // and h are the texture's own size.
    const std::string size = "vec2(" + std::to_string(w) + ".0, " + std::to_string(h) + ".0)";
    const GLuint vs = compile(GL_VERTEX_SHADER, "attribute vec2 a_position;\n"
                                                "void main() { gl_Position = vec4(a_position, 0.0, 1.0); }\n");
    const GLuint fs = compile(GL_FRAGMENT_SHADER, "precision highp float;\nuniform sampler2D u_texture;\n"
                                                  "void main() { vec4 t = texture2D(u_texture, gl_FragCoord.xy / "
            + size + ");\n gl_FragColor = " + (alphaOnly ? "vec4(t.a)" : "t") + "; }\n");
    if (!vs || !fs)
        return {};
    const GLuint program = g.glCreateProgram();
    g.glAttachShader(program, vs);
    g.glAttachShader(program, fs);
    // An attribute location takes effect at the next link, so it is bound before glLinkProgram;
    // the draw below relies on index 0.
    g.glBindAttribLocation(program, 0, "a_position");
    g.glLinkProgram(program);
    GLuint target = 0;
    GLuint framebuffer = 0;
    g.glGenTextures(1, &target);
    g.glBindTexture(GL_TEXTURE_2D, target);
    g.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    g.glGenFramebuffers(1, &framebuffer);
    g.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    g.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    g.glViewport(0, 0, w, h);
    // A scissor or blending left on by the code under test would change the copied values.
    g.glDisable(GL_SCISSOR_TEST);
    g.glDisable(GL_BLEND);
    g.glUseProgram(program);
    g.glActiveTexture(GL_TEXTURE0);
    g.glBindTexture(GL_TEXTURE_2D, texture);
    // Nearest filtering avoids mixing texels, and a minifying filter without mipmaps lets a
    // texture with only its base level be sampled. The setting stays on the texture afterwards.
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const float quad[8] = { -1, -1, 1, -1, -1, 1, 1, 1 };
    // With no array buffer bound, the last argument of glVertexAttribPointer is an address in
    // client memory, here the quad on the stack.
    g.glBindBuffer(GL_ARRAY_BUFFER, 0);
    g.glEnableVertexAttribArray(0);
    g.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
    g.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    g.glDisableVertexAttribArray(0);
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    g.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    g.glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    g.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    g.glDeleteFramebuffers(1, &framebuffer);
    g.glDeleteTextures(1, &target);
    g.glUseProgram(0);
    g.glDeleteProgram(program);
    g.glDeleteShader(vs);
    g.glDeleteShader(fs);
    return rgba;
}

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
    // A texture that cannot serve as a colour attachment gives a null store; the temporary
    // framebuffer is deleted in either case.
    if (gl().glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        store = readBound(globalsLock, width, height);
    gl().glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl().glDeleteFramebuffers(1, &framebuffer);
    return store;
}

std::vector<std::string> pixelsOtherThan(CpuPixelStore& store, uint32_t argb, size_t limit)
{
    std::vector<std::string> found;
    // A failed lock returns a message, not an empty list, because empty means that the pixels
    // match.
    if (!store.lock(nullptr, 0))
        return { "store cannot be locked" };
    const uint8_t* pixels = store.getPixels();
    for (int32_t y = 0; y < store.height() && found.size() < limit; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(pixels + size_t(y) * store.getRowBytes());
        for (int32_t x = 0; x < store.width() && found.size() < limit; ++x) {
            if (row[x] != argb) {
                // Two 32-bit integers of up to 11 characters, a comma, an equals sign, 8 hex
                // digits and the terminator need 33 bytes.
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
