// InteractiveIcon on the typed layer: the four members every platform icon
// overrides raise IllegalOperationError 2071 on the base class itself.

#include "services/application/IconObjects.h"   // before the class header, which names the native
#include "scriptblocks/player/PlayerScriptBodies.h"
#include "scriptblocks/player/classes/InteractiveIcon.h"

#include "player/vm/messages/PlayerErrorIds.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex::scriptblocks::player {

namespace {

[[noreturn]] void refuse(script::Env env)
{
    env.toplevel()->throwErrorOfClass(BuiltinClassId::IllegalOperationError, coreplayer::kStageRefuses);
}

} // namespace

OxmObject* InteractiveIconBodies::get_bitmaps(script::Env env, InteractiveIconObject*) { refuse(env); }

void InteractiveIconBodies::set_bitmaps(script::Env env, InteractiveIconObject*, OxmObject*) { refuse(env); }

int32_t InteractiveIconBodies::get_width(script::Env env, InteractiveIconObject*) { refuse(env); }

int32_t InteractiveIconBodies::get_height(script::Env env, InteractiveIconObject*) { refuse(env); }

} // namespace qorex::scriptblocks::player
