/*
 * Translates an SDL key symbol into a numeric key code. Letters and digits are computed from their
 * distance to the start of their range, and other keys are searched for in a constant table. There
 * is no state, so calls do not depend on each other.
 */
#include "platform/stageview/SdlKeyTable.h"

namespace coreplayer {

namespace {

struct KeyEntry {
    SDL_Keycode key;
    uint32_t code;
};

// Several symbols may share a code: the left and right Shift both give 16, so the side is lost.
// The order of the rows matters only if a symbol is listed twice, when the first one wins.
constexpr KeyEntry kKeys[] = {
    {SDLK_BACKSPACE, 8}, {SDLK_TAB, 9}, {SDLK_RETURN, 13}, {SDLK_RETURN2, 13},
    {SDLK_LSHIFT, 16}, {SDLK_RSHIFT, 16}, {SDLK_LCTRL, 17}, {SDLK_RCTRL, 17},
    {SDLK_LALT, 18}, {SDLK_RALT, 18}, {SDLK_LGUI, 15}, {SDLK_RGUI, 15},
    {SDLK_PAUSE, 19}, {SDLK_CAPSLOCK, 20}, {SDLK_ESCAPE, 27}, {SDLK_SPACE, 32},
    {SDLK_PAGEUP, 33}, {SDLK_PAGEDOWN, 34}, {SDLK_END, 35}, {SDLK_HOME, 36},
    {SDLK_LEFT, 37}, {SDLK_UP, 38}, {SDLK_RIGHT, 39}, {SDLK_DOWN, 40},
    {SDLK_INSERT, 45}, {SDLK_DELETE, 46}, {SDLK_NUMLOCKCLEAR, 144}, {SDLK_SCROLLLOCK, 145},
    {SDLK_KP_0, 96}, {SDLK_KP_1, 97}, {SDLK_KP_2, 98}, {SDLK_KP_3, 99}, {SDLK_KP_4, 100},
    {SDLK_KP_5, 101}, {SDLK_KP_6, 102}, {SDLK_KP_7, 103}, {SDLK_KP_8, 104}, {SDLK_KP_9, 105},
    {SDLK_KP_MULTIPLY, 106}, {SDLK_KP_PLUS, 107}, {SDLK_KP_ENTER, 108}, {SDLK_KP_MINUS, 109},
    {SDLK_KP_PERIOD, 110}, {SDLK_KP_DIVIDE, 111},
    {SDLK_F1, 112}, {SDLK_F2, 113}, {SDLK_F3, 114}, {SDLK_F4, 115}, {SDLK_F5, 116},
    {SDLK_F6, 117}, {SDLK_F7, 118}, {SDLK_F8, 119}, {SDLK_F9, 120}, {SDLK_F10, 121},
    {SDLK_F11, 122}, {SDLK_F12, 123}, {SDLK_F13, 124}, {SDLK_F14, 125}, {SDLK_F15, 126},
    {SDLK_SEMICOLON, 186}, {SDLK_EQUALS, 187}, {SDLK_COMMA, 188}, {SDLK_MINUS, 189},
    {SDLK_PERIOD, 190}, {SDLK_SLASH, 191}, {SDLK_BACKQUOTE, 192}, {SDLK_LEFTBRACKET, 219},
    {SDLK_BACKSLASH, 220}, {SDLK_RIGHTBRACKET, 221}, {SDLK_QUOTE, 222}, {SDLK_APPLICATION, 93},
    // Media keys of a remote control: 0x1000000 plus their index.
    {SDLK_AUDIOPLAY, 0x1000007}, {SDLK_AUDIOSTOP, 0x1000009}, {SDLK_AUDIOFASTFORWARD, 0x100000a},
    {SDLK_AUDIOREWIND, 0x100000b}, {SDLK_AUDIONEXT, 0x100000e}, {SDLK_AUDIOPREV, 0x100000f},
    {SDLK_MENU, 0x1000012}, {SDLK_AC_BACK, 0x1000016}, {SDLK_HELP, 0x100001d}, {SDLK_AC_SEARCH, 0x100001f},
};

} // namespace

uint32_t keyCodeOfSdlKey(SDL_Keycode key)
{
    // SDL numbers the letters consecutively, so SDLK_c is 2 past SDLK_a and gives 'A' + 2 = 67.
    if (key >= SDLK_a && key <= SDLK_z)
        return uint32_t('A' + (key - SDLK_a));
    // The top-row digits only: SDLK_5 gives 53, while SDLK_KP_5 lies outside this range and gets
    // 101 from the table.
    if (key >= SDLK_0 && key <= SDLK_9)
        return uint32_t('0' + (key - SDLK_0));
    for (const KeyEntry& entry : kKeys)
        if (entry.key == key)
            return entry.code;
    // Reached by keys without a row, such as SDLK_F16.
    return 0;
}

} // namespace coreplayer
