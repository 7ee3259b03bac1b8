#include "player/events/devices/InputDeviceClasses.h"

#include "player/core/player/CorePlayer.h"
#include "player/events/devices/MouseCursorImage.h"
#include "player/events/view/ShellInput.h"
#include "player/events/view/View.h"
#include "player/host/oxmcore/PlayerOxmCore.h"
#include "player/host/toplevel/PlayerToplevel.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

#include <cstring>
#include <string>

namespace qorex {

using coreplayer::CorePlayer;
using coreplayer::RegisteredCursor;
using coreplayer::PlayerInputState;
using coreplayer::EnumName;
using coreplayer::PlayerOxmCore;
using coreplayer::PlayerToplevel;
using coreplayer::ShellInput;
using coreplayer::View;

namespace {

constexpr EnumName kInputModes[] = {
    {"none", ShellInput::kModeNone},
    {"gesture", ShellInput::kModeGesture},
    {"touchPoint", ShellInput::kModeTouchPoint},
    {nullptr, 0},
};

constexpr EnumName kCursors[] = {
    {"auto", 0},
    {"arrow", View::kCursorArrow},
    {"button", View::kCursorButton},
    {"hand", View::kCursorHand},
    {"ibeam", View::kCursorIBeam},
    {nullptr, 0},
};

String* latin1(OxmCore* core, const char* text) { return core->strings().internStringLatin1(text); }

std::string utf8(String* s)
{
    StringUtf8Copy copy(s);
    return std::string(copy.data(), size_t(copy.length()));
}

bool isBuiltinCursor(String* name)
{
    for (const EnumName* e = kCursors; e->name; ++e)
        if (String::equalsLatin1(name, e->name, int32_t(std::strlen(e->name))))
            return true;
    return false;
}

} // namespace

CorePlayer* InputDeviceClass::player() const { return static_cast<PlayerOxmCore*>(core())->corePlayer(); }

PlayerToplevel* InputDeviceClass::playerToplevel() const { return static_cast<PlayerToplevel*>(toplevel()); }

// ---- Keyboard ----

String* KeyboardClass::get_physicalKeyboardType()
{
    CorePlayer* p = player();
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
    bool wasVisible = p->setCursorVisible(show);
    if (!show && p->cursorHidePending())
        return wasVisible;
    View* view = p->mainView();
    if (view && view->canUpdateCursor())
        view->refreshCursor();
    return wasVisible;
}

String* MouseClass::get_cursor()
{
    CorePlayer* p = player();
    if (!p || !p->supportsCursorChoice())
        return nullptr;
    PlayerInputState& in = p->input();
    if (in.forcedCursor == View::kCursorCustom && in.registeredCursors.count(in.customCursor))
        return core()->strings().newStringUTF8(in.customCursor.data(), int32_t(in.customCursor.size()));
    int& forced = in.forcedCursor;
    if (forced < 0 || forced > View::kCursorIBeam)
        forced = 0;
    return latin1(core(), kCursors[forced].name);
}

// The five names take their kinds; a registered name (one that is none of
// the five) chooses that cursor; anything else is refused.
void MouseClass::set_cursor(String* name)
{
    CorePlayer* p = player();
    if (name && !isBuiltinCursor(name) && p && p->input().registeredCursors.count(utf8(name))) {
        p->input().customCursor = utf8(name);
        choose(View::kCursorCustom);
        return;
    }
    int32_t kind = playerToplevel()->enumStringToInt(kCursors, "cursor", name);
    if (p)
        choose(kind);
}

void MouseClass::choose(int32_t kind)
{
    CorePlayer* p = player();
    p->input().forcedCursor = kind;
    if (kind == View::kCursorCustom)
        p->input().customCursorSince = p->clock().nowMs();
    View* view = p->mainView();
    if (view && view->canUpdateCursor())
        view->refreshCursor();
}

// Registering again under a name replaces its image, and the view shows
// the new one at once when that name is the cursor now.
void MouseClass::registerCursor(String* name, OxmObject* cursor)
{
    PlayerToplevel* top = playerToplevel();
    top->checkNullArgument(name ? name->toAtom() : kNullObjectAtom, "name");
    top->checkNullArgument(cursor ? cursor->atom() : kNullObjectAtom, "cursor");
    RegisteredCursor registered = coreplayer::readMouseCursorData(top, cursor);
    CorePlayer* p = player();
    if (!p)
        return;
    PlayerInputState& in = p->input();
    const std::string key = utf8(name);
    in.registeredCursors[key] = std::move(registered);
    if (in.forcedCursor == View::kCursorCustom && in.customCursor == key)
        choose(View::kCursorCustom);
}

// Unregistering the cursor in use goes back to "auto".
void MouseClass::unregisterCursor(String* name)
{
    playerToplevel()->checkNullArgument(name ? name->toAtom() : kNullObjectAtom, "name");
    CorePlayer* p = player();
    if (!p)
        return;
    PlayerInputState& in = p->input();
    const std::string key = utf8(name);
    if (!in.registeredCursors.erase(key))
        return;
    if (in.forcedCursor == View::kCursorCustom && in.customCursor == key)
        choose(0);
}

bool MouseClass::get_supportsCursor()
{
    CorePlayer* p = player();
    return p && p->supportsCursorChoice() != 0;
}

// ---- Multitouch ----

String* MultitouchClass::get_inputMode()
{
    CorePlayer* p = player();
    int32_t mode = p ? p->inputMode() : 0;
    for (const EnumName* e = kInputModes; e->name; ++e)
        if (e->value == mode)
            return latin1(core(), e->name);
    return latin1(core(), "none");
}

void MultitouchClass::set_inputMode(String* mode)
{
    int32_t value = playerToplevel()->enumStringToInt(kInputModes, "inputMode", mode);
    CorePlayer* p = player();
    if (!p || p->inputMode() == value)
        return;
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
    if (!p || !p->isRootPlayer())
        return false;
    return (p->supportedInputModes() & bit) != 0;
}

bool MultitouchClass::get_mapTouchToMouse()
{
    CorePlayer* p = player();
    return p && p->input().mapTouchToMouse;
}

void MultitouchClass::set_mapTouchToMouse(bool on)
{
    if (CorePlayer* p = player())
        p->input().mapTouchToMouse = on;
}

} // namespace qorex
