#pragma once
// The shell loop's input step on Linux: takes SDL's queued events for one
// stage view and hands them to its View the way the platform shell does
// (ShellInput): pointer motion, the left button (the player counts the
// clicks of a double click), the wheel, fingers as touch
// samples (the first finger down is the primary touch), multi-finger
// gestures, keys with their key codes, the view's redraw requests, and the
// window's focus and minimise changes.

#include "player/core/input/ZolvoKey.h"
#include "player/events/view/ShellInput.h"
#include "player/session/replay/WindowInputLines.h"

#include <SDL_events.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace coreplayer {

class SdlStageView;
class View;

struct SdlKeyEvent {
    ZolvoKey key;
    uint32_t keyCode = 0;
    bool down = false;
    bool shift = false;
    bool control = false;
    bool alt = false;
};

class SdlEventPump {
public:
    SdlEventPump(SdlStageView& stageView, View& view);

    // A key with a key code (0: none).
    std::function<void(const SdlKeyEvent&)> onKey;
    // The redraw the view asked for.
    std::function<void()> onRedraw;
    // The window lost or gained the focus, was minimised or restored.
    std::function<void(WindowChange)> onWindowChange;
    // Set by a quit event.
    bool quitRequested() const { return m_quit; }

    // Handles every queued event; answers how many were handled.
    int pump();
    // One event; false when it was not for this view.
    bool handle(const SDL_Event& event);

private:
    bool forThisWindow(uint32_t windowId) const;
    bool finger(const SDL_TouchFingerEvent& event, uint8_t phase);

    SdlStageView& m_stageView;
    View& m_view;
    ShellInput m_shell;
    std::vector<SDL_FingerID> m_fingersDown;
    bool m_quit = false;
};

} // namespace coreplayer
