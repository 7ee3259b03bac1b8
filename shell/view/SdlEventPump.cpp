/*
 * Drains SDL's event queue and turns events that belong to one stage view into calls on
 * ShellInput, the View or the optional callbacks. pump() polls, handle() dispatches by type, and
 * the three finger cases share finger(), which keeps the list of fingers that are down between
 * events. Mouse events that SDL makes from touches are dropped, because the same contact also
 * arrives as a finger event. An event for another window answers false and is not counted, yet
 * pump() has already taken it off the queue.
 */
#include "shell/view/SdlEventPump.h"

#include "shell/view/SdlKeyTable.h"
#include "shell/view/SdlStageView.h"
#include "player/events/view/View.h"
#include "player/events/view/TouchInput.h"

#include <algorithm>

namespace coreplayer {

SdlEventPump::SdlEventPump(SdlStageView& stageView, View& view) : m_stageView(stageView), m_view(view), m_shell(view)
{
    // Double clicks are the player's to count, from the time between clicks.
    m_shell.setPlayerCountsClicks(true);
}

int SdlEventPump::pump()
{
    int handled = 0;
    SDL_Event event;
    // Polling does not wait, so the loop ends once the queue is empty. An event posted by a
    // handler is still seen in the same call: an exposed window invalidates its area, which queues
    // a redraw event that a later turn of this loop takes.
    while (SDL_PollEvent(&event))
        handled += handle(event) ? 1 : 0;
    return handled;
}

// SDL gives id 0 to events that are tied to no window, so those are taken rather than lost.
bool SdlEventPump::forThisWindow(uint32_t windowId) const { return windowId == 0 || windowId == m_stageView.windowId(); }

bool SdlEventPump::handle(const SDL_Event& event)
{
    // The redraw type is registered at run time and so cannot be a case label; it is tested ahead
    // of the switch.
    if (event.type == SdlStageView::redrawEventType()) {
        if (!forThisWindow(event.user.windowID))
            return false;
        // The pending flag is cleared before the redraw runs, so an invalidation made while
        // drawing posts a new event. Cleared afterwards, that request would be swallowed by the
        // pending check in requestRedraw.
        m_stageView.redrawDone();
        m_stageView.redrawNow();
        if (onRedraw)
            onRedraw();
        return true;
    }
    switch (event.type) {
    case SDL_QUIT:
        m_quit = true;
        return true;
    case SDL_MOUSEMOTION:
        if (!forThisWindow(event.motion.windowID) || event.motion.which == SDL_TOUCH_MOUSEID)
            return false;
        m_shell.move(event.motion.x, event.motion.y);
        return true;
    case SDL_MOUSEBUTTONDOWN:
        if (!forThisWindow(event.button.windowID) || event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
            return false;
        m_shell.press(event.button.x, event.button.y);
        return true;
    case SDL_MOUSEBUTTONUP:
        if (!forThisWindow(event.button.windowID) || event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
            return false;
        m_shell.release(event.button.x, event.button.y);
        return true;
    case SDL_MOUSEWHEEL: {
        if (!forThisWindow(event.wheel.windowID) || event.wheel.which == SDL_TOUCH_MOUSEID)
            return false;
        // With a flipped wheel SDL reports the opposite sign; negating it, -1 to 1, gives both
        // settings the same sense.
        int32_t delta = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        // A coordinate of 0 in the event counts as not given, and the pointer position SDL keeps
        // stands in for it. Each axis is chosen on its own.
        m_shell.wheel(event.wheel.mouseX ? event.wheel.mouseX : x, event.wheel.mouseY ? event.wheel.mouseY : y, delta);
        return true;
    }
    case SDL_FINGERDOWN:
        return finger(event.tfinger, TouchSample::kBegin);
    case SDL_FINGERMOTION:
        return finger(event.tfinger, TouchSample::kMove);
    case SDL_FINGERUP:
        return finger(event.tfinger, TouchSample::kEnd);
    case SDL_MULTIGESTURE: {
        render::SRECT client;
        m_stageView.getClientRect(client);
        GestureRecord record;
        // One record carries both scale and rotation; the name depends only on whether there was
        // any turn, so a pinch with a slight twist is a rotate.
        bool rotating = event.mgesture.dTheta != 0;
        record.name = rotating ? "gestureRotate" : "gestureZoom";
        record.phase = GestureRecord::kUpdate;
        // The gesture's centre is normalised to 0..1: 0.5 in a client area 800 pixels wide gives
        // 400.
        record.x = event.mgesture.x * float(client.xmax - client.xmin);
        record.y = event.mgesture.y * float(client.ymax - client.ymin);
        // dDist is the change in finger distance, so 0.05 becomes a scale of 1.05 and -0.05 one of
        // 0.95.
        record.scaleX = record.scaleY = 1.0f + event.mgesture.dDist;
        // SDL gives the turn in radians; the factor is 180/pi, so 0.1 becomes about 5.73 degrees.
        record.rotation = event.mgesture.dTheta * 57.29577951308232f;
        m_shell.gesture(record);
        return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (!forThisWindow(event.key.windowID))
            return false;
        SdlKeyEvent key;
        key.key = zolvoKeyOfSdlKey(event.key.keysym.sym, event.key.keysym.mod);
        const int32_t code = key.key.keyCode();
        // A negative code would turn into a huge unsigned number, so it is reported as 0, no code.
        key.keyCode = code < 0 ? 0 : uint32_t(code);
        key.down = event.type == SDL_KEYDOWN;
        key.shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
        key.control = (event.key.keysym.mod & KMOD_CTRL) != 0;
        key.alt = (event.key.keysym.mod & KMOD_ALT) != 0;
        // The key's character follows its key-down as the platform's key press.
        if (key.down) {
            m_view.keyDown(key.key);
            m_view.keyPress(key.key);
        } else
            m_view.keyUp(key.key);
        if (onKey)
            onKey(key);
        return true;
    }
    case SDL_WINDOWEVENT:
        if (!forThisWindow(event.window.windowID))
            return false;
        // Both events leave the whole client area to be drawn again, not just a part of it.
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            render::SRECT client;
            m_stageView.getClientRect(client);
            m_stageView.invalidateRect(client);
        }
        if (onWindowChange) {
            switch (event.window.event) {
            case SDL_WINDOWEVENT_FOCUS_LOST: onWindowChange(WindowChange::FocusOut); break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: onWindowChange(WindowChange::FocusIn); break;
            case SDL_WINDOWEVENT_MINIMIZED: onWindowChange(WindowChange::Minimize); break;
            case SDL_WINDOWEVENT_RESTORED: onWindowChange(WindowChange::Restore); break;
            default: break;
            }
        }
        return true;
    default:
        return false;
    }
}

bool SdlEventPump::finger(const SDL_TouchFingerEvent& event, uint8_t phase)
{
    if (!forThisWindow(event.windowID))
        return false;
    render::SRECT client;
    m_stageView.getClientRect(client);
    TouchSample sample;
    // The sample gets the id cut to 32 bits, while m_fingersDown compares SDL's full id.
    sample.id = int32_t(event.fingerId);
    sample.x = event.x * float(client.xmax - client.xmin);
    sample.y = event.y * float(client.ymax - client.ymin);
    sample.stage = phase;
    // The sample points at this local array, so the pointer holds only until finger() returns.
    float pressure[3] = {sample.x, sample.y, event.pressure};
    sample.samples = pressure;
    sample.samplesLength = 3;
    auto known = std::find(m_fingersDown.begin(), m_fingersDown.end(), event.fingerId);
    if (phase == TouchSample::kBegin && known == m_fingersDown.end()) {
        m_fingersDown.push_back(event.fingerId);
        // push_back may move the vector's storage, so the iterator is taken anew.
        known = m_fingersDown.end() - 1;
    }
    // The finger at the front of the list is the primary one: with A down and then B, A is primary
    // and B is not. This is read before the erase below, which would invalidate the iterator and
    // lose the answer for a finger that is lifting.
    sample.primary = known == m_fingersDown.begin();
    if (phase == TouchSample::kEnd && known != m_fingersDown.end())
        m_fingersDown.erase(known);
    m_shell.touch(sample);
    return true;
}

} // namespace coreplayer
