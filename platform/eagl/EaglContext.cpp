/*
 * Makes an ES 2 context on a shared EGL display and shows its framebuffers in an X11 window. Both
 * factories acquire a display and hand it to make, which returns the context current on the
 * calling thread. Where EGL allows a context without a surface, the window surface is bound only
 * for the length of presentToWindow; otherwise it stays bound with the context. Presenting asks
 * the composer for a replacement picture, places the result, copies it by blit or quad and swaps.
 */
#include "platform/eagl/EaglContext.h"

#include "platform/eagl/GlFunctions.h"
#include "platform/eagl/WindowPlacement.h"
#include "platform/eagl/WindowQuad.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace eagl {

namespace {

// eglGetError reports the latest EGL call on this thread, so this must run before any further EGL
// call.
std::string eglErrorText(const char* what) { return std::string(what) + " failed (EGL error " + std::to_string(eglGetError()) + ")"; }

} // namespace

std::unique_ptr<EaglContext> EaglContext::create(std::string& error)
{
    auto display = EglDisplay::acquire(error);
    if (!display)
        return nullptr;
    return make(std::move(display), nullptr, error);
}

std::unique_ptr<EaglContext> EaglContext::createForWindow(const EaglWindow& window, std::string& error)
{
    auto display = EglDisplay::acquireX11(window.nativeDisplay, error);
    if (!display)
        return nullptr;
    return make(std::move(display), &window, error);
}

std::unique_ptr<EaglContext> EaglContext::make(std::shared_ptr<EglDisplay> display, const EaglWindow* window, std::string& error)
{
    EGLDisplay handle = display->handle();
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        error = eglErrorText("eglBindAPI");
        return nullptr;
    }
    const bool surfaceless = display->hasExtension("EGL_KHR_surfaceless_context");
    // Without a window there is no surface to fall back on, so the extension is a must here; a
    // window context can do without it.
    if (!window && !surfaceless) {
        error = "the EGL display cannot make a context current without a surface";
        return nullptr;
    }
    EGLConfig config = EGL_NO_CONFIG_KHR;
    // A window surface needs a real configuration, and the context must be made with the same one;
    // a headless context takes none where the driver allows that.
    if (window || !display->hasExtension("EGL_KHR_no_config_context")) {
        // The surface type is a bit mask, and 0 accepts every configuration; left out, it would
        // default to window support, which a surfaceless display need not offer.
        const EGLint wanted[] = { EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, window ? EGL_WINDOW_BIT : 0,
                                  EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE };
        EGLint count = 0;
        if (!eglChooseConfig(handle, wanted, &config, 1, &count) || count < 1) {
            error = "no ES 2 EGL configuration";
            return nullptr;
        }
    }
    const EGLint attributes[] = { EGL_CONTEXT_MAJOR_VERSION, 2, EGL_NONE };
    EGLContext context = eglCreateContext(handle, config, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        error = eglErrorText("eglCreateContext");
        return nullptr;
    }
    // From here on an early return destroys 'made', and its destructor frees the context and any
    // surface already stored.
    std::unique_ptr<EaglContext> made(new EaglContext);
    made->m_display = std::move(display);
    made->m_context = context;
    made->m_surfaceless = surfaceless;
    if (window) {
        // The platform call takes the address of the X11 window id, not the id itself, hence the
        // local variable.
        EGLNativeWindowType native = window->nativeWindow;
        EGLSurface surface = eglCreatePlatformWindowSurface(handle, config, &native, nullptr);
        if (surface == EGL_NO_SURFACE) {
            error = eglErrorText("eglCreatePlatformWindowSurface");
            return nullptr;
        }
        made->m_surface = surface;
        made->m_composer = window->composer;
    }
    if (!made->makeCurrent()) {
        error = eglErrorText("eglMakeCurrent");
        return nullptr;
    }
    if (!loadGlFunctions()) {
        error = "the GL ES driver lacks core entry points";
        return nullptr;
    }
    return made;
}

EaglContext::~EaglContext()
{
    // The quad goes first, while the context is current. The display is a member and is released
    // only after this body, so it is still initialised for the destroy calls below.
    if (m_quad && makeCurrent())
        m_quad.reset();
    releaseCurrent();
    if (m_surface)
        eglDestroySurface(m_display->handle(), m_surface);
    eglDestroyContext(m_display->handle(), m_context);
}

bool EaglContext::makeCurrent()
{
    if (isCurrent())
        return true;
    // With surfaceless support even a window context is made current without its surface; content
    // draws into framebuffer objects and needs none.
    EGLSurface surface = m_surfaceless ? EGL_NO_SURFACE : m_surface;
    return eglMakeCurrent(m_display->handle(), surface, surface, m_context) == EGL_TRUE;
}

