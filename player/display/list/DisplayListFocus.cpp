// Where the keyboard focus of a display list goes and what scripts are told:
// the window's focus operation, the focus display on text fields and
// buttons, focus-change requests, the text-input focus and the
// notifications of a focus change.

#include "player/display/list/DisplayList.h"

#include "gc/barriers/GCWeakRef.h"
#include "gc/collector/GC.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/player/PlayerInputState.h"
#include "player/display/hooks/NodeScriptHooks.h"
#include "player/display/hooks/TextFields.h"
#include "player/display/list/VersionRules.h"

namespace coreplayer {

namespace {

constexpr int32_t kButton = 2;
constexpr int32_t kSprite = 6;
constexpr int32_t kEditText = 9;
constexpr int32_t kTextLine = 14;
constexpr int32_t kScriptSprite = 97;
// Application content versions whose tab focus is the node itself rather
// than the node the pending target still holds.
bool tabFocusIsGivenNode(int version) { return version == 1 || version == 3 || version == 4 || version == 6; }

NodeScriptHooks* hooksOf(CorePlayer* player) { return player ? displayTreeOf(*player).scriptHooks : nullptr; }

SObject* resolve(KKgc::GCWeakRef* ref) { return ref ? static_cast<SObject*>(ref->get()) : nullptr; }

KKgc::GCWeakRef* weakRefTo(CorePlayer* player, SObject* node)
{
    return node && player && gcOf(*player) ? gcOf(*player)->getWeakRef(node) : nullptr;
}

bool contains(const render::SRECT& r, const render::SPOINT& p) { return !r.isEmpty() && p.x >= r.xmin && p.x <= r.xmax && p.y >= r.ymin && p.y <= r.ymax; }

bool alive(const SObject* node) { return node && !node->released(); }

// The node's movie runs script-VM code; a node made by script code has a
// display object and no timeline.
bool runsScriptVmCode(const SObject* node) { return node->isTv3() || (!node->timeline() && node->displayObject()); }

// A legacy script target: a node with a timeline of a TV1/TV2 movie.
bool isLegacyTarget(const SObject* node) { return alive(node) && node->timeline() && !node->isTv3(); }

// The global bounds as a stage-twips rectangle for the focus display.
render::SRECT focusRectFor(DisplayList& list, SObject* node)
{
    const SubsampleRect device = node->getGlobalBounds(false);
    if (device.isEmpty())
        return render::SRECT::empty();
    render::MATRIX inverse;
    if (!render::MATRIX::invert(list.stageMatrix(), inverse, list.stageMatrix().isFloat()))
        return render::SRECT::empty();
    render::SRECT twips;
    render::MATRIX::transformRect(inverse, device.r, twips);
    return twips;
}

// The focus-rectangle option asks for a rectangle: on, or unset while the list shows them.
bool wantsFocusRect(const DisplayList& list, const SObject* node)
{
    const int32_t option = node->focusRectOption();
    return option == 1 || (option == -1 && list.showsFocusRect());
}

}

// ---- Members ----

void DisplayList::setTabFocus(SObject* node, const SubsampleRect& rect)
{
    m_roots.tabFocus = node;
    m_tabFocusRect = rect;
}

SObject* DisplayList::textFocus() const
{
    SObject* node = resolve(m_roots.textFocusRef);
    return alive(node) ? node : nullptr;
}

void DisplayList::setTextFocusNode(SObject* node)
{
    m_roots.textFocus = node;
    m_roots.textFocusRef = weakRefTo(m_player, node);
}

void DisplayList::refreshFocusRectOnStageChange()
{
    SObject* node = m_roots.announcedFocus;
    if (!alive(node) || !m_player || isPlayerClosing(*m_player) || isContentAborted(*m_player))
        return;
    if (!wantsFocusRect(*this, node) || m_focusRect.isEmpty())
        return;
    setFocusRect(focusRectFor(*this, node), node);
}

// ---- The window's focus operation ----

void DisplayList::setFocus(SObject* node, int32_t reason, int32_t focusInArgument)
{
    PlayerFocusState* focus = m_player ? &focusStateOf(*m_player) : nullptr;
    // Clear the tracked focus, then track the new node (a released one only resets the input state).
    trackFocus(nullptr, false, reason);
    if (node) {
        KKgc::GCWeakRef* ref = weakRefTo(m_player, node);
        if (!alive(node)) {
            if (focus)
                focus->lastInputState = PlayerFocusState::kNoInput;
            return;
        }
        setTextFocus(nullptr, false);
        if (focus)
            focus->pendingFocusTarget = ref;
        trackFocus(node, false, reason);
    } else {
        setTextFocus(nullptr, false);
        if (focus)
            focus->pendingFocusTarget = nullptr;
    }
    // Application content versions differ on whether the tab focus is the node or the pending target.
    SObject* tab = node;
    if (focus && !tabFocusIsGivenNode(applicationContentVersionOf(*m_player))) {
        tab = resolve(focus->pendingFocusTarget);
        if (!alive(tab))
            tab = nullptr;
    }
    // The tab-focus rectangle is the node's global bounds; a text line has none.
    SubsampleRect rect;
    if (tab && tab->characterType() != kTextLine)
        rect = tab->getGlobalBounds(false);
    setTabFocus(tab, rect);
    announceFocusChange(node, focusInArgument);
    if (focus)
        focus->lastInputState = PlayerFocusState::kNoInput;
}

// ---- The focus display ----

void DisplayList::trackFocus(SObject* node, bool down, int32_t reason)
{
    const int version = m_player ? contentVersionOf(*m_player) : 0;
    const bool asks = reason != kFocusByKey && reason != kFocusRestored && reason != kFocusByScript && versions::asksBeforeFocusChange(version);
    const int32_t keyCode = m_player ? focusStateOf(*m_player).currentKey.keyCode() : 0;
    // A text field of this list takes the text focus, unless a script refuses the change.
    if (node && node->characterType() == kEditText && node->getDisplayList() == this) {
        if (textFocus() == node)
            return;
        if (asks && requestFocusChange(node, reason, keyCode))
            return;
        setTextFocus(node, true);
        if (textFocus())
            node->modify(SObject::kChanged);
        if (m_player) {
            const PlayerInputState& in = inputOf(*m_player);
            const render::SPOINT pointer { in.lastMouseX * antialiasFactor(), in.lastMouseY * antialiasFactor() };
            if (contains(m_tabFocusRect.r, pointer))
                m_pointerInFocus = 2;
        }
        return;
    }
    // Anything else drops the text focus on a press and updates the focused button's state and rectangle.
    m_pointerInFocus = 0;
    if (down && textFocus()) {
        if (asks && requestFocusChange(node, reason, keyCode))
            return;
        setTextFocus(nullptr, false);
    }
    if (!node || !node->character())
        return;
    const int32_t type = node->characterType();
    if (type != kButton && type != kSprite && type != kScriptSprite)
        return;
    SObject* previous = m_roots.focusButton.trackedNode();
    if (updateButtonState(node, down, reason)) {
        refreshFocusRect(previous);
        if (wantsFocusRect(*this, node))
            setFocusRect(focusRectFor(*this, node), node);
        else
            setFocusRect(render::SRECT::empty(), nullptr);
    }
    if (m_player)
        focusStateOf(*m_player).lastInputState = down ? 1 : 0;
}

bool DisplayList::requestFocusChange(SObject* next, int32_t reason, int32_t keyCode)
{
    // Focus already announced on the target's list needs no request (except by key).
    if (next && reason != kFocusByKey) {
        DisplayList* nextList = next->getDisplayList();
        if (nextList && nextList->announcedFocus() == next)
            return false;
    }
    // Ask the announced focus, or else the target's list root.
    SObject* current = m_roots.announcedFocus;
    if (!alive(current) && next) {
        current = next;
        while (current->parent())
            current = current->parent();
        if (!current->isListRoot())
            current = nullptr;
    }
    if (!alive(current))
        return false;
    // Only script-VM content is asked, and only for pointer and key changes.
    if (!runsScriptVmCode(current) || (reason != kFocusByPointer && reason != kFocusByKey))
        return false;
    NodeScriptHooks* hooks = hooksOf(m_player);
    return hooks && hooks->focusChangeRequest(current, next, reason, keyCode);
}

// ---- The text-input focus ----

int32_t DisplayList::setTextFocus(SObject* node, bool notify)
{
    SObject* old = textFocus();
    if (node == old)
        return 0;
    NodeScriptHooks* hooks = hooksOf(m_player);
    // The soft keyboard: a request only.
    if (m_view && !m_view->needsBackgroundFill())
        m_view->setKeyboardActive(true);
    // Announce the change, or end the text input of the old focus.
    KKgc::GCWeakRef* newRef = weakRefTo(m_player, node);
    if (notify)
        announceFocusChange(node, 0);
    else if (old && m_view)
        m_view->endTextInput();
    // The new focus may have been released by a script during the announcement.
    if (node && !alive(resolve(newRef)))
        return 0;
    // Leaving an editable field reports a change.
    int32_t result = old && !(hooks && hooks->textFieldReadOnly(old)) ? 1 : 0;
    setTextFocusNode(node);
    // The fields hear of it: the one losing the focus first.
    if (TextFields* fields = m_player ? displayTreeOf(*m_player).textFields : nullptr) {
        if (RichEditView* leaving = old ? fields->richEditOf(*old) : nullptr)
            leaving->setFocus(false);
        if (RichEditView* arriving = node ? fields->richEditOf(*node) : nullptr)
            arriving->setFocus(true);
    }
    bool keyboard = m_view ? m_view->isKeyboardActive() : true;
    // A read-only field gets the read-only notice; no focus hides the focus rectangle and the keyboard.
    if (node) {
        if (hooks && hooks->textFieldReadOnly(node)) {
            if (m_view)
                m_view->notifyReadOnlyFocus();
        } else {
            result = 1;
        }
        setFocusRect(focusRectFor(*this, node), node);
    } else {
        if (m_view)
            m_view->notifyNoTextFocus();
        setFocusRect(render::SRECT::empty(), nullptr);
        keyboard = false;
    }
    if (!keyboard && m_view)
        m_view->setKeyboardActive(false);
    return result;
}

// ---- Notifications ----

void DisplayList::announceFocusChange(SObject* node, int32_t focusInArgument)
{
    SObject* old = m_roots.announcedFocus;
    if (node == old)
        return;
    NodeScriptHooks* hooks = hooksOf(m_player);
    PlayerFocusState* focus = m_player ? &focusStateOf(*m_player) : nullptr;
    KKgc::GCWeakRef* pendingAtStart = focus ? focus->pendingFocusTarget : nullptr;
    KKgc::GCWeakRef* nodeRef = weakRefTo(m_player, node);
    // Only legacy targets get the kill and set notices.
    const bool oldIsTarget = isLegacyTarget(old);
    const bool newIsTarget = isLegacyTarget(node) && node->getDisplayList() == this;
    if (oldIsTarget && hooks)
        hooks->focusNotice(FocusNotice::KillFocus, this, old, newIsTarget ? node : nullptr, 0);
    // A focus released, or a pending target lost, during the notices clears the new focus.
    const bool pendingLost = pendingAtStart && (!focus->pendingFocusTarget || !alive(resolve(focus->pendingFocusTarget)));
    if (node && (!alive(resolve(nodeRef)) || pendingLost))
        node = nullptr;
    if (old && m_view)
        m_view->endTextInput();
    m_roots.announcedFocus = node;
    if (node && newIsTarget && hooks)
        hooks->focusNotice(FocusNotice::SetFocus, this, node, oldIsTarget ? old : nullptr, 0);
    // Selection notices go to the old focus's list, and also to the new one's when it differs.
    if (hooks) {
        SObject* oldValue = oldIsTarget && alive(old) ? old : nullptr;
        SObject* newValue = node && newIsTarget ? node : nullptr;
        if (old) {
            hooks->focusNotice(FocusNotice::Selection, old->getDisplayList(), oldValue, newValue, 0);
            DisplayList* nodeList = node ? node->getDisplayList() : nullptr;
            if (nodeList && nodeList != old->getDisplayList())
                hooks->focusNotice(FocusNotice::Selection, nodeList, oldValue, newValue, 0);
        } else {
            hooks->focusNotice(FocusNotice::Selection, nullptr, oldValue, newValue, 0);
        }
    }
    const bool oldAlive = alive(old);
    if (oldAlive && hooks)
        hooks->focusNotice(FocusNotice::FocusOut, this, old, node, 0);
    // The soft keyboard: a request only on this platform.
    if (focus && hooks) {
        focus->softKeyboardSwitchPending = oldAlive && hooks->needsSoftKeyboard(old) && !(node && hooks->needsSoftKeyboard(node));
        if (!node) {
            if (m_view)
                m_view->setKeyboardActive(false);
            focus->softKeyboardSwitchPending = false;
        }
    }
    if (node && hooks)
        hooks->focusNotice(FocusNotice::FocusIn, this, node, oldAlive ? old : nullptr, focusInArgument);
}

} // namespace coreplayer
