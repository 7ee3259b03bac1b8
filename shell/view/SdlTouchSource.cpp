#include "shell/view/SdlTouchSource.h"

#include <SDL_keyboard.h>
#include <SDL_touch.h>

#include <algorithm>

namespace shell {

SdlTouchSource::SdlTouchSource(CTStageView& view, ToViewPoint toViewPoint)
    : m_view(view), m_toViewPoint(std::move(toViewPoint)), m_mouse(view)
{
}

void SdlTouchSource::setBounds(float width, float height)
{
    m_width = width;
    m_height = height;
}

bool SdlTouchSource::handle(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
            return false;
        if (event.type == SDL_MOUSEBUTTONDOWN) {
            const SDL_Keymod mods = SDL_GetModState();
            // SDL counts milliseconds and the view gets seconds: 1500 becomes 1.5.
            m_mouse.press(m_toViewPoint(event.button.x, event.button.y), double(event.button.timestamp) / 1000,
                          event.button.clicks, (mods & KMOD_CTRL) != 0, (mods & KMOD_SHIFT) != 0);
        } else {
            m_mouse.release(m_toViewPoint(event.button.x, event.button.y));
        }
        return true;
    case SDL_MOUSEMOTION:
        // Motion without the left button held is mere hovering and is not taken.
        if (event.motion.which == SDL_TOUCH_MOUSEID || !(event.motion.state & SDL_BUTTON_LMASK))
            return false;
        m_mouse.drag(m_toViewPoint(event.motion.x, event.motion.y));
        return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        return finger(event.tfinger);
    default:
        return false;
    }
}

bool SdlTouchSource::finger(const SDL_TouchFingerEvent& event)
{
    CTTouch touch;
    touch.finger = uint64_t(event.fingerId);
    // Touch positions run from 0 to 1, so 0.5 across a width of 1024 lands at 512.
    touch.location = { event.x * m_width, event.y * m_height };
    touch.timestamp = double(event.timestamp) / 1000;
    auto down = std::find_if(m_fingersDown.begin(), m_fingersDown.end(),
                             [&](const CTTouch& t) { return t.finger == touch.finger; });
    const int64_t ms = int64_t(event.timestamp);
    if (event.type == SDL_FINGERDOWN) {
        // A second begin for a finger already down is taken but not reported again.
        if (down != m_fingersDown.end())
            return true;
        // Counted before the finger is added, so the first argument is the number of other fingers
        // down, 0 for the first.
        touch.tapCount = m_taps.begin(m_fingersDown.size(), 1, touch.location, ms);
        m_fingersDown.push_back(touch);
        m_view.touchesBegan({ touch }, m_fingersDown.size());
        return true;
    }
    touch.tapCount = down->tapCount;
    if (down == m_fingersDown.end())
        return true;   // a finger that began before this view saw it
    if (event.type == SDL_FINGERMOTION) {
        // The stored position follows the finger, so a later cancel reports where it last was.
        down->location = touch.location;
        m_view.touchesMoved({ touch });
        return true;
    }
    m_fingersDown.erase(down);
    // After the erase the size counts the fingers that remain, 0 when the last one lifts.
    m_taps.end(m_fingersDown.size(), 1, touch.location, ms, touch.tapCount);
    m_view.touchesEnded({ touch });
    return true;
}

void SdlTouchSource::cancelAll()
{
    m_mouse.cancel();
    if (m_fingersDown.empty())
        return;
    // The list is emptied before the view is told, so a call back into this source already finds
    // no finger down.
    const std::vector<CTTouch> fingers = std::move(m_fingersDown);
    m_fingersDown.clear();
    m_view.touchesCancelled(fingers);
}

} // namespace shell
