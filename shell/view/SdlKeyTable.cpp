/*
 * Maps an SDL key symbol and its modifiers to a ZolvoKey by trying, in order, function keys,
 * special keys, keypad keys, Control with a letter, and printable ASCII. The first match wins; the
 * Control step has to come before the printable one, since both match letters. ZolvoKey's second
 * argument is true for internal ids and false for characters. No state is kept, and
 * keyCodeOfSdlKey runs the same mapping without modifiers.
 */
#include "shell/view/SdlKeyTable.h"

#include <string_view>

namespace coreplayer {

namespace {

struct SpecialEntry {
    SDL_Keycode key;
    int32_t id;
};

// Several symbols may share one id, and the difference is then lost: left and right Shift both
// give kShift, and three enter symbols give kEnter.
constexpr SpecialEntry kSpecials[] = {
    {SDLK_BACKSPACE, ZolvoKey::kBackspace}, {SDLK_TAB, ZolvoKey::kTab}, {SDLK_RETURN, ZolvoKey::kEnter},
    {SDLK_RETURN2, ZolvoKey::kEnter}, {SDLK_KP_ENTER, ZolvoKey::kEnter}, {SDLK_LSHIFT, ZolvoKey::kShift},
    {SDLK_RSHIFT, ZolvoKey::kShift}, {SDLK_LCTRL, ZolvoKey::kControl}, {SDLK_RCTRL, ZolvoKey::kControl},
    {SDLK_LALT, ZolvoKey::kAlt}, {SDLK_RALT, ZolvoKey::kAlt}, {SDLK_LGUI, ZolvoKey::kCommand},
    {SDLK_RGUI, ZolvoKey::kCommand}, {SDLK_PAUSE, ZolvoKey::kPause}, {SDLK_CAPSLOCK, ZolvoKey::kCapsLock},
    {SDLK_ESCAPE, ZolvoKey::kEscape}, {SDLK_PAGEUP, ZolvoKey::kPageUp}, {SDLK_PAGEDOWN, ZolvoKey::kPageDown},
    {SDLK_END, ZolvoKey::kEnd}, {SDLK_HOME, ZolvoKey::kHome}, {SDLK_LEFT, ZolvoKey::kLeft}, {SDLK_UP, ZolvoKey::kUp},
    {SDLK_RIGHT, ZolvoKey::kRight}, {SDLK_DOWN, ZolvoKey::kDown}, {SDLK_INSERT, ZolvoKey::kInsert},
    {SDLK_DELETE, ZolvoKey::kDelete}, {SDLK_CLEAR, ZolvoKey::kClear}, {SDLK_NUMLOCKCLEAR, ZolvoKey::kNumLock},
    {SDLK_SCROLLLOCK, ZolvoKey::kScrollLock}, {SDLK_APPLICATION, ZolvoKey::kApplication},
    // The keys of a remote control: kFirstRemote plus their index.
    {SDLK_AUDIOPLAY, ZolvoKey::kFirstRemote + 7}, {SDLK_AUDIOSTOP, ZolvoKey::kFirstRemote + 9},
    {SDLK_AUDIOFASTFORWARD, ZolvoKey::kFirstRemote + 10}, {SDLK_AUDIOREWIND, ZolvoKey::kFirstRemote + 11},
    {SDLK_AUDIONEXT, ZolvoKey::kFirstRemote + 14}, {SDLK_AUDIOPREV, ZolvoKey::kFirstRemote + 15},
    {SDLK_MENU, ZolvoKey::kFirstRemote + 18}, {SDLK_AC_BACK, ZolvoKey::kFirstRemote + 22},
    {SDLK_HELP, ZolvoKey::kFirstRemote + 29}, {SDLK_AC_SEARCH, ZolvoKey::kFirstRemote + 31},
};

struct KeypadEntry {
    SDL_Keycode key;
    char character;
};

// Keypad keys have SDL symbols of their own, which is how a keypad 7 is told from the 7 of the
// main row. Num Lock is not looked at.
constexpr KeypadEntry kKeypad[] = {
    {SDLK_KP_0, '0'}, {SDLK_KP_1, '1'}, {SDLK_KP_2, '2'}, {SDLK_KP_3, '3'}, {SDLK_KP_4, '4'}, {SDLK_KP_5, '5'},
    {SDLK_KP_6, '6'}, {SDLK_KP_7, '7'}, {SDLK_KP_8, '8'}, {SDLK_KP_9, '9'}, {SDLK_KP_MULTIPLY, '*'},
    {SDLK_KP_PLUS, '+'}, {SDLK_KP_COMMA, ','}, {SDLK_KP_MINUS, '-'}, {SDLK_KP_PERIOD, '.'}, {SDLK_KP_DIVIDE, '/'},
};

constexpr int32_t kNoKey = 0;

// The US layout's characters with shift held, for the unshifted ones.
constexpr std::string_view kUnshifted = "`1234567890-=[]\\;',./";
// The two strings are read in parallel, so they must keep the same length and order: '2' is at
// index 2 above, and index 2 here is '@'.
constexpr std::string_view kShifted = "~!@#$%^&*()_+{}|:\"<>?";

int32_t shiftedCharacter(int32_t c)
{
    // Letters are shifted by arithmetic, 'c' - 'a' + 'A' being 'C'. Caps Lock plays no part.
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 'A';
    // The cast loses nothing, since the caller passes 32 to 126 only. A character without a
    // partner, such as the space, comes back unchanged.
    const size_t at = kUnshifted.find(char(c));
    return at == std::string_view::npos ? c : kShifted[at];
}

}

ZolvoKey zolvoKeyOfSdlKey(SDL_Keycode key, uint16_t mod)
{
    KeyModifiers modifiers;
    // Each KMOD mask covers the left and the right key.
    modifiers.shift = (mod & KMOD_SHIFT) != 0;
    modifiers.control = (mod & KMOD_CTRL) != 0;
    modifiers.alt = (mod & KMOD_ALT) != 0;
    modifiers.command = (mod & KMOD_GUI) != 0;
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return ZolvoKey(ZolvoKey::kF1 + (key - SDLK_F1), true, modifiers);
    // SDL's symbols for F13 onwards do not follow directly on F12, so they need a range of their
    // own. F13 gives kF1 + 12 and F15 gives kF1 + 14.
    if (key >= SDLK_F13 && key <= SDLK_F15)
        return ZolvoKey(ZolvoKey::kF1 + 12 + (key - SDLK_F13), true, modifiers);
    for (const SpecialEntry& entry : kSpecials)
        if (entry.key == key)
            return ZolvoKey(entry.id, true, modifiers);
    // Shift is passed on as a modifier but does not change a keypad character; the last argument
    // marks it as a keypad one.
    for (const KeypadEntry& entry : kKeypad)
        if (entry.key == key)
            return ZolvoKey(entry.character, false, modifiers, true);
    // Control with X, C, V or A is the platform's edit key; with any other
    // letter it carries the command modifier, so a text field does not
    // type it.
    if (modifiers.control && !modifiers.alt && key >= 'a' && key <= 'z') {
        // The four edit keys return at once. Another letter goes on to the printable step with
        // command added: Control with B becomes the character 'b' with both control and command
        // set.
        switch (key) {
        case 'x': return ZolvoKey(ZolvoKey::kCut, true, modifiers);
        case 'c': return ZolvoKey(ZolvoKey::kCopy, true, modifiers);
        case 'v': return ZolvoKey(ZolvoKey::kPaste, true, modifiers);
        case 'a': return ZolvoKey(ZolvoKey::kSelectAll, true, modifiers);
        default: modifiers.command = true; break;
        }
    }
    // Printable keys: SDL's symbol is the unshifted character.
    if (key >= 32 && key < 127)
        return ZolvoKey(modifiers.shift ? shiftedCharacter(int32_t(key)) : int32_t(key), false, modifiers);
    return ZolvoKey(kNoKey, true, modifiers);
}

uint32_t keyCodeOfSdlKey(SDL_Keycode key)
{
    const int32_t code = zolvoKeyOfSdlKey(key, KMOD_NONE).keyCode();
    return code < 0 ? 0 : uint32_t(code);
}

} // namespace coreplayer
