#pragma once
// SDL's key symbols as the player's key events: special keys by their
// internal ids, printable keys by their character (the US layout's shifted
// one while shift is held), keypad keys
// as characters flagged as keypad ones. The script key code then comes
// from ZolvoKey::keyCode.

#include "player/core/input/ZolvoKey.h"

#include <SDL_keycode.h>

#include <cstdint>

namespace coreplayer {

ZolvoKey zolvoKeyOfSdlKey(SDL_Keycode key, uint16_t modifiers);
// The script key code of a key symbol; 0: a key with no code.
uint32_t keyCodeOfSdlKey(SDL_Keycode key);

} // namespace coreplayer
