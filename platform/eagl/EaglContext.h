#pragma once
// A GL ES context on the shared surfaceless display: the EAGL context of
// one display context. It draws into framebuffer objects only; the
// drawable is an EaglLayer's renderbuffer. A context made for a window
// (an X11 window of a stage view) lives on that window's display and
// presents by copying a framebuffer into the window's framebuffer 0,
// placed as WindowPlacement places a picture in a window (scaled to fit,
// centred on black), and swapping.

#include "platform/eagl/EglDisplay.h"
#include "platform/eagl/WindowComposer.h"

#include <memory>
#include <string>

namespace eagl {

class WindowQuad;

// The native window a context presents into: an X11 connection (Display*)
// and a window of it, and what the window shows over the drawable (none:
// the drawable alone).
struct EaglWindow {
    void* nativeDisplay = nullptr;
    unsigned long nativeWindow = 0;
    WindowComposer composer;
};

class EaglContext {
public:
    // An ES 2 context (the driver may give a later version), with the GL
    // dispatch table loaded; null with 'error' set when none can be made.
    static std::unique_ptr<EaglContext> create(std::string& error);
    // The same on the window's display, with a surface for the window.
    static std::unique_ptr<EaglContext> createForWindow(const EaglWindow& window, std::string& error);
    ~EaglContext();
    EaglContext(const EaglContext&) = delete;
    EaglContext& operator=(const EaglContext&) = delete;

    bool makeCurrent();
    bool isCurrent() const;
    // Leaves no context current on this thread when it is this one.
    void releaseCurrent();
    // The entry point of that name, or null.
    static void* procAddress(const char* name);
    bool hasWindow() const { return m_surface != nullptr; }
    // Copies the framebuffer's lower-left width x height into the window's
    // framebuffer 0, scaled and centred on black into the window's size of
    // the moment (placeInWindow), and swaps; false without a window or
    // when EGL refuses. When the window's composer answers a picture, that
    // picture is shown in the framebuffer's place.
    // The context is current without a surface again afterwards.
    bool presentToWindow(uint32_t framebuffer, int32_t width, int32_t height);
    // How presentToWindow copies: a framebuffer blit where the driver has
    // one, else (or asked for Quad) a textured quad (WindowQuad.h).
    enum class WindowPresent { Blit, Quad };
    void setWindowPresent(WindowPresent how) { m_windowPresent = how; }

private:
    EaglContext() = default;

    void clearToBlack();
    WindowQuad& quad();
    static std::unique_ptr<EaglContext> make(std::shared_ptr<EglDisplay> display, const EaglWindow* window, std::string& error);

    std::shared_ptr<EglDisplay> m_display;
    void* m_context = nullptr;
    void* m_surface = nullptr;
    bool m_surfaceless = true;
    WindowPresent m_windowPresent = WindowPresent::Blit;
    std::unique_ptr<WindowQuad> m_quad;
    WindowComposer m_composer;
};

} // namespace eagl
