// The player's pointer entry points: closing or no handler answers false.

#include "player/core/input/PointerInputHandler.h"
#include "player/core/player/CorePlayer.h"

namespace coreplayer {

bool CorePlayer::handleMouseEvent(DisplayList* list, int32_t code, int32_t x, int32_t y, int32_t clickCount, bool* prevented)
{
    // Cleared before the refusal below, so a caller that ignores the result still reads false
    // rather than a stale value.
    if (prevented)
        *prevented = false;
    // A closing player refuses events even while its handler still exists; the null test guards
    // the call below.
    if (m_closing || !m_pointerInput)
        return false;
    return m_pointerInput->handleMouseEvent(list, code, x, y, clickCount, prevented);
}

bool CorePlayer::handleTouchEvent(DisplayList* list, const TouchEventData& sample, bool* prevented)
{
    if (prevented)
        *prevented = false;
    // The same refusal as for the mouse; the answer is false with prevented already cleared.
    if (m_closing || !m_pointerInput)
        return false;
    return m_pointerInput->handleTouchEvent(list, sample, prevented);
}

bool CorePlayer::handleGestureEvent(DisplayList* list, const GestureData& gesture, bool* prevented)
{
    if (prevented)
        *prevented = false;
    if (m_closing || !m_pointerInput)
        return false;
    // From here on the handler decides both the result and prevented.
    return m_pointerInput->handleGestureEvent(list, gesture, prevented);
}

} // namespace coreplayer
