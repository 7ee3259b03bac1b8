#pragma once
// What the document classes of the network example movies share: the root
// display object behind 'self', and a class of the player by its full name
// (zolvo.net.NetConnection and the like) in the root's domain.

#include "player/display/script/objects/DisplayObjectNatives.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::docclass {

inline coreplayer::DisplayObject* rootOf(OxmObject* self) { return coreplayer::DisplayObject::cast(self); }

inline ClassClosure* classNamed(script::Env env, OxmObject* self, const char* name)
{
    coreplayer::PlayerToplevel* top = rootOf(self)->playerToplevel();
    return top->getClassForTypeName(top->currentDomainEnv(), env.core()->strings().newStringUTF8(name));
}

} // namespace qorex::scriptblocks::docclass
