/*
 * Turns the view's pixel points into twips and hands input to the player or to the display list.
 * Hit tests and button states go straight to the list and work without a player. Pointer events,
 * drags and URL requests need m_player; when it is null they answer false or do nothing.
 */
#include "player/events/view/DisplayListInputHost.h"

#include "player/core/input/PointerInputHandler.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/display/list/DisplayList.h"
#include "player/display/renderpass/Units.h"
#include "player/events/view/TouchInput.h"

#include <cstring>

namespace coreplayer {

bool DisplayListInputHost::handleMouseEvent(DisplayList& list, int code, int32_t x, int32_t y, int clickCount)
{
    return m_player && m_player->handleMouseEvent(&list, code, x * kTwipsPerPixel, y * kTwipsPerPixel, clickCount);
}

bool DisplayListInputHost::handleTouchEvent(DisplayList& list, const TouchSample& touch)
{
    if (!m_player)
        return false;
    TouchEventData sample;
    sample.id = touch.id;
    sample.primaryPoint = touch.primary;
    // Touch points are scaled as floats, so fractions of a pixel are kept.
    sample.x = touch.x * float(kTwipsPerPixel);
    sample.y = touch.y * float(kTwipsPerPixel);
    // The samples come in groups of three, and the third value of the first group serves as the
    // pressure; with less than one full group it is 0.
    sample.pressure = touch.samplesLength >= 3 ? touch.samples[2] : 0;
    sample.stage = playerTouchPhases(touch.stage);
    // The integer division drops an incomplete last group: a length of 7 copies 7 / 3 * 3 = 6
    // values.
    if (touch.samples)
        sample.samples.assign(touch.samples, touch.samples + touch.samplesLength / 3 * 3);
    return m_player->handleTouchEvent(&list, sample);
}

bool DisplayListInputHost::handleGestureEvent(DisplayList& list, const GestureRecord& gesture)
{
    if (!m_player)
        return false;
    GestureData data;
    data.type = gesture.name;
    // The cast comes after the scaling, so half a pixel still counts in twips; casting first would
    // lose it.
    data.x = int32_t(gesture.x * float(kTwipsPerPixel));
    data.y = int32_t(gesture.y * float(kTwipsPerPixel));
    // The player's phase 0 starts a gesture (it hit-tests a new target).
    data.phase = gesture.phase & GestureRecord::kBegin ? 0 : int32_t(gesture.phase);
    // The name is taken from the original phase bits, since data.phase has been replaced by 0 when
    // the begin bit is set.
    data.phaseName = gesturePhaseName(gesture.phase);
    // The two-finger tap is a plain gesture; the others transform.
    data.transform = std::strcmp(gesture.name, "gestureTwoFingerTap") != 0;
    data.scaleX = gesture.scaleX;
    data.scaleY = gesture.scaleY;
    data.rotation = gesture.rotation;
    data.offsetX = gesture.offsetX;
    data.offsetY = gesture.offsetY;
    return m_player->handleGestureEvent(&list, data);
}

SObject* DisplayListInputHost::hitTest(DisplayList& list, int32_t x, int32_t y)
{
    return list.hitTest({x * kTwipsPerPixel, y * kTwipsPerPixel});
}

int DisplayListInputHost::updateButtonState(DisplayList& list, SObject* node, bool pressed, int mode)
{
    return list.updateButtonState(node, pressed, mode);
}

bool DisplayListInputHost::dragActive()
{
    // Both the player and its pointer handler may be absent, which counts as no drag.
    PointerInputHandler* input = m_player ? m_player->pointerInput() : nullptr;
    return input && input->dragging();
}

bool DisplayListInputHost::updateTouchDrag(int32_t touchId, int32_t x, int32_t y)
{
    PointerInputHandler* input = m_player ? m_player->pointerInput() : nullptr;
    return input && input->updateTouchDrag(touchId, x * kTwipsPerPixel, y * kTwipsPerPixel);
}

void DisplayListInputHost::doActions()
{
    if (m_player)
        m_player->requests().DoURLRequests(false);
}

} // namespace coreplayer
