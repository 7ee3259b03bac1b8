// Keys from the platform. A key-down and a key-up become KeyboardEvents
// "keyDown" and "keyUp" for the focused object (the root's object, the
// Stage, when nothing has focus). A key press (the character a key-down
// gave) is suppressed when its keyDown was prevented; otherwise Escape
// leaves full screen, a button's key shortcut runs, the edit keys send
// their command events, Tab, the arrows, Enter and Space move or press the
// keyboard focus, and a character becomes a TextEvent "textInput" for the
// focused object.

#include "player/core/input/ZolvoKey.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/display/hooks/TextFields.h"
#include "player/display/list/DisplayList.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/events/pointer/InputVersionRules.h"
#include "player/events/view/UserGesture.h"
#include "player/events/view/View.h"
#include "player/events/view/ViewInputHost.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/oxmcore/UserInputClock.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

#include <optional>

namespace coreplayer {

namespace {

constexpr int32_t kLocationNumericKeypad = 3;
// Two keys that never give text or move the focus.
constexpr int32_t kSilentKeys[] = {77, 81};

// The edit keys and the events they send.
struct EditCommand {
    int32_t id;
    const char* type;
};
constexpr EditCommand kEditCommands[] = {{ZolvoKey::kClear, "clear"}, {ZolvoKey::kCut, "cut"}, {ZolvoKey::kCopy, "copy"}, {ZolvoKey::kPaste, "paste"}, {ZolvoKey::kSelectAll, "selectAll"}};

// The arrow keys' directions.
std::optional<DisplayList::Direction> directionOf(int32_t id)
{
    switch (id) {
    case ZolvoKey::kUp: return DisplayList::kUp;
    case ZolvoKey::kDown: return DisplayList::kDown;
    case ZolvoKey::kRight: return DisplayList::kRight;
    case ZolvoKey::kLeft: return DisplayList::kLeft;
    default: return std::nullopt;
    }
}

bool silent(int32_t id)
{
    for (int32_t k : kSilentKeys)
        if (k == id)
            return true;
    return false;
}

// A held control or command key keeps a key from giving text.
bool suppressesText(const ZolvoKey& key) { return key.modifiers().control || key.modifiers().command; }

}

uint32_t View::charCodeOf(const ZolvoKey& key)
{
    if (!key.special())
        return uint32_t(key.key());
    switch (key.key()) {
    case ZolvoKey::kDelete: return 127;
    case ZolvoKey::kBackspace: return 8;
    case ZolvoKey::kEnter: return 13;
    case ZolvoKey::kTab: return 9;
    case ZolvoKey::kEscape: return 27;
    case ZolvoKey::kSpace: return 32;
    // The edit keys are their letters pressed with control.
    case ZolvoKey::kCut: return 'x';
    case ZolvoKey::kCopy: return 'c';
    case ZolvoKey::kPaste: return 'v';
    case ZolvoKey::kSelectAll: return 'a';
    default: return 0;
    }
}

EventDispatcherObject* View::keyTarget(bool focusOnly) const
{
    SObject* focus = m_displayList->announcedFocus();
    if (EventDispatcherObject* object = focus ? EventDispatcherObject::ofNode(focus) : nullptr)
        return object;
    return focusOnly || !m_displayList->root() ? nullptr : EventDispatcherObject::ofNode(m_displayList->root());
}

bool View::refusesKeys() const { return !m_player || !m_displayList || refusesInput() || input().inputSuspended; }

bool View::dispatchKey(const ZolvoKey& key, const char* type, bool cancelable)
{
    EventDispatcherObject* target = keyTarget(false);
    PlayerOxmCore* core = target ? target->playerCore() : nullptr;
    if (!core)
        return false;
    KeyboardEventFields f;
    f.charCode = charCodeOf(key);
    const int32_t code = key.keyCode();
    f.keyCode = code < 0 ? 0 : uint32_t(code);
    f.location = key.numericKeypad() ? kLocationNumericKeypad : 0;
    f.ctrlKey = f.controlKey = key.modifiers().control;
    f.altKey = key.modifiers().alt;
    f.shiftKey = key.shift();
    f.commandKey = key.modifiers().command;
    return dispatchKeyboardEvent(target, core->strings().internConstantString(type), true, cancelable, f);
}

bool View::keyDown(const ZolvoKey& key)
{
    m_suppressNextKeyPress = false;
    ++m_keysDown;
    if (refusesKeys())
        return false;
    // Only Enter counts as a user action while its key goes down.
    const UserGesture gesture(m_player->security(), key.keyCode() == 13);
    noteUserInputOf(*m_player);
    m_player->focusState().currentKey = key;
    m_suppressNextKeyPress = dispatchKey(key, "keyDown", true);
    // A focus assigned while the clip events run takes the key's focus move.
    uint8_t& flags = m_player->focusState().keyFlags;
    flags = PlayerFocusState::kKeyDispatchRunning;
    bool handled = m_host->broadcastClipEvent(ViewInputHost::kClipKeyDown);
    flags &= uint8_t(~PlayerFocusState::kKeyDispatchRunning);
    handled |= m_host->broadcastLegacyEvent("Key", "onKeyDown");
    return m_suppressNextKeyPress || handled;
}

bool View::keyUp(const ZolvoKey& key)
{
    if (!m_player || (versions::matchesKeyUps(m_player->contentVersion()) && m_keysDown == 0))
        return false;
    if (m_keysDown > 0)
        --m_keysDown;
    if (refusesKeys())
        return false;
    const UserGesture gesture(m_player->security(), true);
    noteUserInputOf(*m_player);
    m_player->focusState().currentKey = key;
    bool handled = dispatchKey(key, "keyUp", false);
    handled |= m_host->broadcastClipEvent(ViewInputHost::kClipKeyUp);
    handled |= m_host->broadcastLegacyEvent("Key", "onKeyUp");
    return handled;
}

bool View::keyPress(const ZolvoKey& key, bool force)
{
    if (m_suppressNextKeyPress) {
        m_suppressNextKeyPress = false;
        if (!force)
            return false;
    }
    if (refusesKeys())
        return false;
    if (key.special() && key.key() == ZolvoKey::kEscape && m_client->isFullScreen()) {
        requestFullScreen(false, false);
        return true;
    }
    m_player->focusState().currentKey = key;
    // A button's key shortcut takes the press.
    if (m_displayList->queueKeyShortcuts(key.key())) {
        m_host->doActions();
        return true;
    }
    const bool events = versions::keysGiveTextEvents(m_player->contentVersion());
    EventDispatcherObject* focus = keyTarget(true);
    RichEditView* field = focusedField();
    if (events && key.special()) {
        for (const EditCommand& command : kEditCommands) {
            if (command.id != key.key())
                continue;
            PlayerOxmCore* core = focus ? focus->playerCore() : nullptr;
            // A paste handler may read the general clipboard; the window
            // closes after any edit key's event.
            if (command.id == ZolvoKey::kPaste)
                m_player->security().setClipboardReadDeadline(int64_t(m_player->getTimer()) + m_player->security().clipboardPasteWindow());
            const bool prevented = core && dispatchSimpleEvent(focus, core->strings().internConstantString(command.type), true, true);
            m_player->security().setClipboardReadDeadline(-1);
            // A focused text field runs the command unless a listener
            // prevented it; the edit keys are bound without modifiers.
            if (field && !prevented)
                return field->handleKey(ZolvoKey(key.key(), true)) != 0;
            return prevented;
        }
    }
    if (handleFocusKeys(key))
        return true;
    // A focused text field takes every other key; it sends "textInput" for
    // what it types.
    if (field && (field = focusedField()))
        return field->handleKey(key) != 0;
    if (m_client->consumesKeys() || !events || !focus)
        return false;
    // The text the key gives: Enter and Space for special keys, the
    // character of others (Tab's 18 as 9), nothing while text is suppressed.
    int32_t text = 0;
    if (key.special() || suppressesText(key))
        text = key.key() == ZolvoKey::kEnter || key.key() == ZolvoKey::kSpace ? key.key() : 0;
    else
        text = key.key() == 18 ? 9 : key.key();
    bool handled = key.special() && !silent(key.key()) && !suppressesText(key);
    PlayerOxmCore* core = focus->playerCore();
    if (text > 0 && core) {
        const char16_t unit = char16_t(text);
        handled = dispatchTextEvent(focus, core->strings().internConstantString("textInput"), true, true, core->strings().newStringUTF16(&unit, 1));
    }
    return handled;
}

bool View::handleFocusKeys(const ZolvoKey& key)
{
    if (uint8_t& flags = m_player->focusState().keyFlags; flags & PlayerFocusState::kFocusAssignedInKey) {
        flags = 0;
        return true;
    }
    const bool space = key.special() ? key.key() == ZolvoKey::kSpace : key.key() == ' ';
    if (key.special() && key.key() == ZolvoKey::kTab) {
        if (!m_displayList->tabFocus())
            m_displayList->restoreSavedTabFocus();
        m_displayList->saveTabFocus();
        m_displayList->tabToNext(key.shift());
        return m_displayList->tabFocus() != nullptr;
    }
    // Every other key needs a tab focus with bounds, and no text field focused.
    if (!m_displayList->tabFocus() || m_displayList->textFocus() || m_displayList->tabFocusRect().r.isEmpty())
        return false;
    if (key.special() && silent(key.key()))
        return false;
    m_displayList->saveTabFocus();
    if (const auto direction = key.special() ? directionOf(key.key()) : std::nullopt) {
        m_displayList->moveFocusInDirection(*direction);
        return true;
    }
    if (space || (key.special() && key.key() == ZolvoKey::kEnter)) {
        // Nothing pressed: from version 10 a focused object still gets the key.
        if (!m_displayList->pressFocusedButton() && keyTarget(true) && versions::keysGiveTextEvents(m_player->contentVersion()))
            return false;
        m_displayList->relocateTabFocus();
        return true;
    }
    // The tab focus takes any other key.
    return true;
}

} // namespace coreplayer
