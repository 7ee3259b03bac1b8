#pragma once
// The class objects of zolvo.ui's Keyboard, Mouse and Multitouch. They
// read and write the state of the player that runs the calling class
// (none: fixed answers, nothing stored).

#include "vm/core/classes/ClassClosure.h"

#include <cstdint>

namespace coreplayer {
class CorePlayer;
class PlayerToplevel;
}

namespace qorex {

class InputDeviceClass : public ClassClosure {
public:
    using ClassClosure::ClassClosure;

protected:
    coreplayer::CorePlayer* player() const;
    coreplayer::PlayerToplevel* playerToplevel() const;
};

class KeyboardClass final : public InputDeviceClass {
public:
    using InputDeviceClass::InputDeviceClass;

    // No toggle keys are read on this platform.
    bool get_capsLock() { return false; }
    bool get_numLock() { return false; }
    // True while no key has a security context of its own.
    bool isAccessible() { return true; }
    String* get_physicalKeyboardType();
    bool get_hasVirtualKeyboard();
};

class MouseClass final : public InputDeviceClass {
public:
    using InputDeviceClass::InputDeviceClass;

    void hide() { setVisible(false); }
    void show() { setVisible(true); }
    // Null when the player offers no cursor choice; the registered name
    // while a registered cursor is chosen.
    String* get_cursor();
    void set_cursor(String* name);
    void registerCursor(String* name, OxmObject* cursor);
    void unregisterCursor(String* name);
    bool get_supportsCursor();
    bool get_supportsNativeCursor() { return get_supportsCursor(); }

private:
    // Answers whether the mouse was visible.
    bool setVisible(bool show);
    // Stores the forced kind and lets the main view show it.
    void choose(int32_t kind);
};

class MultitouchClass final : public InputDeviceClass {
public:
    using InputDeviceClass::InputDeviceClass;

    String* get_inputMode();
    void set_inputMode(String* mode);
    OxmObject* get_supportedGestures();
    int32_t get_maxTouchPoints();
    bool get_supportsTouchEvents() { return supports(1); }
    bool get_supportsGestureEvents() { return supports(2); }
    bool get_mapTouchToMouse();
    void set_mapTouchToMouse(bool on);

private:
    bool supports(int bit);
};

} // namespace qorex
