/*
 * Inline helpers shared by the block bodies: they turn C++ text into script atoms, script values
 * back into C++ text, and reach the player's toplevel.
 */
#pragma once
// What the bodies of the uncaught-error tests' blocks share.

#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/EventDispatcherIds.h"   // declares the namespace 'ids' aliases
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::uncaughttest {

namespace ids = scriptblocks::player::classes;

constinit inline script::Literal kAddEventListener {"addEventListener"};

// The cast is unchecked, so env must belong to a player toplevel.
inline coreplayer::PlayerToplevel* top(script::Env env) { return static_cast<coreplayer::PlayerToplevel*>(env.toplevel()); }

inline Atom str(script::Env env, const char* s) { return script::toAtom(env, CoreStrings::of(env.core()).newStringUTF8(s)); }

inline std::string text(script::Env env, Atom value)
{
    StringUtf8Copy copy(script::toString(env, value));
    // Passing the length keeps text after an embedded zero character.
    return std::string(copy.data(), size_t(copy.length()));
}

} // namespace qorex::uncaughttest
