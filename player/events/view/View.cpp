/*
 * Carries pointer input from one window to the player's display list and keeps the window's cursor
 * and mouse lock in step with it. Moves, presses and releases pass the listeners, which may
 * consume them, and the checks for a closing or blocked player; then clips and the script Mouse
 * object hear of them, the button step runs, and the input host and text fields get the event.
 * Pointer position, press and pan state live in the player's PlayerInputState, so a press, the
 * moves after it and its release depend on each other through that record.
 */
#include "player/events/view/View.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/player/CorePlayer.h"
#include "player/display/character/SCharacter.h"
#include "player/display/hooks/NodeScriptHooks.h"
#include "player/display/context/DisplayContext.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/events/pointer/InputVersionRules.h"
#include "player/events/view/DisplayListInputHost.h"
#include "player/events/view/UserGesture.h"
#include "player/events/view/ViewCursorTicker.h"
#include "player/events/view/ViewFieldTicker.h"
#include "player/events/view/ViewInputHost.h"
#include "player/events/view/ViewStage3D.h"
#include "player/entry/PlayerEntryGuard.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/oxmcore/UserInputClock.h"
#include "vm/core/telemetry/Telemetry.h"

#include <algorithm>

namespace coreplayer {

namespace {

bool inside(const render::SRECT& r, int32_t x, int32_t y)
{
    // Both edges count as inside: with xmin 0 and xmax 100, x = 100 is accepted. An empty
    // rectangle contains no point.
    return !r.isEmpty() && x >= r.xmin && x <= r.xmax && y >= r.ymin && y <= r.ymax;
}

// Runs 'body' inside the player's entry guard; false when entry is refused.
template<typename Body>
bool guarded(CorePlayer* player, Body&& body)
{
    bool result = false;
    EntryResult ran = PlayerEntryGuard::enter(*player, [&] { result = body(); });
    return ran == EntryResult::Ran && result;
}

} // namespace

// The two GC roots get the address of a pointer field, not an object. Each field is declared ahead
// of its root, so it is already null when the root is made; keep that order in the class.
View::View(CorePlayer* player, DisplayList* displayList, ViewInputHost* host)
    : m_player(player), m_displayList(displayList), m_client(std::make_unique<DefaultViewClient>(this)),
      m_ime(player ? player->gc() : nullptr),
      m_softKeyboardOwnerRoot(player ? player->gc() : nullptr, &m_softKeyboardOwner, sizeof m_softKeyboardOwner),
      m_stage3DRoot(player ? player->gc() : nullptr, &m_stage3D, sizeof m_stage3D)
{
    if (!host) {
        m_ownHost = std::make_unique<DisplayListInputHost>(player);
        host = m_ownHost.get();
    }
    m_host = host;
    m_renderMode = player ? uint32_t(player->renderMode()) : 0;
    if (player)
        player->viewOpened();
}

View::~View()
{
    // The tickers refer back to this View, so they leave the player's listener list before the
    // members that own them are destroyed. Otherwise the player would be left with pointers to
    // freed tickers.
    if (m_stage3DTicker && m_player)
        m_player->removeEventListener(m_stage3DTicker.get());
    if (m_cursorTicker && m_player)
        m_player->removeEventListener(m_cursorTicker.get());
    if (m_fieldTicker && m_player)
        m_player->removeEventListener(m_fieldTicker.get());
    // A shared screen outlives the View: it keeps none of its planes.
    if (m_sharedScreen)
        m_videoPlanes.clear(m_sharedScreen);
    releaseDisplayContext();
    if (m_player)
        m_player->viewClosed();
}

void View::setViewClient(std::unique_ptr<ViewClient> client)
{
    // Null brings back the default client, so m_client is never left empty and the rest of the
    // class can use it without a test.
    m_client = client ? std::move(client) : std::make_unique<DefaultViewClient>(this);
    m_client->setView(this);
}

void View::setInputHost(ViewInputHost* host)
{
    if (host) {
        // m_host is pointed at the new host before the View's own one is deleted, so it never
        // refers to a freed object. Null leaves the present host in place.
        m_host = host;
        m_ownHost.reset();
    }
}

void View::addEventListener(EventListener* listener)
{
    if (!m_listeners)
        m_listeners = std::make_unique<std::vector<EventListener*>>();
    m_listeners->push_back(listener);
}

void View::removeEventListener(EventListener* listener)
{
    if (!m_listeners)
        return;
    auto& list = *m_listeners;
    // A listener that was added twice loses both entries here.
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
    // The vector exists only while it has entries; hasEventListeners relies on this, as it tests
    // nothing but the pointer.
    if (list.empty())
        m_listeners.reset();
}

PlayerInputState& View::input() const { return m_player->input(); }

qorex::Telemetry* View::telemetry() const
{
    PlayerOxmCore* core = m_player->oxmCore();
    return core ? core->telemetry() : nullptr;
}

bool View::filtersConsume(PointerFilter kind, int32_t x, int32_t y)
{
    if (!m_listeners)
        return false;
    // A filter may remove itself while it runs.
    std::vector<EventListener*> snapshot = *m_listeners;
    // The copy also keeps the loop valid when a removal empties and deletes the list. A listener
    // that an earlier one removes is still called for this event, so it has to stay alive until
    // the loop ends.
    for (EventListener* listener : snapshot) {
        bool consumed = kind == PointerFilter::Down ? listener->onMouseDown(*this, x, y)
            : kind == PointerFilter::Move           ? listener->onMouseMove(*this, x, y)
                                            : listener->onMouseUp(*this, x, y);
        if (consumed)
            return true;
    }
    return false;
}

bool View::refusesInput() const { return m_player->isClosing() || m_player->contentAborted(); }

void View::setPointerInputWithheld(bool withheld)
{
    // Only starting needs the player's permission; withholding can be stopped even after that
    // permission is gone.
    if (withheld && !m_player->allowsPointerWithhold())
        return;
    if (withheld == m_pointerInputWithheld)
        return;
    m_pointerInputWithheld = withheld;
    m_displayList->clearHitTestCache();
    m_player->pointerWithholdChanged(withheld);
}

bool View::pointerBlocked() const { return !input().mouseInputEnabled || input().modal; }

void View::setProcessButtonDown(bool down) { m_player->globals().setMouseButtonDown(down); }

bool View::mouseMove(int32_t x, int32_t y, bool force, bool synthetic)
{
    if (filtersConsume(PointerFilter::Move, x, y))
        return false;
    PlayerInputState& in = input();
    if (m_player->isClosing() || in.inputSuspended || m_player->checkContentAborted())
        return false;
    // A repeated move to the same point of the same list is dropped unless forced. After a move to
    // 40, 30 a second one there does nothing, while the move ahead of a press is forced and goes
    // through.
    if (!force && x == in.lastMouseX && y == in.lastMouseY && in.lastMouseList == m_displayList)
        return false;
    // A blocked move returns before the last point is stored, so a move to the same place after
    // unblocking is still seen as new.
    if (pointerBlocked())
        return false;
    if (!synthetic)
        noteUserInputOf(*m_player);
    qorex::TelemetrySpan span(telemetry(), ".player.mouse.move");
    // Stored before any handler runs, so code that reads the last point during the broadcasts
    // finds this move.
    in.lastMouseX = x;
    in.lastMouseY = y;
    in.lastMouseList = m_displayList;
    render::SRECT client;
    getClientRect(client);
    bool inClient = inside(client, x, y);
    bool handled = false;
    // With the pointer not pressed, or under the version rule, the clip event needs a point inside
    // the client rectangle. Pressed and without that rule, it is sent for points outside too.
    if (versions::broadcastsMovesWhilePressed(m_player->contentVersion()) || in.lastPressState < PlayerInputState::kPressed) {
        if (inClient)
            handled |= m_host->broadcastClipEvent(ViewInputHost::kClipMouseMove);
    } else {
        handled |= m_host->broadcastClipEvent(ViewInputHost::kClipMouseMove);
    }
    handled |= m_host->broadcastLegacyEvent("Mouse", "onMouseMove");
    if (inClient && m_host->dragActive()) {
        m_host->updateDrag(x, y);
        handled = true;
    }
    // While the stage is being panned the button step is skipped, so buttons do not change state
    // under the moving pointer; the input host still gets the move below.
    if (in.panning) {
        panTo(x, y);
        handled = true;
    } else {
        handled |= buttonPoint(x, y, in.mouseIsDown, 0);
    }
    int code = synthetic ? ViewInputHost::kSyntheticMove : ViewInputHost::kMove;
    handled |= m_host->handleMouseEvent(*m_displayList, code, x, y, 0);
    if (!synthetic)
        handled |= fieldPointer(FieldPointer::Move, x, y, 0);
    return handled;
}

void View::panTo(int32_t x, int32_t y)
{
    PlayerInputState& in = input();
    render::SRECT client;
    getClientRect(client);
    const render::SRECT& s = m_stageDeviceRect;
    // The visible part moves against the pointer: from an anchor at 300 to x = 250, dx is 50.
    int32_t dx = in.panAnchorX - x;
    int32_t dy = in.panAnchorY - y;
    if (!s.isEmpty() && !client.isEmpty()) {
        // The shift is limited so that the visible part stays on the stage: with the stage at 0 to
        // 1000 and the client at 0 to 400, dx lies in 0 to 600. The min and max with 0 keep a zero
        // shift allowed; a stage at 100 to 300 in that client gives 0 to 0, so it does not move.
        int32_t lowX = std::min(0, s.xmin - client.xmin), highX = std::max(0, s.xmax - client.xmax);
        int32_t lowY = std::min(0, s.ymin - client.ymin), highY = std::max(0, s.ymax - client.ymax);
        dx = dx < lowX ? lowX : std::min(dx, highX);
        dy = dy < lowY ? lowY : std::min(dy, highY);
    }
    // The fields go in the order xmin, xmax, ymin, ymax.
    if (!client.isEmpty())
        m_panRect = {client.xmin + dx, client.xmax + dx, client.ymin + dy, client.ymax + dy};
    in.panAnchorX = x;
    in.panAnchorY = y;
}

bool View::mouseDown(int32_t x, int32_t y, int clickCount)
{
    return guarded(m_player, [&] {
        // isClosing is read after the listeners have run, so a close that one of them starts still
        // stops the press.
        if (m_player->checkContentAborted() || filtersConsume(PointerFilter::Down, x, y) || m_player->isClosing())
            return false;
        noteUserInputOf(*m_player);
        // Read once, before any handler runs, so the whole press uses the same coordinates even if
        // a handler ends the lock. A locked press is reported at 0, 0.
        bool locked = isMouseLocked();
        qorex::TelemetrySpan span(telemetry(), ".player.mouse.down");
        PlayerInputState& in = input();
        bool handled = false;
        if (!in.inputSuspended) {
            // Both flags are set before the blocked test, so a blocked press still counts as down
            // for mouseUp. Suspended input sets neither, and its release then ends early.
            in.mouseButtonDown = true;
            in.mouseIsDown = true;
            int32_t px = locked ? 0 : x, py = locked ? 0 : y;
            if (!pointerBlocked()) {
                handled |= m_host->broadcastClipEvent(ViewInputHost::kClipMouseDown);
                handled |= m_host->broadcastLegacyEvent("Mouse", "onMouseDown");
                handled |= buttonPoint(px, py, true, clickCount);
                handled |= m_host->handleMouseEvent(*m_displayList, ViewInputHost::kDown, px, py, clickCount);
                handled |= fieldPointer(FieldPointer::Press, px, py, clickCount);
                // Tested after the button step, so that a press that leaves a tracked button does
                // not start a pan.
                if (!m_displayList->pointerButton().trackedNode() && !m_panRect.isEmpty()) {
                    in.panAnchorX = px;
                    in.panAnchorY = py;
                    in.panning = true;
                    m_client->captureMouse();
                }
            }
        }
        setProcessButtonDown(true);
        return handled;
    });
}

bool View::mouseUp(int32_t x, int32_t y, int clickCount)
{
    if (m_player->checkContentAborted())
        return false;
    return guarded(m_player, [&] {
        // Capture is released before the listeners are asked, so a consumed release does not leave
        // the pointer captured.
        m_client->releaseMouse();
        if (filtersConsume(PointerFilter::Up, x, y) || m_player->isClosing())
            return false;
        noteUserInputOf(*m_player);
        bool locked = isMouseLocked();
        qorex::TelemetrySpan span(telemetry(), ".player.mouse.up");
        PlayerInputState& in = input();
        // Made ahead of the broadcasts so that it covers every handler of the release; its
        // destructor clears the flag on the early returns as well.
        const UserGesture gesture(m_player->security(), true);
        // No press was recorded, for instance because a listener consumed it or input was
        // suspended, so no handler hears of this release.
        if (!in.mouseButtonDown) {
            setProcessButtonDown(false);
            return false;
        }
        // Cleared before the blocked test: when a modal state begins between press and release,
        // the button does not stay down.
        in.mouseButtonDown = false;
        in.mouseIsDown = false;
        int32_t px = locked ? 0 : x, py = locked ? 0 : y;
        if (pointerBlocked()) {
            setProcessButtonDown(false);
            return false;
        }
        bool handled = m_host->broadcastClipEvent(ViewInputHost::kClipMouseUp);
        handled |= m_host->broadcastLegacyEvent("Mouse", "onMouseUp");
        if (m_host->dragActive())
            m_host->updateDrag(px, py);
        // A release that ends a pan goes to the input host but skips the button step and the text
        // fields, so it does not act on the button under the pointer.
        if (in.panning) {
            in.panning = false;
            handled |= m_host->handleMouseEvent(*m_displayList, ViewInputHost::kUp, px, py, clickCount);
        } else {
            handled |= buttonPoint(px, py, false, clickCount);
            handled |= m_host->handleMouseEvent(*m_displayList, ViewInputHost::kUp, px, py, clickCount);
            handled |= fieldPointer(FieldPointer::Release, px, py, clickCount);
            if (m_client->hasSoftKeyboard() && in.softKeyboardByClick) {
                m_client->hideSoftKeyboard();
                in.softKeyboardByClick = false;
            }
        }
        setProcessButtonDown(false);
        return handled;
    });
}

bool View::mouseDoubleClick(int32_t x, int32_t y, int clickCount)
{
    return guarded(m_player, [&] {
        if (m_player->checkContentAborted())
            return false;
        m_client->releaseMouse();
        if (m_player->isClosing())
            return false;
        const UserGesture gesture(m_player->security(), true);
        bool handled = false;
        // Counts other than 2 reach no handler, but they still release the capture above and clear
        // the button flag below.
        if (!pointerBlocked() && clickCount == 2) {
            if (m_host->dragActive())
                m_host->updateDrag(x, y);
            handled = m_host->handleMouseEvent(*m_displayList, ViewInputHost::kDoubleClick, x, y, clickCount);
        }
        setProcessButtonDown(false);
        return handled;
    });
}

bool View::mouseWheel(int32_t x, int32_t y, int32_t delta)
{
    return guarded(m_player, [&] {
        if (refusesInput() || input().inputSuspended || pointerBlocked() || delta == 0)
            return false;
        noteUserInputOf(*m_player);
        return m_host->handleMouseWheel(*m_displayList, x, y, delta);
    });
}

bool View::buttonPoint(int32_t x, int32_t y, bool mouseIsDown, int clickCount)
{
    if (m_player->isClosing())
        return false;
    qorex::TelemetrySpan span(telemetry(), ".buttonpoint");
    SObject* hit = m_host->hitTest(*m_displayList, x, y);
    bool changed = false;
    // Actions, cursor and capture are touched only when the host answers 1; the last pointer state
    // further down is stored in either case.
    if (m_host->updateButtonState(*m_displayList, hit, mouseIsDown, 1) == 1) {
        m_host->doActions();
        if (!isMouseLocked() && m_client->isMouseInside())
            refreshCursor();
        if (m_displayList->pointerButton().trackedNode() && mouseIsDown)
            m_client->captureMouse();
        else
            m_client->releaseMouse();
        changed = true;
    }
    PlayerInputState& in = input();
    // Stored after the actions ran, so these values replace what a handler may have written.
    // During a locked press or release the callers pass 0, 0, and that becomes the last point.
    in.lastPressState = mouseIsDown ? PlayerInputState::kPressed : PlayerInputState::kReleased;
    in.lastMouseX = x;
    in.lastMouseY = y;
    in.lastMouseList = m_displayList;
    return changed;
}

bool View::retestButtons(bool deviceHasCursor)
{
    const PlayerInputState& in = input();
    // With a cursor the pointer still rests somewhere after a release, so released counts as
    // known; without one only a pressed pointer has a place.
    const bool known = deviceHasCursor ? in.lastPressState >= PlayerInputState::kReleased : in.lastPressState == PlayerInputState::kPressed;
    if (!known || in.modal || in.lastMouseList != m_displayList || m_player->isClosing())
        return false;
    // Copied because 'in' refers to live state that the button step's handlers can change before
    // the second call.
    const int32_t x = in.lastMouseX;
    const int32_t y = in.lastMouseY;
    bool handled = buttonPoint(x, y, in.mouseIsDown, 0);
    handled |= m_host->handleMouseEvent(*m_displayList, ViewInputHost::kRefreshAtPoint, x, y, 0);
    return handled;
}

int View::updateCursor()
{
    PlayerInputState& in = input();
    bool hidden = m_player->cursorHidden() || isMouseLocked();
    // A forced cursor whose registration is gone is dropped for good, so kCursorCustom is returned
    // only for an entry that refreshCursor can look up.
    if (in.forcedCursor == kCursorCustom && !in.registeredCursors.count(in.customCursor))
        in.forcedCursor = 0;
    int kind;
    if (in.forcedCursor != 0)
        kind = hidden ? kCursorHidden : in.forcedCursor;
    else if (hidden)
        kind = kCursorHidden;
    else if (SObject* tracked = m_displayList ? m_displayList->pointerButton().trackedNode() : nullptr)
        kind = trackedCursor(tracked);
    else
        kind = m_panRect.isEmpty() ? kCursorArrow : kCursorHand;
    m_cursor = kind;
    return kind;
}

namespace {

// The node whose useHandCursor decides the cursor over 'tracked': a button,
// a node acting as one, or the button-mode sprite at or above it (the
// sprite's script object says); null for any other node.
SObject* handCursorOwner(SObject* tracked)
{
    if (tracked->characterType() == kCharButton || tracked->actsAsButton())
        return tracked;
    NodeScriptHooks* hooks = tracked->scriptHooks();
    // Without hooks the loop does not start and the answer is null, which trackedCursor turns into
    // the arrow. Otherwise the nearest button-mode sprite wins, the tracked node itself included.
    for (SObject* up = hooks ? tracked : nullptr; up; up = up->parent()) {
        if (hooks->isButtonModeSprite(up))
            return up;
    }
    return nullptr;
}

} // namespace

int View::trackedCursor(SObject* tracked)
{
    PlayerInputState& in = input();
    // useHandCursor is read only when the tracked object differs from the stored one, so a change
    // of the property while the pointer stays on the object does not show at once.
    if (in.handCursorObject != tracked) {
        SObject* owner = handCursorOwner(tracked);
        in.handCursorObject = tracked;
        in.handCursorKind = owner && owner->getClipBooleanProperty("useHandCursor", true) ? kCursorButton : kCursorArrow;
    }
    return in.handCursorKind;
}

void View::refreshCursor()
{
    const int kind = updateCursor();
    m_player->setPlatformCursor(kind);
    // Reset ahead of the early return, so tickCursor does nothing while a built-in kind is shown.
    m_cursorFrame = kNoCursorFrame;
    if (kind != kCursorCustom) {
        m_client->setCursor(kind);
        return;
    }
    const PlayerInputState& in = input();
    const RegisteredCursor& cursor = in.registeredCursors.at(in.customCursor);
    m_cursorFrame = cursor.frameAt(m_player->clock().nowMs() - in.customCursorSince);
    m_client->setCustomCursor(cursor.frames[m_cursorFrame]);
    // The ticker is made for the first cursor with more than one frame and then kept until the
    // View is destroyed; tickCursor returns early when there is nothing to animate.
    if (cursor.frames.size() > 1 && !m_cursorTicker) {
        m_cursorTicker = std::make_unique<CursorTicker>(*this);
        m_player->addEventListener(m_cursorTicker.get());
    }
}

void View::tickCursor()
{
    if (m_cursorFrame == kNoCursorFrame || m_cursor != kCursorCustom || !canUpdateCursor())
        return;
    const PlayerInputState& in = input();
    auto found = in.registeredCursors.find(in.customCursor);
    // The choice or the registration may have changed since the last refreshCursor, so both are
    // checked again and the entry is looked up with find, not at.
    if (in.forcedCursor != kCursorCustom || found == in.registeredCursors.end())
        return;
    const RegisteredCursor& cursor = found->second;
    const size_t frame = cursor.frameAt(m_player->clock().nowMs() - in.customCursorSince);
    if (frame == m_cursorFrame)
        return;
    m_cursorFrame = frame;
    m_client->setCustomCursor(cursor.frames[frame]);
}

bool View::canUpdateCursor() { return !isMouseLocked() && m_client->isMouseInside(); }

bool View::isMouseLocked()
{
    // This query can change state: once full screen, the permission or the absence of blocks is
    // lost, it ends the lock and refreshes the cursor before it answers.
    bool allowed = m_client->isFullScreen() && m_player->isFullScreenInteractiveAllowed() && input().mouseLockBlocks < 1;
    if (!allowed) {
        if (m_mouseLocked)
            setMouseLock(false);
        return false;
    }
    return m_mouseLocked;
}

void View::setMouseLock(bool wanted)
{
    bool allowed = m_client->isFullScreen() && m_player->isFullScreenInteractiveAllowed() && input().mouseLockBlocks < 1;
    bool effective = wanted && allowed;
    if (effective == m_mouseLocked)
        return;
    // The flag has to change before refreshCursor, because updateCursor calls isMouseLocked. With
    // the old value still set and the lock no longer allowed, that would call setMouseLock again
    // without end.
    m_mouseLocked = effective;
    refreshCursor();
}

} // namespace coreplayer