bool EaglContext::presentToWindow(uint32_t framebuffer, int32_t width, int32_t height)
{
    if (!m_surface || !m_display)
        return false;
    EGLDisplay handle = m_display->handle();
    // Binds the surface directly: makeCurrent would return early on a surfaceless context, and
    // framebuffer 0 would then not be the window.
    if (!eglMakeCurrent(handle, m_surface, m_surface, m_context))
        return false;
    // The window's size as it is now (it turns and goes full screen).
    EGLint windowWidth = 0, windowHeight = 0;
    if (!eglQuerySurface(handle, m_surface, EGL_WIDTH, &windowWidth) || !eglQuerySurface(handle, m_surface, EGL_HEIGHT, &windowHeight)) {
        // When the size cannot be read, the drawable's own size stands in for it.
        windowWidth = width;
        windowHeight = height;
    }
    const GlFunctions& g = gl();
    // What the window system puts over the drawable: the picture shown instead.
    WindowPicture picture;
    if (m_composer && *m_composer) {
        // Bound so that the composer finds the drawable as the current framebuffer when it is
        // called.
        g.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        picture = (*m_composer)(width, height);
        // A picture without pixels or with an empty size counts as none, and the drawable is
        // shown.
        if (!picture.rgba || picture.width <= 0 || picture.height <= 0)
            picture = {};
    }
    const WindowPlacement placed = picture.rgba ? placeInWindow(picture.width, picture.height, windowWidth, windowHeight)
                                                : placeInWindow(width, height, windowWidth, windowHeight);
    bool shown = placed.width > 0;
    if (shown) {
        // The scissor test would clip both the clear and the blit, so it is off while copying and
        // restored to the state found here.
        const GLboolean scissor = g.glIsEnabled(GL_SCISSOR_TEST);
        g.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        g.glDisable(GL_SCISSOR_TEST);
        // Bars are cleared only when the placed picture leaves part of the window uncovered.
        if (placed.width < windowWidth || placed.height < windowHeight)
            clearToBlack();
        if (picture.rgba) {
            shown = quad().drawPicture(picture, placed, windowHeight);
        } else if (g.glBlitFramebuffer && m_windowPresent == WindowPresent::Blit) {
            g.glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
            g.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            // Window rows count from the top, framebuffer rows from the bottom.
            const int32_t bottom = windowHeight - placed.y - placed.height;
            g.glBlitFramebuffer(0, 0, width, height, placed.x, bottom, placed.x + placed.width, bottom + placed.height,
                                GL_COLOR_BUFFER_BIT, placed.wholeMultiples ? GL_NEAREST : GL_LINEAR);
        } else {
            shown = quad().draw(framebuffer, width, height, placed, windowHeight);
        }
        // The caller's framebuffer binding is not put back: after a copy, 0 stays bound.
        g.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (scissor)
            g.glEnable(GL_SCISSOR_TEST);
        shown = shown && eglSwapBuffers(handle, m_surface) == EGL_TRUE;
    }
    // Runs after the swap, which needs the surface current, and also when nothing was shown.
    if (m_surfaceless)
        eglMakeCurrent(handle, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context);
    return shown;
}

WindowQuad& EaglContext::quad()
{
    // Made on first use, so a context that only ever blits never builds one; presentToWindow calls
    // this with the context current.
    if (!m_quad)
        m_quad = std::make_unique<WindowQuad>();
    return *m_quad;
}

// Clears the bound framebuffer to opaque black, leaving the clear colour
// and the colour mask as the context's users set them.
void EaglContext::clearToBlack()
{
    const GlFunctions& g = gl();
    GLfloat colour[4] = {};
    GLboolean mask[4] = { GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE };
    g.glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    g.glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    g.glClearColor(0, 0, 0, 1);
    // glClear obeys the colour mask, so a channel masked off by content would keep its old pixels
    // in the bars.
    g.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    g.glClear(GL_COLOR_BUFFER_BIT);
    g.glClearColor(colour[0], colour[1], colour[2], colour[3]);
    g.glColorMask(mask[0], mask[1], mask[2], mask[3]);
}

bool EaglContext::isCurrent() const
{
    // Without surfaceless support the draw surface must match as well, as the context alone would
    // not tell where framebuffer 0 leads.
    return eglGetCurrentContext() == m_context && (m_surfaceless || eglGetCurrentSurface(EGL_DRAW) == m_surface);
}

void EaglContext::releaseCurrent()
{
    // The check keeps this from dropping another context that is current on the thread.
    if (isCurrent())
        eglMakeCurrent(m_display->handle(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void* EaglContext::procAddress(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

} // namespace eagl
