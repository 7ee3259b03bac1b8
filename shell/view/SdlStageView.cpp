/*
 * Wraps one SDL window as the View's client and gathers invalidated rectangles into single redraw
 * events. invalidateRect adds to m_dirty and calls requestRedraw, which posts nothing more until
 * redrawDone() clears the pending flag; takeDirtyRect hands out what was gathered. If the
 * constructor fails, m_window stays null, m_error says why, and queries such as windowId and
 * getClientRect answer zero or empty.
 */
#include "shell/view/SdlStageView.h"

#include "platform/eagl/EaglContext.h"
#include "shell/view/StageGlContexts.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdlib>

namespace coreplayer {

namespace {

// SRECT takes both x values first, then both y values: 100 x 50 at (10, 20) becomes {10, 110, 20,
// 70}.
render::SRECT rectOf(const SDL_Rect& r) { return {r.x, r.x + r.w, r.y, r.y + r.h}; }

} // namespace

SdlStageView::SdlStageView(const char* title, int32_t width, int32_t height, bool hidden)
{
    // Without a display SDL may fall back to a driver that shows nothing; a
    // window nobody can see is refused unless a driver is asked for by name.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) {
        m_error = "no window: no display (DISPLAY and WAYLAND_DISPLAY are not set)";
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        m_error = std::string("no window: ") + SDL_GetError();
        return;
    }
    uint32_t flags = SDL_WINDOW_ALLOW_HIGHDPI | (hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    m_window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, flags);
    if (!m_window) {
        m_error = std::string("no window: ") + SDL_GetError();
        // The subsystems are given back here because the destructor returns early when there is no
        // window.
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
}

DisplayContext* SdlStageView::createDisplayContext(int32_t engine, int32_t mode, const render::SRECT& size,
                                                   const render::SRECT&)
{
    constexpr int32_t kHardwareEngine = 1;
    constexpr int32_t kModeGpu = 2;
    if (!m_directGl || !m_window || engine != kHardwareEngine || !view() || size.isEmpty())
        return nullptr;
    SDL_SysWMinfo info;
    // SDL fills in the window info only when the caller has stated its version. The x11 fields
    // read below are part of a union and mean something only under the X11 driver.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(m_window, &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    const eagl::EaglWindow window { info.info.x11.display, info.info.x11.window, nullptr };
    const int32_t width = size.xmax - size.xmin, height = size.ymax - size.ymin;
    // Any mode other than the GPU one gets the direct context.
    return mode == kModeGpu ? shell::makeGpuDisplayContext(*view(), width, height, &window)
                            : shell::makeDirectDisplayContext(*view(), width, height, &window);
}

SdlStageView::~SdlStageView()
{
    if (!m_window)
        return;
    // The cursor goes before the video subsystem that made it quits.
    if (m_cursor)
        SDL_FreeCursor(m_cursor);
    SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

uint32_t SdlStageView::windowId() const { return m_window ? SDL_GetWindowID(m_window) : 0; }

uint32_t SdlStageView::redrawEventType()
{
    // Registered once, at the first call, and shared by all stage views; the windowID in the event
    // tells them apart.
    static const uint32_t type = SDL_RegisterEvents(1);
    return type;
}

render::SRECT SdlStageView::takeDirtyRect()
{
    render::SRECT out = m_dirty;
    m_dirty = render::SRECT::empty();
    return out;
}

void SdlStageView::captureMouse() { SDL_CaptureMouse(SDL_TRUE); }

void SdlStageView::releaseMouse() { SDL_CaptureMouse(SDL_FALSE); }

bool SdlStageView::isMouseInside() { return m_window && SDL_GetMouseFocus() == m_window; }

bool SdlStageView::isFullScreen()
{
    return m_window && (SDL_GetWindowFlags(m_window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

void SdlStageView::setFullScreen(bool on, bool interactive)
{
    if (m_window)
        SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Interactive counts only in full screen, so leaving it clears the flag whatever was passed.
    setFullScreenInteractiveFlag(on && interactive);
}

bool SdlStageView::requestRedraw()
{
    if (m_redrawPending || !m_window)
        return false;
    SDL_Event event {};
    event.type = redrawEventType();
    event.user.windowID = windowId();
    if (SDL_PushEvent(&event) != 1)
        return false;
    // Set only once the event is in the queue. If SDL refused it, the flag stays down and a later
    // request can try again; set earlier, no redraw would ever be posted again.
    m_redrawPending = true;
    return true;
}

void SdlStageView::getClientRect(render::SRECT& out)
{
    if (!m_window) {
        out = render::SRECT::empty();
        return;
    }
    int w = 0, h = 0;
    // Pixels, not window units: on a display scaled by 2 a window of 800 x 600 can answer 1600 x
    // 1200.
    SDL_GetWindowSizeInPixels(m_window, &w, &h);
    out = {0, w, 0, h};
}

void SdlStageView::getDisplayRect(render::SRECT& out) { getClientRect(out); }

void SdlStageView::invalidateRect(const render::SRECT& rect)
{
    if (rect.isEmpty())
        return;
    // The area is added before the request, so it is kept even when a redraw is already pending
    // and nothing new is posted.
    render::SRECT::unionRect(m_dirty, m_dirty, rect);
    requestRedraw();
}

void SdlStageView::getScreenRect(render::SRECT& screen, render::SRECT& usable)
{
    // SDL answers a negative index on failure; the first display then stands in. Without usable
    // bounds, the full bounds serve for both.
    int display = m_window ? SDL_GetWindowDisplayIndex(m_window) : 0;
    SDL_Rect r;
    screen = SDL_GetDisplayBounds(display < 0 ? 0 : display, &r) == 0 ? rectOf(r) : render::SRECT::empty();
    usable = SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &r) == 0 ? rectOf(r) : screen;
}

} // namespace coreplayer
