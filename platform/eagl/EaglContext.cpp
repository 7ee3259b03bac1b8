#include "platform/eagl/EaglContext.h"

#include "platform/eagl/GlFunctions.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace eagl {

namespace {

std::string eglErrorText(const char* what) { return std::string(what) + " failed (EGL error " + std::to_string(eglGetError()) + ")"; }

} // namespace

std::unique_ptr<EaglContext> EaglContext::create(std::string& error)
{
    auto display = EglDisplay::acquire(error);
    if (!display)
        return nullptr;
    EGLDisplay handle = display->handle();
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        error = eglErrorText("eglBindAPI");
        return nullptr;
    }
    EGLConfig config = EGL_NO_CONFIG_KHR;
    if (!display->hasExtension("EGL_KHR_no_config_context")) {
        const EGLint wanted[] = { EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE };
        EGLint count = 0;
        if (!eglChooseConfig(handle, wanted, &config, 1, &count) || count < 1) {
            error = "no ES 2 EGL configuration";
            return nullptr;
        }
    }
    if (!display->hasExtension("EGL_KHR_surfaceless_context")) {
        error = "the EGL display cannot make a context current without a surface";
        return nullptr;
    }
    const EGLint attributes[] = { EGL_CONTEXT_MAJOR_VERSION, 2, EGL_NONE };
    EGLContext context = eglCreateContext(handle, config, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        error = eglErrorText("eglCreateContext");
        return nullptr;
    }
    std::unique_ptr<EaglContext> made(new EaglContext);
    made->m_display = std::move(display);
    made->m_context = context;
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
    releaseCurrent();
    eglDestroyContext(m_display->handle(), m_context);
}

bool EaglContext::makeCurrent()
{
    if (isCurrent())
        return true;
    return eglMakeCurrent(m_display->handle(), EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) == EGL_TRUE;
}

bool EaglContext::isCurrent() const { return eglGetCurrentContext() == m_context; }

void EaglContext::releaseCurrent()
{
    if (isCurrent())
        eglMakeCurrent(m_display->handle(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void* EaglContext::procAddress(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

} // namespace eagl
