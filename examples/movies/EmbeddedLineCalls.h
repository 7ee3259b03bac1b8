#pragma once
// What the embedded-font document classes share: a player class made by
// its qualified name, a string, and the ElementFormat of an embedded font
// (lookup "embeddedCFF") at a size.

#include "player/host/oxmcore/PlayerOxmCore.h"
#include "player/host/toplevel/PlayerToplevel.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::docclass::embeddedlines {

inline Atom make(script::Env env, coreplayer::PlayerToplevel* top, const char* name, std::initializer_list<Atom> args)
{
    ClassClosure* cls = top->getClassForTypeName(top->currentDomainEnv(), env.core()->strings().newStringUTF8(name));
    return script::construct(env, cls->atom(), args);
}

inline Atom str(script::Env env, const char* s) { return env.core()->strings().newStringUTF8(s)->toAtom(); }

inline Atom embeddedFormat(script::Env env, coreplayer::PlayerToplevel* top, const char* fontName, double size)
{
    Atom description = make(env, top, "zolvo.text.engine.FontDescription",
                            {str(env, fontName), str(env, "normal"), str(env, "normal"), str(env, "embeddedCFF")});
    return make(env, top, "zolvo.text.engine.ElementFormat", {description, script::toAtom(env, size)});
}

} // namespace qorex::scriptblocks::docclass::embeddedlines
