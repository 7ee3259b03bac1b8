/*
 * Turns a shell's pointer, touch and gesture input into calls on one View. Touch and gesture
 * records are passed on according to the player's input mode, and a primary touch can also run
 * through press, move and release as a mouse would. The click count that press and release share
 * is the only setting kept between calls.
 */
#include "player/events/view/ShellInput.h"

#include "player/core/player/CorePlayer.h"
#include "player/events/view/TouchInput.h"
#include "player/events/view/View.h"

namespace coreplayer {

bool ShellInput::move(int32_t x, int32_t y) { return m_view.mouseMove(x, y, false, false); }

bool ShellInput::press(int32_t x, int32_t y)
{
    // A desktop pointer moved to the point before it pressed: a second
    // move there would end the player's double-click count.
    const PlayerInputState& in = m_view.player()->input();
    bool alreadyThere = m_clickCount < 0 && in.lastMouseList == m_view.displayList() && in.lastMouseX == x && in.lastMouseY == y;
    bool moved = !alreadyThere && m_view.mouseMove(x, y, true, false);
    // mouseDown stands left of the || so that it runs even when the move was handled.
    return m_view.mouseDown(x, y, m_clickCount) || moved;
}

bool ShellInput::release(int32_t x, int32_t y) { return m_view.mouseUp(x, y, m_clickCount); }

bool ShellInput::doubleClick(int32_t x, int32_t y) { return m_view.mouseDoubleClick(x, y, 2); }

bool ShellInput::wheel(int32_t x, int32_t y, int32_t delta) { return m_view.mouseWheel(x, y, delta); }

bool ShellInput::touch(const TouchSample& sample)
{
    CorePlayer* player = m_view.player();
    bool handled = false;
    if (player->inputMode() == kModeTouchPoint)
        handled = m_view.touchEvent(sample);
    if (player->input().mapTouchToMouse && sample.primary) {
        int32_t x = int32_t(sample.x), y = int32_t(sample.y);
        uint8_t phase = sample.stage & TouchSample::kPhaseMask;
        if (phase & TouchSample::kBegin)
            handled |= press(x, y);
        else if (phase & TouchSample::kMove)
            handled |= move(x, y);
        // Not an else branch: a sample with stage 5 (begin and end) presses and then releases.
        if (phase & TouchSample::kEnd)
            handled |= release(x, y);
    }
    return handled;
}

bool ShellInput::gesture(const GestureRecord& record)
{
    constexpr uint32_t both = GestureRecord::kBegin | GestureRecord::kEnd;
    if ((record.phase & both) != both)
        return oneGesture(record);
    GestureRecord begin = record;
    // Each copy loses just one bit: phase 5 becomes 1 and then 4, phase 7 becomes 3 and then 6.
    begin.phase = record.phase & ~GestureRecord::kEnd;
    GestureRecord end = record;
    end.phase = record.phase & ~GestureRecord::kBegin;
    bool handled = oneGesture(begin);
    return oneGesture(end) || handled;
}

bool ShellInput::oneGesture(GestureRecord record)
{
    if (m_view.player()->inputMode() != kModeGesture)
        return false;
    // The whole value is compared, so phase 3 counts as a boundary and phase 2 does not.
    record.boundary = record.phase != GestureRecord::kUpdate && record.phase != GestureRecord::kAll;
    return m_view.gestureEvent(record);
}

} // namespace coreplayer
