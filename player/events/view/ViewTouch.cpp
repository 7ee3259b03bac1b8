// The touch and gesture entries of a View.

#include "player/core/player/PlayerFacts.h"
#include "player/core/player/PlayerInputState.h"
#include "player/display/list/DisplayEventLists.h"
#include "player/display/list/DisplayList.h"
#include "player/events/view/TouchInput.h"
#include "player/events/view/View.h"
#include "player/events/view/ViewInputHost.h"
#include "player/vm/oxmcore/UserInputClock.h"
#include "vm/core/telemetry/Telemetry.h"

namespace coreplayer {

namespace {

// A list without event lists counts as having no listeners, which lets both entries below return
// early.
int32_t listenerCount(DisplayList* list, bool touch)
{
    DisplayEventLists* lists = list ? list->eventLists() : nullptr;
    if (!lists)
        return 0;
    return touch ? lists->touchListeners : lists->gestureListeners;
}

} // namespace

// Runs the sample through the drag first and then through the listeners; either can make it count
// as handled.
bool View::touchEvent(const TouchSample& touch)
{
    qorex::TelemetrySpan span(telemetry(), ".player.touch");
    uint8_t phase = touch.stage & TouchSample::kPhaseMask;
    if (!phase || listenerCount(m_displayList, true) < 1)
        return false;
    PlayerInputState& in = input();
    // Suspension refuses new touches only; moves and ends of a touch already under way pass.
    if (phase == TouchSample::kBegin && in.inputSuspended)
        return false;
    if (refusesInput() || pointerBlocked())
        return false;
    noteUserInputOf(*m_player);
    // Fractions are cut off for the drag. The listeners get the sample as it came.
    int32_t x = int32_t(touch.x), y = int32_t(touch.y);
    bool handled = false;
    // The drag takes the finger's last position even outside the client area, and this does not
    // count as handling the sample.
    if ((phase & TouchSample::kEnd) && m_host->dragActive())
        m_host->updateTouchDrag(touch.id, x, y);
    // A finger that moves drags too: the drag follows begin and move samples.
    if (phase == TouchSample::kBegin || (phase & TouchSample::kMove)) {
        render::SRECT client;
        getClientRect(client);
        // All four edges belong to the area here, so x equal to xmax still drags.
        if (!client.isEmpty() && x >= client.xmin && x <= client.xmax && y >= client.ymin && y <= client.ymax)
            handled = m_host->updateTouchDrag(touch.id, x, y);
    }
    // The listeners are called even when the drag has already taken the sample.
    handled |= m_host->handleTouchEvent(*m_displayList, touch);
    if (phase & (TouchSample::kMove | TouchSample::kEnd))
        m_client->releaseMouse();
    return handled;
}

bool View::gestureEvent(const GestureRecord& gesture)
{
    qorex::TelemetrySpan span(telemetry(), ".player.gesture");
    if (listenerCount(m_displayList, false) < 1 || refusesInput() || pointerBlocked())
        return false;
    noteUserInputOf(*m_player);
    bool handled = m_host->handleGestureEvent(*m_displayList, gesture);
    m_client->releaseMouse();
    return handled;
}

} // namespace coreplayer
