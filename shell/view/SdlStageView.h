#pragma once
// The stage view's client on Linux: an SDL2 window. The client rectangle
// is the window's size in pixels at the origin; invalidated rectangles
// gather until a redraw, and a redraw request posts one redraw event into
// SDL's queue, which the shell loop (SdlEventPump) turns into a redraw.
// With direct GL on, the hardware engine's "direct" and "gpu" contexts
// are GL contexts on the window's display that present into the window;
// otherwise no display context is made here (the caller shows a software
// screen itself). The soft keyboard, IME and orientation answer the
// defaults.

#include "player/events/view/ViewClient.h"

#include <cstdint>
#include <string>

struct SDL_Cursor;
struct SDL_Window;

namespace coreplayer {

class SdlStageView final : public DefaultViewClient {
public:
    // Opens a window of width × height pixels (hidden: never shown).
    // ok() tells whether it exists; error() why not.
    SdlStageView(const char* title, int32_t width, int32_t height, bool hidden);
    ~SdlStageView() override;

    bool ok() const { return m_window != nullptr; }
    const std::string& error() const { return m_error; }
    SDL_Window* window() const { return m_window; }
    uint32_t windowId() const;
    // The SDL event type of a redraw request.
    static uint32_t redrawEventType();
    void setDirectGl(bool on) { m_directGl = on; }
    DisplayContext* createDisplayContext(int32_t engine, int32_t mode, const render::SRECT& size,
                                         const render::SRECT& pixelSize) override;

    // The rectangles invalidated since the last call (pixels; empty: none).
    render::SRECT takeDirtyRect();
    // Called by the pump for a redraw event: the next request posts again.
    void redrawDone() { m_redrawPending = false; }
    int32_t redrawsDrawn() const { return m_redrawsDrawn; }

    void captureMouse() override;
    void releaseMouse() override;
    bool isMouseInside() override;
    bool isFullScreen() override;
    void setFullScreen(bool on, bool interactive) override;
    void redrawNow() override { ++m_redrawsDrawn; }
    // True when this request posted the redraw event.
    bool requestRedraw() override;
    void getClientRect(render::SRECT& out) override;
    void getDisplayRect(render::SRECT& out) override;
    void invalidateRect(const render::SRECT& rect) override;
    void getScreenRect(render::SRECT& screen, render::SRECT& usable) override;
    // Hidden: the pointer is not shown; arrow and ibeam: SDL's system
    // cursors of those shapes; button and hand: SDL's hand. A registered
    // cursor becomes a colour cursor of its pixels and hot spot.
    void setCursor(int32_t kind) override;
    void setCustomCursor(const CursorImage& image) override;
    // The kind shown now (View::kCursorCustom for a registered cursor;
    // -1 before the View chose one).
    int32_t cursorShown() const { return m_cursorShown; }

private:
    void show(SDL_Cursor* cursor, int32_t kind);

    SDL_Window* m_window = nullptr;
    SDL_Cursor* m_cursor = nullptr;
    int32_t m_cursorShown = -1;
    std::string m_error;
    render::SRECT m_dirty;
    bool m_redrawPending = false;
    int32_t m_redrawsDrawn = 0;
    bool m_directGl = false;
};

} // namespace coreplayer
