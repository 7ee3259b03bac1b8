// DocHolder's constructor: after Sprite's, one console line with the
// name of the node it took over.

#include "scriptblocks/docparts/DocpartsScriptBodies.h"
#include "scriptblocks/docparts/classes/DocHolder.h"

#include "player/display/list/SObject.h"
#include "player/display/script/objects/DisplayObjectNatives.h"
#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"

#include <string>

namespace qorex::scriptblocks::docparts {

void DocHolderBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    coreplayer::DisplayObject* object = coreplayer::DisplayObject::cast(self);
    const std::string name = object && object->node() ? object->node()->name() : "none";
    object->playerCore()->consoleWriteLine("DocHolder: " + name);
}

} // namespace qorex::scriptblocks::docparts
