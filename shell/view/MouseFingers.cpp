/*
 * Turns one mouse button's press, drag and release into touch calls with one or two fingers. The
 * mode chosen at the press holds until release or cancel, and fingersAt() derives the fingers from
 * it each time.
 */
#include "shell/view/MouseFingers.h"

namespace shell {

std::vector<CTTouch> MouseFingers::fingersAt(ViewPoint point) const
{
    std::vector<CTTouch> fingers;
    CTTouch first;
    first.finger = kFirstFinger;
    first.location = point;
    first.timestamp = m_timestamp;
    first.tapCount = m_mode == Mode::kOne ? m_clicks : 1;
    fingers.push_back(first);
    if (m_mode == Mode::kMirrored || m_mode == Mode::kTogether) {
        CTTouch second = first;
        second.finger = kSecondFinger;
        // Later by a hair, so the first stays the mouse finger.
        second.timestamp = m_timestamp + 1e-6;
        // Reflects the point through the press: pressed at (100, 100) and now at (110, 95), the
        // second finger is at (90, 105).
        if (m_mode == Mode::kMirrored)
            second.location = { 2 * m_press.x - point.x, 2 * m_press.y - point.y };
        fingers.push_back(second);
    }
    return fingers;
}

void MouseFingers::press(ViewPoint point, double timestamp, int32_t clicks, bool control, bool shift)
{
    if (m_mode != Mode::kNone)
        return;
    // Control wins when both keys are held.
    m_mode = control ? Mode::kMirrored : shift ? Mode::kTogether : Mode::kOne;
    m_press = m_last = point;
    m_timestamp = timestamp;
    m_clicks = clicks > 0 ? clicks : 1;
    const std::vector<CTTouch> fingers = fingersAt(point);
    m_view.touchesBegan(fingers, fingers.size());
}

void MouseFingers::drag(ViewPoint point)
{
    if (m_mode == Mode::kNone || (point.x == m_last.x && point.y == m_last.y))
        return;
    m_last = point;
    m_view.touchesMoved(fingersAt(point));
}

void MouseFingers::release(ViewPoint point)
{
    if (m_mode == Mode::kNone)
        return;
    // Sends a move first if the release point differs from the last one.
    drag(point);
    // Built before the mode is reset, as fingersAt() needs it to know about a second finger.
    const std::vector<CTTouch> fingers = fingersAt(point);
    m_mode = Mode::kNone;
    m_view.touchesEnded(fingers);
}

void MouseFingers::cancel()
{
    if (m_mode == Mode::kNone)
        return;
    const std::vector<CTTouch> fingers = fingersAt(m_last);
    m_mode = Mode::kNone;
    m_view.touchesCancelled(fingers);
}

} // namespace shell
