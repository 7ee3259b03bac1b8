/*
 * Answers script's questions about keyboard, mouse and touch by asking the core's player, and
 * passes script's settings on to it. A core may have no player, so each method that asks for one
 * has a fallback answer or does nothing. Cursor names and pictures go to a helper object instead.
 */
#include "player/input/script/InputDeviceClasses.h"

#include "player/core/player/PlatformObjectFactory.h"
#include "player/core/player/CorePlayer.h"
#include "player/events/view/ShellInput.h"
#include "player/events/view/View.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

namespace qorex {

using coreplayer::CorePlayer;
using coreplayer::PlayerInputState;
using coreplayer::EnumName;
using coreplayer::PlayerOxmCore;
using coreplayer::PlayerToplevel;
using coreplayer::ShellInput;
using coreplayer::View;

namespace {

// The row with the null name ends the list for the loop in get_inputMode and must stay last.
constexpr EnumName kInputModes[] = {
    {"none", ShellInput::kModeNone},
    {"gesture", ShellInput::kModeGesture},
    {"touchPoint", ShellInput::kModeTouchPoint},
    {nullptr, 0},
};

String* latin1(OxmCore* core, const char* text) { return core->strings().internStringLatin1(text); }

} // namespace

CorePlayer* InputDeviceClass::player() const { return static_cast<PlayerOxmCore*>(core())->corePlayer(); }

PlayerToplevel* InputDeviceClass::playerToplevel() const { return static_cast<PlayerToplevel*>(toplevel()); }

// ---- Keyboard ----

String* KeyboardClass::get_physicalKeyboardType()
{
    CorePlayer* p = player();
    // Without a player the keyboard counts as alphanumeric. The lowest bit is tested first, so 3
    // also reads "alphanumeric", 2 reads "keypad" and 0 reads "none".
    int bits = p ? p->physicalKeyboardType() : 1;
    return latin1(core(), bits & 1 ? "alphanumeric" : bits & 2 ? "keypad" : "none");
}

bool KeyboardClass::get_hasVirtualKeyboard()
{
    CorePlayer* p = player();
    return p && p->hasVirtualKeyboard() != 0;
}

// ---- Mouse ----

bool MouseClass::setVisible(bool show)
{
    CorePlayer* p = player();
    if (!p)
        return true;
    // The result is the visibility from before this call, and it is returned on both paths below.
    bool wasVisible = p->setCursorVisible(show);
    // While a hide is still pending the view is left alone. A show, or a hide already carried out,
    // goes on to refresh the cursor if the view can.
    if (!show && p->cursorHidePending())
        return wasVisible;
    View* view = p->mainView();
    if (view && view->canUpdateCursor())
        view->refreshCursor();
    return wasVisible;
}

MouseClass::~MouseClass() = default;

coreplayer::MouseCursorHelper& MouseClass::cursorHelper()
{
    // Made on the first cursor call and then kept, so a cursor registered by one call and selected
    // by a later one reaches the same helper.
    if (!m_cursorHelper) {
        PlayerToplevel* top = playerToplevel();
        m_cursorHelper = coreplayer::platformObjectsOf(*top).createMouseCursorHelper(*top);
    }
    return *m_cursorHelper;
}

String* MouseClass::get_cursor() { return cursorHelper().cursor(); }

void MouseClass::set_cursor(String* name) { cursorHelper().setCursor(name); }

void MouseClass::registerCursor(String* name, OxmObject* cursor) { cursorHelper().registerCursor(name, cursor); }

void MouseClass::unregisterCursor(String* name) { cursorHelper().unregisterCursor(name); }

bool MouseClass::get_supportsCursor() { return cursorHelper().supportsCursor(); }

bool MouseClass::get_supportsNativeCursor() { return cursorHelper().supportsNativeCursor(); }

// ---- Multitouch ----

String* MultitouchClass::get_inputMode()
{
    CorePlayer* p = player();
    int32_t mode = p ? p->inputMode() : 0;
    // A mode that matches no row falls out of the loop and reads "none".
    for (const EnumName* e = kInputModes; e->name; ++e)
        if (e->value == mode)
            return latin1(core(), e->name);
    return latin1(core(), "none");
}

void MultitouchClass::set_inputMode(String* mode)
{
    // Converted before the player is looked up, so the name is checked even on a core without one.
    int32_t value = playerToplevel()->enumStringToInt(kInputModes, "inputMode", mode);
    CorePlayer* p = player();
    if (!p || p->inputMode() == value)
        return;
    // A change always passes through 0, so the old mode is left before the new one is entered.
    // Setting the mode already in force returned above and causes no such reset.
    p->setInputMode(0);
    p->setInputMode(value);
}

OxmObject* MultitouchClass::get_supportedGestures()
{
    // No gesture list: the platform reports no gesture support.
    return nullptr;
}

int32_t MultitouchClass::get_maxTouchPoints()
{
    CorePlayer* p = player();
    return p ? p->maxTouchPoints() : 0;
}

bool MultitouchClass::supports(int bit)
{
    CorePlayer* p = player();
    // A player that is not the root player reports no support, whatever its modes are.
    if (!p || !p->isRootPlayer())
        return false;
    // One shared bit is enough: modes 6 with bit 2 give 2 and so true, while modes 4 with bit 2
    // give 0.
    return (p->supportedInputModes() & bit) != 0;
}

bool MultitouchClass::get_mapTouchToMouse()
{
    CorePlayer* p = player();
    return p && p->input().mapTouchToMouse;
}

void MultitouchClass::set_mapTouchToMouse(bool on)
{
    // Without a player the setting is dropped, and reading it back gives false.
    if (CorePlayer* p = player())
        p->input().mapTouchToMouse = on;
}

} // namespace qorex
