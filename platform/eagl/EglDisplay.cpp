/*
 * Hands out one shared EglDisplay per native connection, with the null key for the surfaceless
 * one. Both acquire functions look in a map of weak references under a mutex and call initialize
 * when no live holder remains. The map does not keep a display alive: the last shared_ptr to go
 * runs the destructor, which terminates it.
 */
#include "platform/eagl/EglDisplay.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>
#include <map>
#include <mutex>

namespace eagl {

namespace {

std::mutex g_mutex;
// By native display; null for the surfaceless one.
std::map<void*, std::weak_ptr<EglDisplay>> g_shared;

} // namespace

// Called with g_mutex held, since it writes g_shared. An object is made only after eglInitialize
// succeeds, so a failed attempt never reaches eglTerminate.
std::shared_ptr<EglDisplay> EglDisplay::initialize(void* display, void* key, std::string& error)
{
    if (display == EGL_NO_DISPLAY) {
        error = key ? "no EGL display for the X11 connection" : "no surfaceless EGL display";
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
    shared->m_key = key;
    shared->m_major = major;
    shared->m_minor = minor;
    g_shared[key] = shared;
    return shared;
}

std::shared_ptr<EglDisplay> EglDisplay::acquire(std::string& error)
{
    std::lock_guard<std::mutex> guard(g_mutex);
    if (auto shared = g_shared[nullptr].lock())
        return shared;
    return initialize(eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr), nullptr, error);
}

std::shared_ptr<EglDisplay> EglDisplay::acquireX11(void* nativeDisplay, std::string& error)
{
    if (!nativeDisplay) {
        error = "no X11 connection";
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(g_mutex);
    if (auto shared = g_shared[nativeDisplay].lock())
        return shared;
    return initialize(eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, nativeDisplay, nullptr), nativeDisplay, error);
}

EglDisplay::~EglDisplay()
{
    std::lock_guard<std::mutex> guard(g_mutex);
    eglTerminate(m_display);
    const auto entry = g_shared.find(m_key);
    if (entry != g_shared.end() && entry->second.expired())
        g_shared.erase(entry);
}

bool EglDisplay::hasExtension(const char* name) const
{
    const char* list = eglQueryString(m_display, EGL_EXTENSIONS);
    if (!list)
        return false;
    const size_t length = std::strlen(name);
    // strstr also finds the name inside longer ones, so a hit counts only between blanks or the
    // ends of the list: a search for "EGL_KHR_image" passes over "EGL_KHR_image_base".
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name)) {
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    }
    return false;
}

} // namespace eagl
