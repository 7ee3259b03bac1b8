#pragma once
// The class objects of zolvo.ui's Keyboard, Mouse and Multitouch. They
// read and write the state of the player that runs the calling class
// (none: fixed answers, nothing stored).

#include "player/input/script/MouseCursorHelper.h"
#include "vm/core/classes/ClassClosure.h"

#include <cstdint>
#include <memory>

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

// The cursor members go to the class's MouseCursorHelper, made through
// the platform-object factory of the class's toplevel on first use.
class MouseClass final : public InputDeviceClass {
public:
    using InputDeviceClass::InputDeviceClass;
    ~MouseClass() override;

    void hide() { setVisible(false); }
    void show() { setVisible(true); }
    // Null without cursor support; the registered name while a registered
    // cursor is chosen.
    String* get_cursor();
    void set_cursor(String* name);
    void registerCursor(String* name, OxmObject* cursor);
    void unregisterCursor(String* name);
    bool get_supportsCursor();
    bool get_supportsNativeCursor();

private:
    // Answers whether the mouse was visible.
    bool setVisible(bool show);
    coreplayer::MouseCursorHelper& cursorHelper();

    std::unique_ptr<coreplayer::MouseCursorHelper> m_cursorHelper;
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
