#pragma once
// The key words of a `qvxrun --input` file:
//   <time-ms> key-down <key> [<modifiers>]
//   <time-ms> key-up <key> [<modifiers>]
//   <time-ms> type <text>
// <key> is a special key's name ("tab", "enter", "left", "f12", ...), a
// keypad character "kp:<c>", one printable ASCII character, or "u+<hex>"
// for any other character code; <modifiers> joins "shift", "ctrl", "alt"
// and "cmd" with commas. <text> is UTF-8, its words joined by single
// spaces; each of its UTF-16 units is one key pressed and released.

#include "player/core/input/ZolvoKey.h"
#include "player/session/replay/InputScript.h"

#include <string>
#include <string_view>
#include <vector>

namespace coreplayer {

struct KeyInputEvent {
    bool down = true;
    ZolvoKey key;
    // A type line's keys, one character key per unit; empty for the others.
    std::vector<ZolvoKey> typed;
};

const InputWords& keyWords();

// The key event of a line keyWords() checked.
KeyInputEvent keyInput(const InputLine& line);

} // namespace coreplayer
