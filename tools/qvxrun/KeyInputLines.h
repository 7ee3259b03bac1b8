#pragma once
// The key words of a `qvxrun --input` file:
//   <time-ms> key-down <key> [<modifiers>]
//   <time-ms> key-up <key> [<modifiers>]
// <key> is a special key's name ("tab", "enter", "left", "f12", ...), a
// keypad character "kp:<c>", one printable ASCII character, or "u+<hex>"
// for any other character code; <modifiers> joins "shift", "ctrl", "alt"
// and "cmd" with commas.

#include "player/core/input/ZolvoKey.h"

#include <string>
#include <string_view>
#include <vector>

namespace coreplayer {

struct KeyInputEvent {
    bool down = true;
    ZolvoKey key;
};

// Whether 'word' is one of the key words.
bool isKeyInputWord(std::string_view word);
// False with a message in 'error' on bad arguments.
bool parseKeyInput(std::string_view word, const std::vector<std::string_view>& args, KeyInputEvent& out, std::string& error);

} // namespace coreplayer
