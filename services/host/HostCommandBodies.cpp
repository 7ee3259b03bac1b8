// didareruv, the package function: the static of DIDareruv with both arguments.

#include "scriptblocks/player/ids/DIDareruvIds.h"
#include "scriptblocks/player/PlayerScriptBodies.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

void PlayerScriptBodies::didareruv(script::Env env, OxmObject*, String* command, String* args)
{
    auto* cls = atomPointer<ClassClosure>(script::global(env, classes::DIDareruv::names::self));
    script::callStatic(env, cls, classes::DIDareruv::static__didareruv, {script::toAtom(env, command), script::toAtom(env, args)});
}

} // namespace qorex::scriptblocks::player
