#pragma once
// One key event as the player keeps it: the key (an internal id for special
// keys, else the character code), its modifiers and the script key code,
// computed on first use and cached.

#include <cstdint>

namespace coreplayer {

struct KeyModifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool command = false;
};

class ZolvoKey {
public:
    // Internal ids of special keys.
    enum Id : int32_t {
        kLeft = 1, kRight = 2, kHome = 3, kEnd = 4, kInsert = 5, kDelete = 6, kClear = 7, kBackspace = 8,
        kCut = 9, kCopy = 10, kPaste = 11, kSelectAll = 12,
        kEnter = 13, kUp = 14, kDown = 15, kPageUp = 16, kPageDown = 17, kTab = 18, kEscape = 19,
        kPause = 22, kCapsLock = 23, kNumLock = 24, kScrollLock = 25, kSpace = 32,
        kF1 = 41, kF15 = 55, kLeftWindows = 56, kRightWindows = 57, kApplication = 58,
        // 0x1000000 + (id - kFirstRemote): the keys of a remote control.
        kFirstRemote = 59, kLastRemote = 90,
        kShift = 101, kControl = 102, kCommand = 103, kAlt = 104,
    };
    static constexpr int32_t kNoCode = -1;

    using Modifiers = KeyModifiers;

    ZolvoKey() = default;
    ZolvoKey(int32_t key, bool special, Modifiers modifiers = {}, bool numericKeypad = false, int32_t value = 0)
        : m_key(key), m_special(special), m_modifiers(modifiers), m_numericKeypad(numericKeypad), m_value(value) { }

    int32_t key() const { return m_key; }
    bool special() const { return m_special; }
    const Modifiers& modifiers() const { return m_modifiers; }
    bool shift() const { return m_modifiers.shift; }
    bool numericKeypad() const { return m_numericKeypad; }
    int32_t value() const { return m_value; }
    // The script key code; kNoCode for an unknown special key (not cached).
    int32_t keyCode() const;

    // The code of a character key on the US layout (keypad characters their
    // keypad codes, others 0).
    static int32_t characterKeyCode(int32_t character, bool numericKeypad);
    // The code of a special key's id; kNoCode when unknown.
    static int32_t specialKeyCode(int32_t id);

private:
    int32_t m_key = 0;
    mutable int32_t m_keyCode = kNoCode;
    bool m_special = false;
    Modifiers m_modifiers;
    bool m_numericKeypad = false;
    int32_t m_value = 0;
};

} // namespace coreplayer
