#pragma once
// SDL's pointer events as the stage view's fingers. A touchscreen's
// fingers (SDL_FINGERDOWN, _MOTION, _UP) are fingers, their normalised
// positions spread over the view's bounds; the mouse's button 1 is the
// mouse stand-in (MouseFingers) with Control and Shift read at the press,
// and the mouse events SDL makes from touches are skipped, since their
// fingers came already. Positions of mouse events are window coordinates,
// which 'toViewPoint' turns into view points.

#include "shell/view/MouseFingers.h"
#include "shell/view/TapCounter.h"

#include <SDL_events.h>

#include <functional>
#include <vector>

namespace shell {

class SdlTouchSource {
public:
    using ToViewPoint = std::function<ViewPoint(int32_t x, int32_t y)>;

    SdlTouchSource(CTStageView& view, ToViewPoint toViewPoint);

    // The view's bounds in points (where normalised finger positions land).
    void setBounds(float width, float height);
    // True when the event was a pointer event this source took.
    bool handle(const SDL_Event& event);
    // Ends what is down, as cancelled (the window lost focus).
    void cancelAll();

private:
    bool finger(const SDL_TouchFingerEvent& event);

    CTStageView& m_view;
    ToViewPoint m_toViewPoint;
    MouseFingers m_mouse;
    float m_width = 0, m_height = 0;
    std::vector<CTTouch> m_fingersDown;
    TapCounter m_taps;   // of the touchscreen
};

} // namespace shell
