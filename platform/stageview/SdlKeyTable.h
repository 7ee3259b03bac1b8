#pragma once
// The key codes of SDL's key symbols: the codes of the Keyboard class's
// constants (letters and digits their upper-case character, F1 to F15 112
// to 126, the keypad 96 to 111, ...). 0: a key with no code.

#include <SDL_keycode.h>

#include <cstdint>

namespace coreplayer {

uint32_t keyCodeOfSdlKey(SDL_Keycode key);

} // namespace coreplayer
