// Keyboard's class initialiser: each key character (U+F700 plus the key's
// position among the named keys) and CharCodeStrings, the array of them.

#include "player/events/EventNatives.h"
#include "scriptblocks/player/classes/Keyboard.h"

#include "vm/core/atoms/Atom.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

namespace {
constinit script::Literal kPush {"push"};
}

// The named keys in order; the n-th has the character U+F700 + n.
#define QX_NAMED_KEYS(X) X(UPARROW) X(DOWNARROW) X(LEFTARROW) X(RIGHTARROW) X(F1) X(F2) X(F3) X(F4) X(F5) X(F6) X(F7) X(F8) X(F9) X(F10) X(F11) X(F12) X(F13) X(F14) X(F15) X(F16) X(F17) X(F18) X(F19) X(F20) X(F21) X(F22) X(F23) X(F24) X(F25) X(F26) X(F27) X(F28) X(F29) X(F30) X(F31) X(F32) X(F33) X(F34) X(F35) X(INSERT) X(DELETE) X(HOME) X(BEGIN) X(END) X(PAGEUP) X(PAGEDOWN) X(PRINTSCREEN) X(SCROLLLOCK) X(PAUSE) X(SYSREQ) X(BREAK) X(RESET) X(STOP) X(MENU) X(USER) X(SYSTEM) X(PRINT) X(CLEARLINE) X(CLEARDISPLAY) X(INSERTLINE) X(DELETELINE) X(INSERTCHAR) X(DELETECHAR) X(PREV) X(NEXT) X(SELECT) X(EXECUTE) X(UNDO) X(REDO) X(FIND) X(HELP) X(MODESWITCH)

void KeyboardBodies::classInit(script::Env env, KeyboardClass* self)
{
    char16_t unit = 0xf700;
    Atom array = script::newArray(env);
    auto next = [&] {
        String* s = CoreStrings::of(env.core()).newStringUTF16(&unit, 1);
        ++unit;
        script::callProperty(env, array, kPush, {s->toAtom()});
        return s;
    };
#define QX_SET_KEY_STRING(name) KeyboardStaticSlots::set_STRING_##name(self, next());
    QX_NAMED_KEYS(QX_SET_KEY_STRING)
#undef QX_SET_KEY_STRING
    KeyboardStaticSlots::set_CharCodeStrings(self, atomPointer<OxmObject>(array));
}

#undef QX_NAMED_KEYS

} // namespace qorex::scriptblocks::player
