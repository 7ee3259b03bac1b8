// NativeApplication on the typed layer: the one object of the player,
// made by the first read of nativeApplication, with autoExit on.

#include "services/application/NativeApplicationObject.h"   // before the class header, which names the native
#include "scriptblocks/player/PlayerScriptBodies.h"
#include "scriptblocks/player/classes/NativeApplication.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

void NativeApplicationBodies::instanceInit(script::Env env, NativeApplicationObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    NativeApplicationSlots::set_m_autoExit(self, true);
}

NativeApplicationObject* NativeApplicationBodies::static_get_nativeApplication(script::Env env, ClassClosure* self)
{
    if (NativeApplicationObject* made = NativeApplicationStaticSlots::get_s_application(self))
        return made;
    auto* made = static_cast<NativeApplicationObject*>(atomPointer<OxmObject>(script::construct(env, self->atom())));
    NativeApplicationStaticSlots::set_s_application(self, made);
    return made;
}

} // namespace qorex::scriptblocks::player
