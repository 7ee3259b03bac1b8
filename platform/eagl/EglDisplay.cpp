#include "platform/eagl/EglDisplay.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>
#include <mutex>

namespace eagl {

namespace {

std::mutex g_mutex;
std::weak_ptr<EglDisplay> g_shared;

} // namespace

std::shared_ptr<EglDisplay> EglDisplay::acquire(std::string& error)
{
    std::lock_guard<std::mutex> guard(g_mutex);
    if (auto shared = g_shared.lock())
        return shared;
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        error = "no surfaceless EGL display";
        return nullptr;
    }
    EGLint major = 0;
    EGLint minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        error = "eglInitialize failed (EGL error 0x" + std::to_string(eglGetError()) + ")";
        return nullptr;
    }
    std::shared_ptr<EglDisplay> shared(new EglDisplay);
    shared->m_display = display;
    shared->m_major = major;
    shared->m_minor = minor;
    g_shared = shared;
    return shared;
}

EglDisplay::~EglDisplay()
{
    std::lock_guard<std::mutex> guard(g_mutex);
    eglTerminate(m_display);
}

bool EglDisplay::hasExtension(const char* name) const
{
    const char* list = eglQueryString(m_display, EGL_EXTENSIONS);
    if (!list)
        return false;
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name)) {
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    }
    return false;
}

} // namespace eagl
